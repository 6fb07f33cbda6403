// The window menu strip: layout, clicks and drawing. The strip is a bar of kMenuStripHeight window
// pixels above the game picture; a top-level item with children opens a one-level drop-down
// under it. Texts are drawn with the platform's Gothic face.
#include <algorithm>
#include <vector>

#include "platform/font.h"
#include "platform/host_internal.h"

namespace host {

namespace {

// Point size passed to create_font; font_points_to_pixels turns the same value into the em height
// that centres text and backs the fallback advances.
constexpr int kFontPoints = 9;         // 12 pixels at 96 dpi
constexpr int kItemPadding = 8;        // left and right of a text on the strip
constexpr int kStripLeft = 2;
constexpr int kRowHeight = 20;         // a drop-down row
constexpr uint32_t kStripColour = 0xFFF0F0F0;
constexpr uint32_t kOpenColour = 0xFFCCE4F7;
constexpr uint32_t kDropColour = 0xFFFFFFFF;
constexpr uint32_t kBorderColour = 0xFFA0A0A0;
constexpr uint32_t kTextColour = 0x000000;
constexpr uint32_t kGreyColour = 0x8C8C8C;

// The result of the first create_font call is kept, so menu_font calls create_font at most once
// unless it returns -2 itself.
int g_font = -2;  // -2 not tried yet, -1 unavailable

int menu_font() {
  if (g_font == -2) {
    // "ＭＳ ゴシック"
    static const std::string face = "\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e";
    g_font = create_font(face, kFontPoints, false);
  }
  return g_font;
}

// Character codes of a Shift-JIS text (lead * 256 + trail for two-byte characters).
std::vector<int> codes_of(const std::string& s) {
  std::vector<int> out;
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned c = static_cast<unsigned char>(s[i]);
    // Bytes 0x81..0x9F and 0xE0..0xFC start a two-byte character; a lead byte at the very end of
    // the string is emitted on its own as a one-byte code.
    bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
    if (lead && i + 1 < s.size()) {
      out.push_back(static_cast<int>(c * 256 + static_cast<unsigned char>(s[i + 1])));
      ++i;
    } else {
      out.push_back(static_cast<int>(c));
    }
  }
  return out;
}

bool has_children(const std::string& text) {
  for (const MenuEntry& e : state().menu)
    if (e.parent == text) return true;
  return false;
}

void fill(uint32_t* px, int w, int h, const Rect& r, uint32_t colour) {
  // Clips the rectangle to the w x h buffer, so a rectangle partly or wholly outside, or with zero
  // or negative size, writes only the pixels inside or none.
  int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
  int x1 = std::min(r.x + r.w, w), y1 = std::min(r.y + r.h, h);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) px[static_cast<size_t>(y) * w + x] = colour;
}

void frame(uint32_t* px, int w, int h, const Rect& r, uint32_t colour) {
  // Top, bottom, left and right one-pixel edges, each clipped by fill.
  fill(px, w, h, Rect{r.x, r.y, r.w, 1}, colour);
  fill(px, w, h, Rect{r.x, r.y + r.h - 1, r.w, 1}, colour);
  fill(px, w, h, Rect{r.x, r.y, 1, r.h}, colour);
  fill(px, w, h, Rect{r.x + r.w - 1, r.y, 1, r.h}, colour);
}

void draw_text(uint32_t* px, int w, int h, int x, const Rect& box, const std::string& text,
               uint32_t rgb) {
  int font = menu_font();
  if (font < 0) return;
  int em = font_points_to_pixels(kFontPoints);
  // Centres an em-high line in the box, then moves down by the ascent. Example: box.y 0, box.h 20,
  // em 12 gives baseline 4 + ascent.
  int baseline = box.y + (box.h - em) / 2 + get_font_ascent(font);
  std::vector<uint8_t> buf;
  for (int code : codes_of(text)) {
    GlyphBoxMetrics m;
    // The first call with no buffer only asks for the byte size; the second fills the buffer and
    // the metrics.
    int size = get_glyph_gray8(font, code, &m, nullptr, 0);
    if (size > 0) {
      buf.assign(static_cast<size_t>(size), 0);
      get_glyph_gray8(font, code, &m, buf.data(), size);
      // Glyph rows are padded to a multiple of four bytes, e.g. a black box 10 wide has a pitch of
      // 12.
      int pitch = (m.black_box_x + 3) & ~3;
      for (int gy = 0; gy < m.black_box_y; ++gy) {
        int y = baseline - m.origin_y + gy;
        // Rows outside the buffer or outside the item's box are skipped, so text never spills past
        // its row.
        if (y < 0 || y >= h || y < box.y || y >= box.y + box.h) continue;
        for (int gx = 0; gx < m.black_box_x; ++gx) {
          int xx = x + m.origin_x + gx;
          if (xx < 0 || xx >= w) continue;
          int v = buf[static_cast<size_t>(gy) * pitch + gx];
          if (v <= 0) continue;
          // Gray levels are scaled by 4 and clamped to opaque at 64, e.g. 32 gives alpha 128 and
          // 64 gives 255.
          int a = v >= 64 ? 255 : v * 4;
          uint32_t& d = px[static_cast<size_t>(y) * w + xx];
          uint32_t out = 0xFF000000;
          for (int sh = 0; sh < 24; sh += 8) {
            int dc = (d >> sh) & 0xFF, sc = (rgb >> sh) & 0xFF;
            // Blends each of the three colour channels with rounding, and the result is always
            // opaque, so the alpha byte of rgb is ignored.
            out |= static_cast<uint32_t>((sc * a + dc * (255 - a) + 127) / 255) << sh;
          }
          d = out;
        }
      }
    }
    int adv = (size >= 0) ? m.advance_x : 0;
    // Without an advance, characters above 0xFF take a full em and the rest half an em, e.g. 12
    // and 6 pixels.
    if (adv <= 0) adv = code > 0xFF ? em : em / 2;
    x += adv;
  }
}

}  // namespace

// Uses the same advance rule as draw_text, so the boxes from menu_layout match the drawn text even
// when no font is available.
int menu_text_width(const std::string& sjis) {
  int font = menu_font();
  int em = font_points_to_pixels(kFontPoints);
  int width = 0;
  for (int code : codes_of(sjis)) {
    int adv = font >= 0 ? get_glyph_advance(font, code) : 0;
    if (adv <= 0) adv = code > 0xFF ? em : em / 2;
    width += adv;
  }
  return width;
}

std::vector<MenuBox> menu_layout() {
  std::vector<MenuBox> boxes;
  const KitState& s = state();
  int strip = strip_height();
  if (strip == 0) return boxes;
  // Top-level entries sit left to right from kStripLeft, each as wide as its text plus two
  // paddings, e.g. 24-pixel text gives a 40-pixel box.
  int x = kStripLeft;
  Rect open_box;
  for (size_t i = 0; i < s.menu.size(); ++i) {
    if (!s.menu[i].parent.empty()) continue;
    int w = menu_text_width(s.menu[i].text) + 2 * kItemPadding;
    Rect r{x, 0, w, strip};
    boxes.push_back(MenuBox{static_cast<int>(i), r});
    if (static_cast<int>(i) == s.open_dropdown) open_box = r;
    x += w;
  }
  if (s.open_dropdown >= 0 && s.open_dropdown < static_cast<int>(s.menu.size())) {
    const std::string& parent = s.menu[s.open_dropdown].text;
    int w = open_box.w;
    for (const MenuEntry& e : s.menu)
      if (e.parent == parent) w = std::max(w, menu_text_width(e.text) + 3 * kItemPadding);
    int y = strip;
    for (size_t i = 0; i < s.menu.size(); ++i) {
      if (s.menu[i].parent != parent) continue;
      // Rows stack downward from the strip's bottom edge in menu order. MenuBox.index is the
      // entry's index in s.menu.
      boxes.push_back(MenuBox{static_cast<int>(i), Rect{open_box.x, y, w, kRowHeight}});
      y += kRowHeight;
    }
  }
  return boxes;
}

int menu_hover_index() {
  const KitState& s = state();
  if (strip_height() == 0) return -1;
  for (const MenuBox& b : menu_layout())
    if (b.rect.contains(s.mouse_wx, s.mouse_wy)) return b.index;
  return -1;
}

// Returns true when the press was taken by the menu, so the caller does not pass it on.
bool menu_press(int wx, int wy) {
  KitState& s = state();
  int strip = strip_height();
  if (strip == 0) {
    s.open_dropdown = -1;
    return false;
  }
  bool was_open = s.open_dropdown >= 0;
  for (const MenuBox& b : menu_layout()) {
    if (!b.rect.contains(wx, wy)) continue;
    MenuEntry& e = s.menu[b.index];
    if (!e.parent.empty()) {
      // A drop-down row.
      if (e.enabled) {
        e.selected = true;
        s.open_dropdown = -1;
      }
      return true;
    }
    if (has_children(e.text)) {
      // Pressing the parent whose drop-down is open, or a disabled parent, closes it; otherwise
      // its drop-down opens.
      s.open_dropdown = (s.open_dropdown == b.index || !e.enabled) ? -1 : b.index;
    } else {
      s.open_dropdown = -1;
      if (e.enabled) e.selected = true;
    }
    return true;
  }
  if (was_open) {
    // A press outside an open drop-down only closes it.
    s.open_dropdown = -1;
    return true;
  }
  // A press on an empty part of the strip is taken but changes nothing.
  return wy >= 0 && wy < strip;
}

void render_menu(uint32_t* px, int w, int h) {
  const KitState& s = state();
  int strip = strip_height();
  if (strip == 0 || w <= 0 || h <= 0) return;
  fill(px, w, h, Rect{0, 0, w, strip}, kStripColour);
  fill(px, w, h, Rect{0, strip - 1, w, 1}, 0xFFD8D8D8);
  std::vector<MenuBox> boxes = menu_layout();
  // The drop-down's background first.
  Rect drop;
  bool any_row = false;
  // Rows are consecutive, so one rectangle from the first row's top to the last row's bottom
  // covers them all.
  for (const MenuBox& b : boxes) {
    if (s.menu[b.index].parent.empty()) continue;
    if (!any_row) drop = b.rect;
    drop.h = b.rect.y + b.rect.h - drop.y;
    any_row = true;
  }
  if (any_row) {
    fill(px, w, h, drop, kDropColour);
    frame(px, w, h, drop, kBorderColour);
  }
  for (const MenuBox& b : boxes) {
    const MenuEntry& e = s.menu[b.index];
    // The open parent and the enabled item under the pointer are lit.
    bool open = e.parent.empty() && b.index == s.open_dropdown;
    bool hover = e.enabled && b.index == menu_hover_index();
    if (open || hover) fill(px, w, h, b.rect, kOpenColour);
    // Drop-down texts are indented half a padding further than strip texts: 12 pixels instead of
    // 8.
    int x = b.rect.x + (e.parent.empty() ? kItemPadding : kItemPadding + kItemPadding / 2);
    draw_text(px, w, h, x, b.rect, e.text, e.enabled ? kTextColour : kGreyColour);
  }
}

}  // namespace host
