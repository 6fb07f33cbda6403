#pragma once
// Fonts of the platform layer: faces found through fontconfig and rendered by FreeType at a
// fixed 96 dpi. Text and face names are Shift-JIS (CP932) bytes; character codes are
// lead * 256 + trail for two-byte characters and the byte itself otherwise.
//
// Glyph bitmaps come in the engine's 65-level grey format: one byte per pixel with values
// 0..64, rows top-down, each row padded to a multiple of 4 bytes, with the black box size and
// the glyph origin (left of the box from the pen, top of the box above the baseline).
#include <cstdint>
#include <string>
#include <vector>

// The screen resolution the layer reports to the engine.
constexpr int FontScreenDpi = 96;

// Glyph box metrics of one character.
struct GlyphBoxMetrics {
  int black_box_x = 0;  // box width in pixels
  int black_box_y = 0;  // box height in pixels
  int origin_x = 0;     // left edge of the box relative to the pen position
  int origin_y = 0;     // top edge of the box above the baseline
  int advance_x = 0;    // pen advance in pixels
};

// Font sizes are points, as the engine's canvas uses them: the em height in pixels is
// size * 96 / 72, rounded to nearest.
int font_points_to_pixels(int points);

// Opens a face by its (Shift-JIS) family name at a size in points. Names that are not
// installed fall back to an installed Japanese face of the same kind (mincho names to a serif
// face, every other name to a sans-serif face). Returns a font handle, -1 on failure.
int create_font(const std::string& face_sjis, int size_points, bool bold);
// Closes a font; unknown and -1 handles are ignored. Handles are never reused.
void delete_font(int font);
// Text ascent in pixels (the face's Windows ascent scaled to the em, rounded up).
int get_font_ascent(int font);
// The glyph of a code in the 65-level grey format. With buffer null, returns the number of
// bytes the bitmap needs (0 for a character without a visible box) and fills the metrics;
// with a buffer, writes the bitmap (when buffer_size is large enough) and returns the same
// size. Returns -1 for an unknown font or a code that has no character.
int get_glyph_gray8(int font, int code, GlyphBoxMetrics* metrics, uint8_t* buffer,
                    int buffer_size);
// Pen advance of a code in pixels (0 for unknown codes).
int get_glyph_advance(int font, int code);
// 1 when the font's face is proportional: its characters do not share one width (or one for
// single-byte and one for double-byte characters, as Japanese monospaced faces have). 0 for a
// monospaced face and an unknown font.
int font_is_proportional(int font);

// The Unicode code point of a CP932 code (0 when the code has no character).
uint32_t font_code_to_unicode(int code);

// Installed faces with a Japanese family name, as CP932 names (localised Japanese names where
// the face has them), in a stable byte order, without duplicates. Names that do not convert
// to CP932 are left out.
std::vector<std::string> get_font_name_list();
// The file fontconfig picks for a face name (UTF-8 path; empty when none).
std::string get_font_file(const std::string& face_sjis, bool bold);

// A replaceable glyph source, for tests that need known glyph boxes without a font file.
// When set, create_font, get_font_ascent, get_glyph_gray8, get_glyph_advance and
// font_is_proportional go to it.
struct FontBackend {
  int (*create)(const std::string& face_sjis, int size_points, bool bold);
  void (*destroy)(int font);
  int (*ascent)(int font);
  int (*glyph_gray8)(int font, int code, GlyphBoxMetrics* metrics, uint8_t* buffer,
                     int buffer_size);
  int (*advance)(int font, int code);
  int (*proportional)(int font) = nullptr;  // null: every face is monospaced
};
// Installs a backend (null restores FreeType).
void set_font_backend(const FontBackend* backend);
// Program start for the text canvas, the default font's size and the backend (FreeType). The
// faces loaded so far stay cached.
void reset_font_state();

// The shared 256 x 256 glyph canvas: 32-bit B, G, R, A pixels, rows top-down. Text is drawn
// with the canvas font in the canvas colour over whatever the canvas holds, its top-left at
// the given point (baseline at y + ascent); grey anti-aliasing.
constexpr int GlyphCanvasSize = 256;
// Selects the canvas face, size (points) and weight.
void canvas_set_font(const std::string& face_sjis, int size_points, bool bold);
// Changes only the canvas font size (face and weight stay).
void canvas_set_font_size(int size_points);
// The face name and size of the canvas font.
const std::string& canvas_font_name();
int canvas_font_size();
// The font handle the canvas uses (-1 when none could be opened).
int canvas_font();
// Text colour and brush colour (0xRRGGBB).
void canvas_set_colour(uint32_t rgb);
void canvas_set_brush(uint32_t rgb);
// Fills [x0, x1) x [y0, y1) with the brush colour (clipped to the canvas).
void canvas_fill_rect(int x0, int y0, int x1, int y1);
// Draws Shift-JIS text with its top-left at (x, y).
void canvas_text_out(int x, int y, const std::string& text_sjis);
// Copies a B, G, R, A picture of w x h pixels to (x, y) (clipped).
void canvas_draw_bitmap(int x, int y, const uint32_t* pixels, int w, int h);
// Row y of the canvas: 256 pixels of 4 bytes (B, G, R, A); null outside the canvas.
const uint8_t* canvas_scanline(int y);

// The default font of the kit: "ＭＳ ゴシック" at a pixel size (24 at start).
void set_default_font_size(int pixels);
int get_default_font_size();
// Width in pixels of Shift-JIS text in the default font.
int get_text_width(const std::string& text_sjis);
// Draws Shift-JIS text in the default font into a B, G, R, A pixel buffer (w x h, pitch in
// pixels) with its top-left at (x, y), blending the colour (0xRRGGBB) by coverage; clipped.
void draw_default_font_text(uint32_t* pixels, int w, int h, int pitch, int x, int y,
                            const std::string& text_sjis, uint32_t rgb);
