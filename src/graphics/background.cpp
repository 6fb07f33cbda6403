// Background, overlay and background zoom.
#include "graphics/background.h"

#include <algorithm>

#include "core/arg_fields.h"
#include "core/engine_config.h"
#include "core/mode_cells.h"
#include "graphics/bg_animation.h"
#include "graphics/composer.h"
#include "graphics/message_layout.h"
#include "graphics/picture_cache.h"
#include "graphics/picture_loader.h"
#include "graphics/soft_image_ops.h"
#include "graphics/sprite_definitions.h"
#include "graphics/transitions.h"
#include "platform/graph.h"
#include "platform/soft_image.h"
#include "platform/string_list.h"
#include "script/cg_index.h"
#include "script/script_state.h"
#include "script/script_vars.h"

std::string BgName;
int BgSoftImage = -1;
int BgGraph = -1;
int SolidBgImage = -1;
BgLayerPartsRecord BgLayerParts;
ZoomBgImageRecord ZoomBgImage;
BgLayerBuffer BgLayerBuffers[4];
std::string OverlayName;
int OverlayGraph = -1;

namespace {

// S(150) is the background mode: 0 and 1 draw plainly, 2 and 3 draw zoomed, 5 draws the animation.
// 151 holds the zoom, 153/154 the centre and 157/158 the target centre, all times 256. 152 counts
// steps left, 155/156 hold the picture size, and 159 to 161 hold the per-step deltas.
int32_t& S(int n) { return SysVar[n]; }

int screen_w() { return EngineConfig.ScreenWidth; }
int screen_h() { return EngineConfig.ScreenHeight; }

// "S" plus three colour digits names a solid colour; a fifth character is the overlay's alpha
// digit.
bool is_colour_name(const std::string& p) { return !p.empty() && p[0] == 'S' && (p.size() == 4 || p.size() == 5); }

// A negative transition means none is started.
void start_transition(int t) {
  if (t >= 0) StartTransition(t);
}

// The lines of a composite after its name line: up to ten, stopping at the end of the list or at
// a line beginning with "#". Empty lines count but are returned empty. False when the name is
// not defined (said, with the command that asked, as not found or as lying in an unreadable _bgset).
bool composite_lines(const std::string& p, std::vector<std::string>& lines) {
  lines.clear();
  // An index of 0 or more is the name line; line idx + 1 is the base and later lines are parts.
  const int idx = string_list_index_of(BgDefinitions, p);
  if (idx < 0) {
    ReportUndefinedComposite("background composite", p, 1);
    return false;
  }
  for (int i = 1; i <= 10; ++i) {
    const size_t at = static_cast<size_t>(idx) + i;
    // Only a non-empty line starting with '#' ends the list, so an empty line is kept as an empty
    // part.
    if (at >= BgDefinitions.size() || (!BgDefinitions[at].empty() && BgDefinitions[at][0] == '#')) break;
    lines.push_back(BgDefinitions[at]);
  }
  return true;
}

void delete_buffers() {
  for (BgLayerBuffer& b : BgLayerBuffers) {
    delete_soft_image(b.image);
    // After the reset each buffer counts as free (negative image handle) for the search in
    // rebuild_zoomed_composite.
    b = BgLayerBuffer();
  }
}

void replace_zoom_image(int image) {
  // The same handle is not deleted when it is set again, which would leave ZoomBgImage pointing at
  // a freed image.
  if (ZoomBgImage.image != image) delete_soft_image(ZoomBgImage.image);
  ZoomBgImage.image = image;
}

void make_zoom_graph() {
  delete_graph(ZoomBgImage.graph);
  ZoomBgImage.graph = ZoomBgImage.image >= 0 ? make_graph_from_soft_image(ZoomBgImage.image) : -1;
}

// Records the zoom picture's size in cells 155 and 156, which DrawBackground reads for the right
// and bottom edges.
void size_cells_from(int image) {
  int w = 0, h = 0;
  get_soft_image_size(image, &w, &h);
  S(155) = w;
  S(156) = h;
}

// The zoomed view of a composite, built in place. False when a step failed (the caller then
// goes on with the general rule).
bool rebuild_zoomed_composite(const std::vector<std::string>& lines) {
  if (lines.empty() || lines[0].empty()) return false;
  const std::string base = GetParam(lines[0], 0);
  if (ZoomBgImage.image < 0) {
    const int s = LoadImageByName(base);
    if (s < 0) return false;
    ZoomBgImage.image = s;
  }
  int found = -1;
  // found keeps the first buffer whose base name matches.
  for (int j = 0; j < 4; ++j)
    if (BgLayerBuffers[j].image >= 0 && BgLayerBuffers[j].name == base) found = found < 0 ? j : found;
  if (found >= 0) {
    // A reused base is copied over the zoom image and moved to slot 0; the swap puts the old front
    // into the slot it came from.
    BlitSoftImage(ZoomBgImage.image, 0, 0, BgLayerBuffers[found].image);
    S(155) = BgLayerBuffers[found].width;
    S(156) = BgLayerBuffers[found].height;
    std::swap(BgLayerBuffers[found], BgLayerBuffers[0]);
  } else {
    const int s = LoadImageByName(base);
    if (s < 0) return false;
    // The oldest buffer (slot 3) is freed, and the others shift one slot back to make room at the
    // front.
    delete_soft_image(BgLayerBuffers[3].image);
    for (int j = 3; j > 0; --j) BgLayerBuffers[j] = BgLayerBuffers[j - 1];
    int w = 0, h = 0;
    get_soft_image_size(s, &w, &h);
    // A picture of the same size is copied into the existing zoom image; any other size gets an
    // opaque copy as a new zoom image. Either way the buffer keeps the clean base, so blending the
    // parts below never changes it.
    if (w == S(155) && h == S(156)) {
      BlitSoftImage(ZoomBgImage.image, 0, 0, s);
    } else {
      const int copy = DuplicateSoftImageNoAlpha(s);
      if (copy >= 0) replace_zoom_image(copy);
    }
    BgLayerBuffers[0] = BgLayerBuffer{s, w, h, base};
    S(155) = w;
    S(156) = h;
  }
  for (size_t i = 1; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    const PictureLine l = ParsePictureLine(lines[i]);
    // A part that fails to load is skipped, and the rebuild still counts as done.
    const int part = LoadImageCached(l.file);
    if (part >= 0) BlendSoftImageNoClip(ZoomBgImage.image, l.x, l.y, part);
  }
  return true;
}

void set_background_graph(int s) {
  delete_graph(BgGraph);
  BgGraph = s >= 0 ? make_graph_from_soft_image(s) : -1;
  // Only the graph is freed here; the soft image handle is just recorded.
  BgSoftImage = s;
}

}  // namespace

int ColourDigit(char c) {
  // Each digit is scaled by 16, so 'F' gives 240 and '8' gives 128. Lower-case letters and every
  // other character give 255.
  if (c >= '0' && c <= '9') return (c - '0') * 16;
  if (c >= 'A' && c <= 'F') return (c - 'A' + 10) * 16;
  return 0xFF;
}

uint32_t ParseHexColor3(const std::string& text) {
  // Missing characters read as '\0' and so give 255: "0" alone yields 0x00FFFF.
  const char r = text.size() > 0 ? text[0] : '\0';
  const char g = text.size() > 1 ? text[1] : '\0';
  const char b = text.size() > 2 ? text[2] : '\0';
  return static_cast<uint32_t>(ColourDigit(r)) << 16 | static_cast<uint32_t>(ColourDigit(g)) << 8 |
         static_cast<uint32_t>(ColourDigit(b));
}

void ReleaseBackground() {
  delete_soft_image(ZoomBgImage.image);
  delete_graph(ZoomBgImage.graph);
  ZoomBgImage = ZoomBgImageRecord();
  delete_buffers();
  // Zeroing the centre cells 153 and 154 makes the next switch to zoom mode recentre on the new
  // picture.
  for (int n = 150; n <= 154; ++n) S(n) = 0;
}

void ReleaseZoomAndOverlay() {
  ReleaseBackground();
  delete_graph(OverlayGraph);
  OverlayGraph = -1;
  OverlayName.clear();
}

void SetBackground(const std::string& name, int transition) {
  const std::string p = MapPictureName(1, name);
  BgName = name;
  // The name is stored even when empty; an empty name then changes nothing else.
  if (name.empty()) return;
  delete_soft_image(SolidBgImage);
  SolidBgImage = -1;
  MarkCgSeen(name);
  if (S(150) == 4) StartBgAnimation("");
  if (S(150) == 5) StopBgAnimation();

  // In zoom mode, a colour name drops the zoom (mode 0) and falls through to the plain path. A
  // picture or composite that builds its zoom view returns here with BgGraph left untouched; a
  // failed load falls through to the general path.
  if (S(150) == 2) {
    if (!p.empty() && p[0] == 'S') {
      ReleaseBackground();
    } else if (p[0] != '#') {
      // The zoom picture is replaced only when the new picture loads.
      const int s = LoadImageByName(p);
      if (s >= 0) {
        replace_zoom_image(s);
        size_cells_from(s);
        make_zoom_graph();
        start_transition(transition);
        return;
      }
    } else {
      std::vector<std::string> lines;
      if (!composite_lines(p, lines)) return;
      if (rebuild_zoomed_composite(lines)) {
        make_zoom_graph();
        start_transition(transition);
        return;
      }
    }
  }

  BgLayerParts.count = 0;
  int base_w = 0, base_h = 0;
  std::string base_name = p;
  if (is_colour_name(p)) {
    // The solid image is kept in SolidBgImage, and the next SetBackground deletes it.
    const int img = make_soft_image_xrgb(screen_w(), screen_h());
    const uint32_t rgb = ParseHexColor3(p.substr(1));
    FillSoftImageRect(img, 0, 0, screen_w(), screen_h(), 0xFF000000u | rgb);
    SolidBgImage = img;
    GetBgPartGraph("");
    set_background_graph(img);
    base_w = screen_w();
    base_h = screen_h();
  } else if (p[0] == '#') {
    std::vector<std::string> lines;
    if (!composite_lines(p, lines) || lines.empty() || lines[0].empty()) return;
    base_name = GetParam(lines[0], 0);
    const int s = LoadImageCached(base_name, &base_w, &base_h);
    if (s < 0) return;
    if (s != BgSoftImage || S(15) != 0 || S(26) != 0) set_background_graph(s);
    // At most kBgLayerPartsMax parts are taken, even when the composite lists more lines.
    const int parts = std::min<int>(static_cast<int>(lines.size()) - 1, kBgLayerPartsMax);
    for (int i = 0; i < parts; ++i) {
      const std::string& line = lines[static_cast<size_t>(i) + 1];
      if (line.empty()) {
        BgLayerParts.slots[i] = -1;  // an empty line draws nothing
        BgLayerParts.count = i + 1;
        continue;
      }
      const PictureLine l = ParsePictureLine(line);
      const int k = GetBgPartGraph(l.file);
      // A missing part stops here; the slot and the count change only with a loaded part, so
      // nothing of the last background is drawn in its place.
      if (k < 0) return;
      BgLayerParts.slots[i] = k;
      BgLayerParts.count = i + 1;
      BgLayerParts.x[i] = l.x;
      BgLayerParts.y[i] = l.y;
      BgPartCache[k].x = l.x;
      BgPartCache[k].y = l.y;
    }
  } else {
    const int s = LoadImageCached(p, &base_w, &base_h);
    // The graph is rebuilt only when the cached image is a different one.
    if (s != BgSoftImage) {
      GetBgPartGraph("");
      set_background_graph(s);
    }
    // In a non-zero mode, a picture that fails to load sets mode 3, and the switch below then
    // releases the zoom state.
    if (s < 0 && S(150) != 0) S(150) = 3;
  }

  switch (S(150)) {
    case 1:
    case 2: {
      // Mode 1 (armed by StartBgZoom) and mode 2 both end up as 2, with the zoom picture rebuilt
      // from this background. The centre is set to the picture's middle only when both centre
      // cells are 0: a 1024 x 768 base gives 512*256 and 384*256.
      S(150) = 2;
      if (S(153) == 0 && S(154) == 0) {
        S(153) = (base_w / 2) * 256;
        S(154) = (base_h / 2) * 256;
      }
      S(155) = base_w;
      S(156) = base_h;
      // Any running zoom steps are cancelled, because the picture they were moving across has been
      // replaced.
      S(152) = 0;
      delete_soft_image(ZoomBgImage.image);
      delete_graph(ZoomBgImage.graph);
      ZoomBgImage = ZoomBgImageRecord();
      ZoomBgImage.image = DuplicateSoftImageNoAlpha(BgSoftImage);
      delete_soft_image(BgLayerBuffers[0].image);
      // Buffer 0 keeps an unblended copy of the base under its name, so rebuild_zoomed_composite
      // can reuse it later. Only the zoom image gets the parts.
      BgLayerBuffers[0] = BgLayerBuffer{DuplicateSoftImage(ZoomBgImage.image), base_w, base_h, base_name};
      for (int i = 0; i < BgLayerParts.count; ++i) {
        const int k = BgLayerParts.slots[i];
        if (k >= 0 && k < kBgPartCacheSlots)
          BlendSoftImageNoClip(ZoomBgImage.image, BgLayerParts.x[i], BgLayerParts.y[i], GraphCacheSlotImage(BgPartCache[k]));
      }
      make_zoom_graph();
      break;
    }
    case 3:
      ReleaseBackground();
      break;
    default:
      break;
  }
  start_transition(transition);
}

void StartBgZoom(int zoom, int frames, int x, int y) {
  // A zoom of 0 switches to mode 3 (still drawn zoomed) and drops the buffers. The next
  // SetBackground then releases the zoom.
  if (zoom == 0) {
    if (S(150) != 0) S(150) = 3;
    delete_buffers();
    return;
  }
  // With no frames outside zoom mode, the centre and zoom are stored at once and mode 1 is set.
  // The zoomed picture itself is built at the next SetBackground.
  if (frames == 0 && S(150) != 2) {
    S(153) = S(157) = x * 256;
    S(154) = S(158) = y * 256;
    S(151) = zoom * 256;
    S(150) = 1;
    return;
  }
  // In zoom mode, x = y = 0 keeps the current centre (the integer part of the fixed-point value).
  if (x == 0 && y == 0 && S(150) == 2) {
    x = S(153) >> 8;
    y = S(154) >> 8;
  }
  // A zoom still in progress first jumps its centre to its target, so the new steps start from
  // there.
  if (S(152) != 0) {
    S(153) = S(157);
    S(154) = S(158);
  }
  // One step is taken per 16 frames: 40 frames give 2 steps, while 20 frames give 1 step and are
  // applied at once.
  const int steps = frames / 16;
  S(157) = x * 256;
  S(158) = y * 256;
  // Steps run only in the zoomed modes, which count them down; elsewhere apply at once.
  if (SkipActive || steps < 2 || (S(150) != 2 && S(150) != 3)) {
    S(153) = S(157);
    S(154) = S(158);
    S(151) = zoom * 256;
    S(152) = 0;
    return;
  }
  // The deltas use integer division. Only the centre is set exactly to its target on the last
  // step, in DrawBackground.
  S(159) = (x * 256 - S(153)) / steps;
  S(160) = (y * 256 - S(154)) / steps;
  S(161) = (zoom * 256 - S(151)) / steps;
  S(152) = steps;
}

void SetOverlay(const std::string& name, int transition) {
  OverlayName = name;
  // An empty name or "OFF" removes the overlay, still with the transition.
  if (name.empty() || name == "OFF") {
    delete_graph(OverlayGraph);
    OverlayGraph = -1;
    start_transition(transition);
    return;
  }
  if (name[0] == 'S' && (name.size() == 4 || name.size() == 5)) {
    const int img = make_soft_image_argb(screen_w(), screen_h());
    // The alpha uses the same digit scale as the colour: "SF008" gives alpha 128 over 0xF00000.
    // Without a fifth character the overlay is opaque.
    const uint32_t a = name.size() == 5 ? static_cast<uint32_t>(ColourDigit(name[4])) : 0xFFu;
    FillSoftImageRect(img, 0, 0, screen_w(), screen_h(), a << 24 | ParseHexColor3(name.substr(1)));
    delete_graph(OverlayGraph);
    OverlayGraph = img >= 0 ? make_graph_from_soft_image(img) : -1;
    delete_soft_image(img);
  } else {
    const int s = LoadImageCached(name);
    if (s < 0) return;
    delete_graph(OverlayGraph);
    OverlayGraph = make_graph_from_soft_image(s);
  }
  start_transition(transition);
}

void DrawBackground() {
  const int ox = ScreenOffsetX, oy = ScreenOffsetY;
  // The scene shake moves everything. The background shake applies only in the plain modes, and
  // the overlay takes only the scene shake.
  const int sx = ComposerState.scene_shake_x, sy = ComposerState.scene_shake_y;
  const int bx = ComposerState.bg_shake_x, by = ComposerState.bg_shake_y;
  switch (S(150)) {
    case 0:
    case 1:
      draw_graph(ox + sx + bx, oy + sy + by, BgGraph, 0);
      for (int i = 0; i < BgLayerParts.count && i < 10; ++i) {
        const int k = BgLayerParts.slots[i];
        if (k < 0 || k >= kBgPartCacheSlots) continue;
        GraphCacheSlot& slot = BgPartCache[k];
        const int x = ox + BgLayerParts.x[i] + sx + bx, y = oy + BgLayerParts.y[i] + sy + by;
        // When a part fails to draw, it is reloaded from its name, given a new graph, and drawn
        // once more in the same frame.
        if (draw_graph(x, y, slot.graph, 1) == -1 && !slot.name.empty()) {
          // Reload the part once.
          int w = 0, h = 0;
          slot.image = LoadImageCached(slot.name, &w, &h);
          slot.width = w;
          slot.height = h;
          slot.age = 9;
          delete_graph(slot.graph);
          slot.graph = slot.image >= 0 ? make_graph_from_soft_image(slot.image) : -1;
          draw_graph(x, y, slot.graph, 1);
        }
      }
      break;
    case 2:
    case 3: {
      // One zoom step advances per drawn frame. The last step sets the centre to its target.
      if (S(152) != 0) {
        S(153) += S(159);
        S(154) += S(160);
        S(151) += S(161);
        if (--S(152) == 0) {
          S(153) = S(157);
          S(154) = S(158);
        }
      }
      const int64_t cx = S(153) >> 8, cy = S(154) >> 8, z = S(151) >> 8;
      const int64_t w2 = screen_w() / 2, h2 = screen_h() / 2;
      // The screen rectangle is the picture scaled by z/1000 around the centre. With W = 800, a
      // picture 1600 wide, centre 800 and zoom 500: x1 = -400 + 400 = 0 and x2 = 400 + 400 = 800.
      const int64_t x1 = (0 - cx) * z / 1000 + w2, y1 = (0 - cy) * z / 1000 + h2;
      const int64_t x2 = (S(155) - cx) * z / 1000 + w2, y2 = (S(156) - cy) * z / 1000 + h2;
      // Coordinates are held within ±2^28, so extreme zooms still fit in int.
      auto clamp32 = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -(1 << 28), 1 << 28)); };
      draw_graph_stretched(clamp32(ox + x1 + sx), clamp32(oy + y1 + sy), clamp32(ox + x2 + sx),
                           clamp32(oy + y2 + sy), ZoomBgImage.graph, 0);
      break;
    }
    case 5:
      DrawBgAnimation();
      break;
    default:  // 4: no command creates a background movie
      break;
  }
  if (OverlayGraph != -1 && S(18) == 1) draw_graph(ox + sx, oy + sy, OverlayGraph, 1);
}

// Handles are forgotten here, not deleted.
void ResetBackgroundState() {
  BgName.clear();
  BgSoftImage = BgGraph = SolidBgImage = -1;
  BgLayerParts = BgLayerPartsRecord{};
  ZoomBgImage = ZoomBgImageRecord{};
  for (BgLayerBuffer& b : BgLayerBuffers) b = BgLayerBuffer{};
  OverlayName.clear();
  OverlayGraph = -1;
}
