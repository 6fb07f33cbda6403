// Transitions and rule pictures.
#include "graphics/transitions.h"

#include <algorithm>
#include <cstring>

#include "core/engine_config.h"
#include "core/engine_random.h"
#include "core/mode_cells.h"
#include "graphics/composer.h"
#include "graphics/message_layout.h"
#include "graphics/picture_loader.h"
#include "platform/graph.h"
#include "platform/kit.h"
#include "platform/soft_image.h"
#include "script/script_cells.h"
#include "script/script_vars.h"
#include "sound/sound.h"

TransitionStateRecord TransitionState;
int TransitionSnapshot = -1;
RulePicture MaskImage;
std::string MaskImageName;
RulePicture MadeMaskImage;

namespace {

int32_t& S(int n) { return SysVar[n]; }
int screen_w() { return EngineConfig.ScreenWidth; }
int screen_h() { return EngineConfig.ScreenHeight; }

// Deletes both handles, then puts both fields back to -1, so later code sees the picture as
// absent.
void release(RulePicture& r) {
  delete_graph(r.rule_graph);
  delete_soft_image(r.soft_image);
  r = RulePicture{};
}

// A screen-sized graph holding the game area of the frame last composed; -1 when the copy fails
// (twice with retry).
int take_snapshot(bool retry) {
  // With retry there are two tries, otherwise one; a try that fails deletes its graph before the
  // next, so at most one graph is left and it is returned.
  for (int attempt = retry ? 2 : 1; attempt > 0; --attempt) {
    int g = make_graph(screen_w(), screen_h());
    if (g >= 0 && capture_screen_to_graph(ScreenOffsetX, ScreenOffsetY, ScreenOffsetX + screen_w(),
                                          ScreenOffsetY + screen_h(), g) == 0)
      return g;
    delete_graph(g);
  }
  return -1;
}

void replace_snapshot(bool retry) {
  // The old snapshot goes first, so a failed capture leaves TransitionSnapshot at -1 and not at a
  // stale graph.
  delete_graph(TransitionSnapshot);
  TransitionSnapshot = take_snapshot(retry);
}

// Speeds by S11; a value outside 0..4 runs at the speed of 0.
int speed_index() {
  int s = S(S_TransitionSpeed);
  return s >= 0 && s <= 4 ? s : 0;
}

// Steps of the generated-rule fades per frame.
int made_rule_step() {
  // Indexed by speed: 1 is the fastest and 4 the slowest. From 255, speed 0 ends in 32 frames and
  // speed 4 in 256.
  static const int k[5] = {8, 16, 4, 2, 1};
  return k[speed_index()];
}

// Strip position of the wipes from the frame count.
int strip_position(int progress) {
  // Speed 1 moves the strips three times as fast as speed 0, and speeds 2 to 4 move them 2, 3 and
  // 4 times as slowly.
  switch (speed_index()) {
    case 1: return 3 * progress;
    case 2: return progress / 2;
    case 3: return progress / 3;
    case 4: return progress / 4;
    default: return progress;
  }
}

int iris_radius(int progress) {
  // At speed 0 the radius grows by 20 pixels per frame.
  static const int m[5] = {20, 40, 10, 5, 3};
  return progress * m[speed_index()];
}

void opacity(int p) { set_blend_mode(1, std::clamp(p, 0, 255)); }

// Full opacity is set back after the draw so that later draws are opaque; the draw's result is
// returned because DrawTransitionStep ends some fades when it is -1.
int draw_snapshot(int alpha) {
  opacity(alpha);
  int r = draw_graph(ScreenOffsetX, ScreenOffsetY, TransitionSnapshot, 0);
  opacity(255);
  return r;
}

int draw_snapshot_ruled(int rule_graph, int border, int range) {
  opacity(255);
  return draw_graph_with_rule(ScreenOffsetX, ScreenOffsetY, TransitionSnapshot, rule_graph, std::clamp(border, 0, 255),
                              range, 0);
}

// The part x, y, w x h of the snapshot at the same place of the game area, opaque.
void draw_snapshot_part(int x, int y, int w, int h) {
  if (w < 1 || h < 1) return;
  draw_graph_part(ScreenOffsetX + x, ScreenOffsetY + y, x, y, w, h, TransitionSnapshot, 0);
}

// Columns of 32 pixels (types 11, 13) or rows of 24 (12, 14). Strip i keeps min(32, 32 - v + i)
// pixels of the old screen, so strips later in the sweep last longer. For v = 10, strip 0 keeps 22
// and strip 5 keeps 27; strip i is gone once v >= 32 + i. Type 11 keeps the left side of each
// column and 13 the right, counted from the right edge; 12 counts rows from the top and 14 from
// the bottom.
void draw_strips(int type, int v) {
  const int W = screen_w(), H = screen_h();
  opacity(255);
  if (type == 11 || type == 13) {
    for (int i = 0; i < W / 32; ++i) {
      int w = std::min(32, 32 - v + i);
      if (w < 1) continue;
      draw_snapshot_part(type == 11 ? 32 * i : W - w - 32 * i, 0, w, H);
    }
  } else {
    for (int i = 0; i < H / 24; ++i) {
      int h = std::min(24, 24 - v + i);
      if (h < 1) continue;
      draw_snapshot_part(0, type == 12 ? 24 * i : H - h - 24 * i, W, h);
    }
  }
}

// The one-row strips of the iris at row y around the circle's half width m.
void iris_row(bool opening, int y, int m) {
  const int W = screen_w(), cx = W / 2;
  if (opening) {
    // Opening: the old screen outside the chord of half width m, as a left and a right segment;
    // segments of width below 1 are skipped.
    draw_snapshot_part(0, y, cx - m, 1);
    draw_snapshot_part(W - (cx - m), y, cx - m, 1);
  } else {
    draw_snapshot_part(cx - m, y, 2 * m, 1);
  }
}

void draw_iris(bool opening, int r) {
  const int W = screen_w(), H = screen_h(), cx = W / 2, cy = H / 2;
  opacity(255);
  if (opening && cy - r > 0) {
    // Bands above and below the circle stay fully covered while they exist.
    draw_snapshot_part(0, 0, W, cy - r);
    draw_snapshot_part(0, H + r - cy, W, cy - r);
  }
  // Integer circle stepping from (r, 0) to the diagonal. Each pass draws four rows by symmetry,
  // and x drops when the error d goes negative; the chord is capped at the half width of the
  // screen.
  int d = r, x = r, y = 0;
  while (x >= y) {
    int m = std::min(x, cx);
    if (y <= cy) {
      iris_row(opening, cy - y, m);
      iris_row(opening, cy + y, m);
    }
    m = std::min(y, cx);
    if (x <= cy) {
      iris_row(opening, cy - x, m);
      iris_row(opening, cy + x, m);
    }
    d -= 2 * y - 1;
    ++y;
    if (d < 0) {
      d += 2 * (x - 1);
      --x;
    }
  }
}

// Unlike CutTransition, this also releases the generated rule picture and leaves S19 at the 0 that
// StartTransition set.
void end_transition() {
  TransitionState.type = 0;
  ScreenEffectState = 0;
  delete_graph(TransitionSnapshot);
  TransitionSnapshot = -1;
  S(S_TransitionSpeed) = 0;
  release(MadeMaskImage);
}

uint8_t* made_mask_row(int y) {
  uint8_t* p = get_soft_image_pixels(MadeMaskImage.soft_image);
  // Rows are ScreenWidth bytes apart; a null row (no soft image) makes FillMaskRect stop.
  return p ? p + static_cast<size_t>(y) * screen_w() : nullptr;
}

int random_level() { return NextRandom() & 255; }

}  // namespace

void StartTransition(int n) {
  // 4 and 0 return before the skip test and take no snapshot: 4 stops for one frame, and 0 runs
  // on.
  if (n == 4) {
    RunOnCount = 0;
    YieldRequest = 1;
    return;
  }
  if (n == 0) {
    YieldRequest = 0;
    RunOnCount = 1;
    return;
  }
  // While skipping or while VarG[62] is set, effects are dropped unless ForceEffects is set;
  // nothing is captured and the interpreter does not stop.
  if (S(S_ForceEffects) == 0 && (SkipActive != 0 || VarG[62] != 0)) return;
  // -1 and every other negative number: none.
  if (n < 0) return;
  S(S_TransitionCutFlag) = 0;
  // The capture comes before any new frame is composed, so it holds the old screen.
  replace_snapshot(true);
  RunOnCount = 0;
  YieldRequest = 1;
  TransitionState.type = n;
  switch (n) {
    case 1: case 2: case 3: case 5: case 6: case 7: case 8: case 9: case 10:
      TransitionState.progress = 255;
      break;
    case 11: case 12: case 13: case 14: case 17: case 18:
      TransitionState.progress = 0;
      break;
    case 15: case 16: case 19: case 20: case 21: case 22: case 23: case 24: {
      // The pattern for each generated-rule type, by index: 15 → 0, 16 → 1, 19 → 2, 20 → 3, 21 →
      // 5, 22 → 8, 23 → 9, 24 → 7.
      static const int pattern[25] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 2, 3, 5, 8, 9, 7};
      TransitionState.progress = 255;
      MakeMask(pattern[n]);
      delete_graph(MadeMaskImage.rule_graph);
      // The rule graph is made only after MakeMask has filled the levels, because it is built from
      // the soft image as it is at that moment.
      MadeMaskImage.rule_graph = make_rule_graph_from_soft_image(MadeMaskImage.soft_image);
      break;
    }
    default:
      break;
  }
  if (n >= 128) {
    TransitionState.type = 127;
    // For example, n = 128 gives total 100, about 6 frames at 17 per frame; n = 137 gives 1000,
    // about 59 frames.
    TransitionState.progress = TransitionState.total = (n - 127) * 100;
  }
  ScreenEffectState = 2 - S(S_ForceEffects);
}

void StartMaskFade(int total, const std::string& name) {
  SetMaskImage(name);
  // Takes a single capture attempt and applies no skip test.
  replace_snapshot(false);
  TransitionState.type = 126;
  TransitionState.progress = TransitionState.total = total;
  ScreenEffectState = 2 - S(S_ForceEffects);
}

void SetMaskImage(const std::string& name) {
  // Released before loading, so a failed load leaves no rule picture while the name is still kept.
  release(MaskImage);
  MaskImageName = name;
  if (name.empty()) return;
  MaskImage.soft_image = LoadImageByName(name);
  if (MaskImage.soft_image >= 0) MaskImage.rule_graph = make_rule_graph_from_soft_image(MaskImage.soft_image);
}

void FillMaskRect(int x1, int y1, int x2, int y2, int level) {
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, screen_w());
  y2 = std::min(y2, screen_h());
  for (int y = y1; y < y2; ++y) {
    uint8_t* row = made_mask_row(y);
    if (!row) return;
    // x2 is exclusive, and the level wraps modulo 256 (256 fills 0).
    if (x2 > x1) std::memset(row + x1, level & 255, static_cast<size_t>(x2 - x1));
  }
}

void FillMaskLine(int x1, int y1, int x2, int y2, int level) {
  if (y1 == y2) {
    if (y1 < 0 || y1 >= screen_h()) return;
    FillMaskRect(x1, y1, x2, y1 + 1, level);
  } else if (x1 == x2) {
    if (x1 < 0 || x1 >= screen_w()) return;
    FillMaskRect(x1, y1, x1 + 1, y2, level);
  }
}

void MakeMask(int pattern) {
  release(MadeMaskImage);
  const int W = screen_w(), H = screen_h();
  MadeMaskImage.soft_image = make_soft_image_palette(W, H);
  if (MadeMaskImage.soft_image < 0) return;
  // A grey palette: entry i is (i, i, i).
  for (int i = 0; i < 256; ++i) set_soft_image_palette(MadeMaskImage.soft_image, i, i, i, i, 0);
  switch (pattern) {
    case 0:
      // Even rows, and their mirrors from the bottom, take the level of the even row. For H = 6
      // the rows get 0, 170, 85, 85, 170, 0.
      for (int y = 0; y < H; y += 2) {
        const int level = static_cast<int>(int64_t{y} * 255 / H);
        FillMaskLine(0, y, W, y, level);
        FillMaskLine(0, H - 1 - y, W, H - 1 - y, level);
      }
      break;
    case 1:
      for (int x = 0; x < W; x += 2) {
        const int level = static_cast<int>(int64_t{x} * 255 / W);
        FillMaskLine(x, 0, x, H, level);
        FillMaskLine(W - 1 - x, 0, W - 1 - x, H, level);
      }
      break;
    case 2:
      for (int y = 0; y < H; ++y) {
        uint8_t* row = made_mask_row(y);
        // Every pixel gets its own random level.
        for (int x = 0; x < W; ++x) row[x] = static_cast<uint8_t>(random_level());
      }
      break;
    case 3:
    case 4:
    case 5: {
      // Squares that reach past the right or bottom edge are filled as far as the screen goes.
      const int s = pattern == 3 ? 4 : pattern == 4 ? 16 : 64;
      for (int y = 0; y < H; y += s)
        for (int x = 0; x < W; x += s) FillMaskRect(x, y, x + s, y + s, random_level());
      break;
    }
    case 6:
    case 7:
      if (pattern == 6)
        for (int y = 0; y < H; y += 2) FillMaskLine(0, H - 1 - y, W, H - 1 - y, random_level());
      // Each row ends with one random level of its own.
      for (int y = 0; y < H; ++y) FillMaskLine(0, y, W, y, random_level());
      break;
    case 8: {
      // Tiles of 40 pixels along anti-diagonals k = column + row, with level k * 255 / n. For 640
      // x 480, n = 28 and tile (15, 11) gets 236; columns past the edge are clipped.
      const int n = (W + H) / 40;
      for (int k = 0; k < n; ++k)
        for (int j = 0; j < H / 40 && k - j >= 0; ++j) {
          const int c = k - j;
          FillMaskRect(40 * c, 40 * j, 40 * c + 40, 40 * j + 40, k * 255 / n);
        }
      break;
    }
    case 9: {
      // Bands at least one pixel wide, also on screens narrower than 255 pixels.
      const int s = std::max(1, W / 255);
      // For W = 640 the bands are 2 pixels wide; the band at x = 320 gets 127, from dark at the
      // left to bright at the right.
      for (int x = 0; x < W; x += s) FillMaskRect(x, 0, x + s, H, static_cast<int>(int64_t{x} * 255 / W));
      break;
    }
    default:
      break;
  }
}

void DrawTransitionStep() {
  TransitionStateRecord& t = TransitionState;
  // The frames that have passed, so a skipped frame advances the effect as far as a drawn one
  // would.
  const int n = FrameSkipTicks + 1;
  bool done = false;
  switch (t.type) {
    case 1:
    case 2:
    case 3: {
      // From 255, type 1 ends in about 8 frames and type 3 in about 64; a failed draw ends types 1
      // and 3 at once, but not type 2.
      t.progress -= (t.type == 1 ? 32 : t.type == 2 ? 16 : 4) * n;
      if (t.progress < 0) {
        t.progress = 0;
        done = true;
      }
      if (draw_snapshot(t.progress) == -1 && t.type != 2) done = true;
      break;
    }
    case 5: case 6: case 7: case 8: case 9: case 10: {
      static const int step[11] = {0, 0, 0, 0, 0, 16, 8, 4, 16, 8, 4};
      t.progress -= step[t.type] * n;
      if (t.type == 10) {
        // Type 10 also uses up FrameSkipTicks itself, 4 more per tick.
        for (; FrameSkipTicks > 0; --FrameSkipTicks) t.progress -= 4;
      }
      if (t.progress < 0) {
        t.progress = 0;
        done = true;
      }
      // The border rises from 0 to 255; types 5 to 7 use an edge range of 64, and 8 to 10 a hard
      // edge of 1.
      draw_snapshot_ruled(MaskImage.rule_graph, 255 - t.progress, t.type <= 7 ? 64 : 1);
      break;
    }
    case 11: case 12: case 13: case 14: {
      t.progress += n;
      int v = strip_position(t.progress);
      const int end = (t.type == 11 || t.type == 13) ? screen_w() / 32 + 32 : screen_h() / 24 + 24;
      if (v > end) {
        v = end - 1;
        done = true;
      }
      draw_strips(t.type, v);
      break;
    }
    case 15: case 16: case 19: case 20: case 21: case 22: case 23: case 24: {
      t.progress -= made_rule_step() * n;
      if (t.progress < 0) {
        t.progress = 0;
        done = true;
      }
      draw_snapshot_ruled(MadeMaskImage.rule_graph, 255 - t.progress, 64);
      break;
    }
    case 17:
    case 18: {
      t.progress += n;
      // For W = 640 the end is 384; at speed 0 the effect is done on frame 20 (r = 400), which
      // draws no snapshot.
      const int r = iris_radius(t.progress), end = 3 * screen_w() / 5;
      if (r > end) {
        done = true;
        break;
      }
      draw_iris(t.type == 17, t.type == 17 ? r : end - r);
      break;
    }
    case 126:
    case 127: {
      // A fade without a length (MFADE 0, or UPDATE 126/127 before any such fade) ends at once.
      if (t.total <= 0) {
        done = true;
        break;
      }
      // Always 17 per frame here, whatever FrameSkipTicks is.
      t.progress -= 17;
      if (t.progress <= 0) {
        t.progress = 0;
        done = true;
      }
      // Progress scaled to 0..255: total 1700 and progress 850 give 127.
      const int level = static_cast<int>(int64_t{t.progress} * 255 / t.total);
      if (t.type == 126)
        draw_snapshot_ruled(MaskImage.rule_graph, 255 - level, 64);
      else
        draw_snapshot(level);
      break;
    }
    default:
      // Numbers without an effect of their own end at once (nothing else would end them while
      // ForceEffects keeps a click from cutting them).
      done = true;
      break;
  }
  if (done) end_transition();
}

void CutTransition() {
  // S19 := 1 tells a cut apart from an effect that ends by itself; the rule pictures are kept.
  S(S_TransitionCutFlag) = 1;
  TransitionState.type = 0;
  ScreenEffectState = 0;
  delete_graph(TransitionSnapshot);
  TransitionSnapshot = -1;
  S(S_TransitionSpeed) = 0;
}

void ResetTransitions() {
  // Also removes the MASK picture and its name, which a finished or cut effect keeps.
  TransitionState = TransitionStateRecord{};
  delete_graph(TransitionSnapshot);
  TransitionSnapshot = -1;
  release(MaskImage);
  MaskImageName.clear();
  release(MadeMaskImage);
}
