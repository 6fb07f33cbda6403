// The effect object machine: each slot's byte program runs a few instructions per tick; the
// composer draws the slots with their tracks, rotated, zoomed or tilted in space.
#include <algorithm>
#include <cmath>

#include "core/mode_cells.h"
#include "graphics/effect_objects.h"
#include "graphics/composer.h"
#include "graphics/picture_loader.h"
#include "platform/graph.h"
#include "platform/soft_image.h"
#include "sound/sound.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

bool valid_slot(int slot) { return slot >= 0 && slot < kManpuSlots; }

// Operands are read inside the program only: past its end they read as 0.
int read_u8(ManpuState& s) {
  if (s.pc < 0 || s.pc >= s.program_length) {
    s.pc = s.program_length;
    return 0;
  }
  return s.program[s.pc++];
}
int read_i8(ManpuState& s) { return static_cast<int8_t>(read_u8(s)); }
int read_i16(ManpuState& s) {
  const int lo = read_u8(s);
  const int hi = read_u8(s);
  return static_cast<int16_t>(static_cast<uint16_t>(lo | (hi << 8)));
}

// Sums of program values wrap in 32 bits: an endless "X+" loop moves the object off the screen
// and back, never past what an int holds.
int32_t add32(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }

// A drawing position: far outside the screen is as good as anywhere further out.
int screen_pos(double v) { return static_cast<int>(std::clamp(v, -1e8, 1e8)); }
int screen_pos(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -100000000, 100000000)); }

int32_t clamp_alpha(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, 0, 255)); }

// Source s: table 0..9 (next value) or variable 0..9 (10..19); anything else 0.
int32_t source_value(ManpuState& s, int src) {
  if (src >= 10) return src < 20 ? s.variables[src - 10] : 0;
  if (src < 0) return 0;
  ManpuTable& t = s.tables[src];
  if (t.length <= 0) return 0;  // a table never given reads as 0
  if (t.position < 0 || t.position >= t.length) t.position = std::clamp(t.loop_point, 0, t.length - 1);
  const int32_t v = t.values[t.position];
  if (++t.position >= t.length) t.position = std::clamp(t.loop_point, 0, t.length - 1);
  return v;
}

// A track field: 32000 keeps the value, -30000..30000 is the value, 31000 + t table t,
// 31010 + v variable v, anything else 0.
void track_field(ManpuState& s, int32_t& field, int v) {
  if (v == kManpuTrackKeep) return;
  if (v >= -30000 && v <= 30000) field = v;
  else if (v >= kManpuTrackTable && v < kManpuTrackTable + 10) field = source_value(s, v - kManpuTrackTable);
  else if (v >= kManpuTrackVariable && v < kManpuTrackVariable + 10) field = s.variables[v - kManpuTrackVariable];
  else field = 0;
}

// The loop end of loop k: back to the target unless the counter is 1; an endless loop (counter 0
// or below) ends the tick at each turn.
int loop_end(ManpuState& s, int k) {
  const int target = read_i16(s);
  const int32_t c = s.loop_counter[k];
  if (c != 1) s.pc = target;
  if (c > 0) {
    --s.loop_counter[k];
    return 0;
  }
  return 2;
}

}  // namespace

int32_t ManpuTableNext(int slot) {
  if (!valid_slot(slot)) return 0;
  ManpuState& s = ManpuSlot[slot];
  return source_value(s, read_u8(s));
}

int RunManpuInstruction(int slot) {
  if (!valid_slot(slot)) return 3;
  ManpuState& s = ManpuSlot[slot];
  // Past the program (a bad loop target) reads as the end.
  const int op = s.pc >= 0 && s.pc < s.program_length ? s.program[s.pc++] : int{MANPU_END};
  switch (op) {
    case 0:
      s.wait = 1;
      StopManpu(slot);
      return 3;
    case 1: s.frame = read_u8(s); s.wait = s.default_wait; return 1;
    case 2: s.frame = add32(s.frame, read_i8(s)); s.wait = s.default_wait; return 1;
    case 3: s.frame = ManpuTableNext(slot); s.wait = s.default_wait; return 1;
    case 4: s.x = read_i16(s); return 0;
    case 5: s.x = add32(s.x, read_i16(s)); return 0;
    case 6: s.x = ManpuTableNext(slot); return 0;
    case 7: s.y = read_i16(s); return 0;
    case 8: s.y = add32(s.y, read_i16(s)); return 0;
    case 9: s.y = ManpuTableNext(slot); return 0;
    case 10: s.alpha = read_u8(s); return 0;
    case 11: s.alpha = clamp_alpha(int64_t(s.alpha) + read_i8(s)); return 0;
    case 12: s.alpha = clamp_alpha(ManpuTableNext(slot)); return 0;
    case 13: s.rotation = read_u8(s); return 0;
    case 14: s.rotation = (s.rotation + read_i8(s)) & 255; return 0;
    case 15: s.rotation = ManpuTableNext(slot) & 255; return 0;
    case 16: {
      const int w = read_u8(s);
      s.wait = w == 0 ? s.default_wait : w;
      return 1;
    }
    case 17: s.default_wait = read_u8(s); return 0;
    case 18: s.loop_counter[0] = read_i16(s); return 0;
    case 19: return loop_end(s, 0);
    case 20: s.loop_counter[1] = read_i16(s); return 0;
    case 21: return loop_end(s, 1);
    case 22: s.zoom = read_i16(s); return 0;
    case 23: s.zoom = add32(s.zoom, read_i16(s)); return 0;
    case 24: s.zoom = ManpuTableNext(slot); return 0;
    case 25:
      EffectObjectWait = 0;
      s.state = 2;
      s.wait = 1;
      return 2;
    case 26: return 2;
    case 27: s.layer = read_u8(s); return 0;
    case 28: {
      const int b = read_u8(s);
      if (b == 0) {
        ShakeState.mode = 0;
      } else if (b == 1) {
        // The whole picture trembles until "Q0" or the object's end.
        ShakeState.mode = 4;
        ShakeState.amplitude = 5;
        ShakeState.count = 0;
      }
      return 0;
    }
    case 29: {
      const int n = read_u8(s);
      if (n >= 1 && n <= kManpuSounds && !s.sound_names[n - 1].empty()) PlayCachedSound(s.sound_names[n - 1]);
      return 0;
    }
    case 30:
    case 31: {
      const int d = read_u8(s);
      const int v = read_i16(s);
      if (d < kManpuVariables) s.variables[d] = op == 30 ? v : add32(s.variables[d], v);
      return 0;
    }
    case 32: {
      const int d = read_u8(s);
      const int32_t v = ManpuTableNext(slot);
      if (d < kManpuVariables) s.variables[d] = v;
      return 0;
    }
    case 33: {
      const int d = read_u8(s);
      int v[6];
      for (int& x : v) x = read_i16(s);
      ManpuTrack scratch;
      ManpuTrack& t = d < kManpuTracks ? s.tracks[d] : scratch;
      track_field(s, t.frame, v[0]);
      track_field(s, t.x, v[1]);
      track_field(s, t.y, v[2]);
      track_field(s, t.alpha, v[3]);
      track_field(s, t.zoom, v[4]);
      track_field(s, t.rotation, v[5]);
      return 0;
    }
    case 34: s.tilt_y = read_u8(s); return 0;
    case 35: s.tilt_y = (s.tilt_y + read_i8(s)) & 255; return 0;
    case 36: s.tilt_y = ManpuTableNext(slot) & 255; return 0;
    case 37: s.tilt_x = read_u8(s); return 0;
    case 38: s.tilt_x = (s.tilt_x + read_i8(s)) & 255; return 0;
    case 39: s.tilt_x = ManpuTableNext(slot) & 255; return 0;
    case 40: s.depth = read_i16(s); return 0;
    default:
      // Unknown opcodes are skipped; the tick ends there.
      return 2;
  }
}

void StepManpu() {
  const int ticks = 1 + std::max(0, FrameSkipTicks);
  for (int tick = 0; tick < ticks; ++tick) {
    for (int slot = 0; slot < kManpuSlots; ++slot) {
      ManpuState& s = ManpuSlot[slot];
      if (s.state == 0) continue;
      if (s.wait > 0) {
        --s.wait;
        if (s.wait > 0) continue;
      }
      if (s.state != 1) continue;
      for (int i = 0; i < 10; ++i)
        if (RunManpuInstruction(slot) != 0) break;
    }
  }
}

namespace {

void release_frames(ManpuState& s) {
  for (auto& f : s.frames) {
    delete_graph(f.graph);
    delete_soft_image(f.image);
  }
  s.frames.clear();
  s.on_demand_frame = 0;
}

}  // namespace

void StopManpu(int slot) {
  EffectObjectWait = 0;
  ShakeState.mode = 0;
  if (slot == -1) {
    for (int i = 0; i < kManpuSlots; ++i) {
      ManpuState& s = ManpuSlot[i];
      s.name.clear();
      release_frames(s);
      s.state = 0;
      ManpuNames[i].clear();
    }
    return;
  }
  if (!valid_slot(slot)) return;
  ManpuState& s = ManpuSlot[slot];
  s.name.clear();
  if (s.state == 0) return;
  release_frames(s);
  s.state = 0;
  ManpuNames[slot].clear();
  if (!s.chain.empty()) {
    const std::string chain = s.chain;
    StartManpu(chain, slot, 0);
  }
}

void FinishManpuWaits() {
  for (int i = 0; i < 1000 && EffectObjectWait != 0; ++i) StepManpu();
}

namespace {

// The graph of frame f (1-based) of a slot, or -1.
int frame_graph(const ManpuState& s, int f, int* w, int* h) {
  if (f < 1 || f > static_cast<int>(s.frames.size())) return -1;
  const ManpuFrame& fr = s.frames[static_cast<size_t>(f - 1)];
  *w = fr.width;
  *h = fr.height;
  return fr.graph;
}

// Frames loaded on demand: only one frame's picture is kept at a time.
void load_on_demand(ManpuState& s, int f) {
  if (f == s.on_demand_frame) return;
  if (s.on_demand_frame >= 1 && s.on_demand_frame <= static_cast<int>(s.frames.size())) {
    ManpuFrame& old = s.frames[static_cast<size_t>(s.on_demand_frame - 1)];
    delete_graph(old.graph);
    delete_soft_image(old.image);
    old.graph = old.image = -1;
  }
  ManpuFrame& fr = s.frames[static_cast<size_t>(f - 1)];
  fr.image = LoadImageByName(fr.name);
  fr.width = fr.height = 0;
  if (fr.image >= 0) {
    get_soft_image_size(fr.image, &fr.width, &fr.height);
    fr.graph = make_graph_from_soft_image(fr.image);
  }
  s.on_demand_frame = f;
}

struct Point {
  int x, y;
};

// The tilted picture: its corners turned by the rotation, about the vertical and the horizontal
// axis, then seen from the depth D.
void draw_tilted(const ManpuState& s, int f, int w, int h, int graph, int ox, int oy) {
  const double hx = double(w) * s.zoom / 2000.0, hy = double(h) * s.zoom / 2000.0;
  const double th = s.rotation * kPi / 128, ps = s.tilt_y * kPi / 128, ph = s.tilt_x * kPi / 128;
  // A depth of 0 or below has no picture to project: the start value stands in for it.
  const double depth = s.depth > 0 ? s.depth : 1000;
  const double cx[4] = {-hx, hx, hx, -hx}, cy[4] = {-hy, -hy, hy, hy};
  Point p[4];  // top-left, top-right, bottom-right, bottom-left
  for (int i = 0; i < 4; ++i) {
    const double x1 = cx[i] * std::cos(th) - cy[i] * std::sin(th);
    const double y1 = cx[i] * std::sin(th) + cy[i] * std::cos(th);
    const double x2 = x1 * std::cos(ps);
    const double z2 = -x1 * std::sin(ps);
    const double y3 = y1 * std::cos(ph) - z2 * std::sin(ph);
    const double z3 = y1 * std::sin(ph) + z2 * std::cos(ph);
    const double k = (depth + z3) / depth;
    p[i].x = screen_pos(std::trunc(x2 * k + double(s.anchor_x) + s.x) + ox);
    p[i].y = screen_pos(std::trunc(y3 * k + double(s.anchor_y) + s.y) + oy);
  }
  const bool sideways = p[0].x > p[1].x, upside_down = p[0].y > p[3].y;
  int order[4] = {0, 1, 2, 3};
  int g = graph;
  if (sideways != upside_down) {
    int bw, bh;
    const int back = frame_graph(s, f + 1, &bw, &bh);
    if (back >= 0) {
      g = back;
      const int side[4] = {1, 0, 3, 2}, flip[4] = {3, 2, 1, 0};
      std::copy(sideways ? side : flip, (sideways ? side : flip) + 4, order);
    }
  } else if (sideways && upside_down) {
    const int both[4] = {2, 3, 0, 1};
    std::copy(both, both + 4, order);
  }
  draw_graph_quad(p[order[0]].x, p[order[0]].y, p[order[1]].x, p[order[1]].y, p[order[2]].x, p[order[2]].y,
                  p[order[3]].x, p[order[3]].y, g, 1);
}

void draw_slot(ManpuState& s) {
  const int ox = ScreenOffsetX, oy = ScreenOffsetY;
  for (const ManpuTrack& t : s.tracks) {
    int w = 0, h = 0;
    const int g = frame_graph(s, t.frame, &w, &h);
    if (g < 0) continue;
    set_blend_mode(1, clamp_alpha(t.alpha));
    const int64_t ax = s.abs2 ? 0 : int64_t(s.anchor_x), ay = s.abs2 ? 0 : int64_t(s.anchor_y);
    const int64_t cx = ox + ax + t.x, cy = oy + ay + t.y;
    if (s.abs2)
      draw_graph(screen_pos(cx), screen_pos(cy), g, 1);
    else if (t.zoom != 1000 || t.rotation != 0)
      draw_graph_rotated(screen_pos(cx), screen_pos(cy), t.zoom / 1000.0, t.rotation * kPi / 128, g, 1);
    else
      draw_graph(screen_pos(cx - w / 2), screen_pos(cy - h / 2), g, 1);
  }
  const int f = s.frame;
  if (f < 1 || f > static_cast<int>(s.frames.size())) return;
  if (s.on_demand) load_on_demand(s, f);
  int w = 0, h = 0;
  const int g = frame_graph(s, f, &w, &h);
  if (g < 0) return;
  set_blend_mode(1, clamp_alpha(s.alpha));
  const int64_t cx = int64_t(ox) + s.anchor_x + s.x, cy = int64_t(oy) + s.anchor_y + s.y;
  if (s.tilt_x != 0 || s.tilt_y != 0)
    draw_tilted(s, f, w, h, g, ox, oy);
  else if (s.zoom != 1000 || s.rotation != 0)
    draw_graph_rotated(screen_pos(cx), screen_pos(cy), s.zoom / 1000.0, s.rotation * kPi / 128, g, 1);
  else
    draw_graph(screen_pos(cx - w / 2), screen_pos(cy - h / 2), g, 1);
}

}  // namespace

void DrawManpuLayer(int layer) {
  bool drew = false;
  for (ManpuState& s : ManpuSlot) {
    if (s.state == 0 || s.layer != layer) continue;
    draw_slot(s);
    drew = true;
  }
  if (drew) set_blend_mode(1, 255);
}
