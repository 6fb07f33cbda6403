// UI text renderers (see text_renderers.h).
#include "graphics/text_renderers.h"

#include <algorithm>
#include <array>

#include "graphics/background.h"
#include "graphics/glyph_atlas.h"
#include "graphics/message_layout.h"
#include "graphics/soft_image_ops.h"
#include "platform/font.h"
#include "platform/sjis.h"
#include "script/script_vars.h"

std::vector<uint8_t> SmallGlyphCache;

namespace {

std::string code_text(int code) {
  std::string s;
  if (code > 0xFF) s.push_back(static_cast<char>(code >> 8));
  s.push_back(static_cast<char>(code & 0xFF));
  return s;
}

int image_width(int image) {
  int w = 0, h = 0;
  SoftImagePixels32(image, &w, &h);
  return w;
}

// Writes nonzero coverage v as v in all four bytes AND colour; zero leaves the pixel.
void write_coverage(int image, int x, int y, const uint8_t* cov, int w, int h, int pitch, int step,
                    uint32_t colour) {
  int iw, ih;
  uint32_t* px = SoftImagePixels32(image, &iw, &ih);
  if (!px) return;
  for (int j = 0; j < h; ++j) {
    int py = y + j;
    if (py < 0 || py >= ih) continue;
    for (int i = 0; i < w; ++i) {
      int pxx = x + i;
      if (pxx < 0 || pxx >= iw) continue;
      uint32_t v = cov[static_cast<size_t>(j) * pitch + static_cast<size_t>(i) * step];
      if (v) px[static_cast<size_t>(py) * iw + pxx] = (v * 0x01010101u) & colour;
    }
  }
}

// Rows of the small glyph cache not rendered yet, by lead byte (0 for the single-byte codes).
std::array<uint8_t, 256> g_pending_rows{};

// Renders the row of code when it is still pending. The row sets the canvas font itself, so the
// cells are the same whatever the canvas was used for last.
void render_pending_row(int code) {
  const int row = code > 0xFF ? (code >> 8) & 0xFF : 0;
  if (!g_pending_rows[static_cast<size_t>(row)]) return;
  g_pending_rows[static_cast<size_t>(row)] = 0;
  canvas_set_font(GothicFaceName(), DpiScaledFontSize(12), false);
  canvas_set_colour(0xFFFFFF);
  canvas_set_brush(0);
  if (row == 0) {
    for (int c = 0x20; c <= 0x7E; ++c) RenderGlyphToCache(c);
    for (int c = 0xA1; c <= 0xDF; ++c) RenderGlyphToCache(c);
    return;
  }
  for (int trail = 0x40; trail <= 0xFC; ++trail)
    if (trail != 0x7F) RenderGlyphToCache(row * 256 + trail);
}

}  // namespace

void DrawColorTextToSoftImage(const std::string& text, int x, int y, int pitch, int image, uint32_t colour) {
  int width = image_width(image);
  if (width <= 0) return;
  int column = 0;
  for (size_t i = 0; i < text.size();) {
    size_t len = sjis_char_len(text, i);
    DrawAtlasGlyphTo(sjis_char_code(text, i), colour, x + column * pitch / 2, image, y);
    column += static_cast<int>(len);
    i += len;
    if (x + (column + 1) * pitch / 2 >= width) break;
  }
}

void DrawTextToSoftImage(const std::string& text, int x, int y, int pitch, int image) {
  DrawColorTextToSoftImage(text, x, y, pitch, image, static_cast<uint32_t>(SysVar[30]));
}

void DrawCenteredTextToSoftImage(const std::string& text, int y, int pitch, uint32_t colour, int image) {
  int width = image_width(image);
  int w = VisibleTextLength(text) * pitch / 2;
  if (width <= 0 || w > width) return;
  int x0 = (width - w) / 2;
  int column = 0;
  bool span = false;
  for (size_t i = 0; i < text.size();) {
    size_t len = sjis_char_len(text, i);
    char c = text[i];
    if (len == 1 && c == '[') {
      span = true;
      if (i + 1 < text.size() && text[i + 1] == 'C') {
        // The colour digits are the three bytes from the third byte after "[" ("[C F00]"),
        // when the tag holds them.
        size_t end = sjis_find(text, ']', i + 1);
        if (end != std::string::npos && end >= i + 6) colour = ParseHexColor3(text.substr(i + 3, 3));
      }
      i += 1;
      continue;
    }
    if (len == 1 && c == ']') {
      span = false;
      i += 1;
      continue;
    }
    if (span) {
      i += len;
      continue;
    }
    DrawAtlasGlyphTo(sjis_char_code(text, i), colour, x0 + column * pitch / 2, image, y);
    column += static_cast<int>(len);
    i += len;
    if (x0 + (column + 2) * pitch / 2 >= width) break;
  }
}

void DrawLargeTextToSoftImage(const std::string& text, int x, int y, int pitch, int size, uint32_t colour,
                              int image) {
  int width = image_width(image);
  if (width <= 0) return;
  colour |= 0xFF000000u;
  int column = 0;
  for (size_t i = 0; i < text.size();) {
    size_t len = sjis_char_len(text, i);
    int code = sjis_char_code(text, i);
    if (code != 0x8140) DrawLargeGlyphTo(code, colour, x + column * pitch / 2, size * 4 / 5, image, y);
    column += static_cast<int>(len);
    i += len;
    if (x + (column + 1) * pitch / 2 >= width) break;
  }
}

void DrawSmallTextToSoftImage(const std::string& text, int x, int y, int max_width, uint32_t colour, int image) {
  int limit = max_width / 8 - 2;
  for (size_t i = 0; i < text.size() && static_cast<int>(i) < limit;) {
    size_t len = sjis_char_len(text, i);
    DrawGlyph(sjis_char_code(text, i), colour, x + static_cast<int>(i) * 8, y, image);
    i += len;
  }
}

void DrawSizedTextToSoftImage(const std::string& text, int x, int y, uint32_t colour, int image, int size) {
  int column = 0;
  for (size_t i = 0; i < text.size();) {
    size_t len = sjis_char_len(text, i);
    DrawCharSized(sjis_char_code(text, i), colour, x + column * size * 2 / 3, size, image, y);
    column += static_cast<int>(len);
    i += len;
  }
}

void DrawGlyph(int code, uint32_t colour, int x, int y, int image) {
  int cell = GlyphCellIndex(code);
  if (code < 32 || cell < 0 || SmallGlyphCache.size() < static_cast<size_t>(GlyphCellCount) * 256) return;
  render_pending_row(code);
  write_coverage(image, x, y, SmallGlyphCache.data() + static_cast<size_t>(cell) * 256, SmallGlyphSide,
                 SmallGlyphSide, SmallGlyphSide, 1, colour);
}

void RenderGlyphToCache(int code) {
  int cell = GlyphCellIndex(code);
  if (cell < 0 || SmallGlyphCache.size() < static_cast<size_t>(GlyphCellCount) * 256) return;
  canvas_fill_rect(0, 0, SmallGlyphSide, SmallGlyphSide);
  canvas_text_out(0, 0, code_text(code));
  uint8_t* out = SmallGlyphCache.data() + static_cast<size_t>(cell) * 256;
  for (int y = 0; y < SmallGlyphSide; ++y) {
    const uint8_t* row = canvas_scanline(y);
    for (int x = 0; x < SmallGlyphSide; ++x) out[y * SmallGlyphSide + x] = row[x * 4];
  }
}

void BuildSmallGlyphCache() {
  // Rendering all 9264 cells takes most of a start-up, and a game shows few of them: each row
  // (the single-byte codes, or the codes of one lead byte) is rendered when one of its glyphs is
  // first drawn.
  SmallGlyphCache.assign(static_cast<size_t>(GlyphCellCount) * 256, 0);
  g_pending_rows.fill(1);
}

void ResetSmallGlyphCache() {
  SmallGlyphCache.clear();
  g_pending_rows.fill(0);
}

void DrawCharSized(int code, uint32_t colour, int x, int size, int image, int y) {
  if (code < 32 || size <= 0) return;
  // The message face at the message size; the size argument sets only the box.
  canvas_set_font(FontName, DpiScaledFontSize(FontMetrics.size), FontSettings.bold != 0);
  canvas_set_colour(0xFFFFFF);
  canvas_set_brush(0);
  int bw = std::min(size + 12, GlyphCanvasSize), bh = std::min(size + 20, GlyphCanvasSize);
  canvas_fill_rect(0, 0, bw, bh);
  canvas_text_out(0, 0, code_text(code));
  write_coverage(image, x, y, canvas_scanline(0), bw, bh, GlyphCanvasSize * 4, 4, colour);
}

void ResetTextRenderers() { std::vector<uint8_t>().swap(SmallGlyphCache); }
