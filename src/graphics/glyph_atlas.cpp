// The glyph atlas and its cache file (see glyph_atlas.h).
#include "graphics/glyph_atlas.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/engine_config.h"
#include "graphics/message_layout.h"
#include "graphics/soft_image_ops.h"
#include "platform/font.h"
#include "platform/files.h"
#include "platform/font_heart.h"
#include "platform/graph.h"
#include "platform/settings_store.h"
#include "platform/sjis.h"
#include "platform/soft_image.h"

FontMetricsRecord FontMetrics;
std::string FontName;
FontSettingsRecord FontSettings;
int32_t FontPrimitive = 0;
// Holds GlyphCellCount cells of bytes_per_cell bytes each: the grey plane (cell_width x
// cell_height) and then the edge plane of the same size. It stays empty until a file load or a
// rebuild fills it, so every reader checks its size against the full count before indexing.
std::vector<uint8_t> FontAtlas;
std::string FontAtlasFilePath = "_FONTSET.VRO";
int HiraganaImages[HiraganaCount];
int HiraganaGraphs[HiraganaCount];
std::vector<std::string> FontNameList;
int ScreenDpi = FontScreenDpi;

std::string GaijiChars;
// Twelve groups of eight plus four single entries give all kMaxGaiji (100) slots the value -1, so
// no picture character has an image until the system definition fills one in.
int GaijiImages[kMaxGaiji] = {
#define VARO_NONE8 -1, -1, -1, -1, -1, -1, -1, -1
    VARO_NONE8, VARO_NONE8, VARO_NONE8, VARO_NONE8, VARO_NONE8, VARO_NONE8,
    VARO_NONE8, VARO_NONE8, VARO_NONE8, VARO_NONE8, VARO_NONE8, VARO_NONE8, -1, -1, -1, -1};
#undef VARO_NONE8

// An index outside 0..kMaxGaiji-1 yields -1, the same as a missing picture, so callers need only
// one check.
int GetGaijiImage(int n) { return n >= 0 && n < kMaxGaiji ? GaijiImages[n] : -1; }

namespace {

// Work planes: the outline bitmap, the blur scratch plane and the on-the-fly glyph planes.
std::vector<uint8_t> g_outline;
// Scratch plane for the blur passes in RasterizeGlyph, one plane of the current target's size,
// cleared on each call.
std::vector<uint8_t> g_scratch;
// Two planes of the last on-the-fly glyph, grey then edge, each g_large_w x g_large_h. They are
// kept after RasterizeGlyph so LargeGlyphPlane, CopyLargeGlyphToPixels and DrawLargeGlyphTo can
// read them.
std::vector<uint8_t> g_large;
int g_large_w = 0, g_large_h = 0;

// Shift-JIS lead byte ranges; the same test is used for font names and for the picture-character
// text.
bool is_lead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// A two-byte code becomes its lead and trail bytes: 0x829F gives 0x82, 0x9F. A code up to 0xFF
// stays a single byte.
std::string code_text(int code) {
  std::string s;
  if (code > 0xFF) s.push_back(static_cast<char>(code >> 8));
  s.push_back(static_cast<char>(code & 0xFF));
  return s;
}

std::string from_bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

// Position of a two-byte character inside Shift-JIS text, counted in characters; -1 if absent.
int gaiji_position(int code) {
  const std::string& s = GaijiChars;
  int n = 0;
  // n counts characters while i advances one or two bytes. A lead byte in the last position has no
  // trail, so it is counted as a one-byte character.
  for (size_t i = 0; i < s.size(); ++n) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    if (is_lead(b) && i + 1 < s.size()) {
      if (b * 256 + static_cast<unsigned char>(s[i + 1]) == code) return n;
      i += 2;
    } else {
      i += 1;
    }
  }
  return -1;
}

// A glyph of a proportional face keeps the fixed pitch of the text: one half-width column of
// half the em per byte of its code. A glyph wider than those columns is scaled down to their
// width (area average over the 0..64 levels); one that fits but would stand out of them is
// centred in them. Glyphs that fit stay where the face puts them. g_outline holds the box of
// *bw x bh with rows of *pitch bytes; *xoff is the box's left edge from the pen.
void fit_glyph_to_columns(int slot, int* bw, int bh, int* pitch, int* xoff) {
  // A non-positive slot or an empty box leaves the glyph and all outputs untouched.
  if (slot <= 0 || *bw <= 0 || bh <= 0) return;
  if (*bw <= slot) {
    // Example: slot 12, bw 10, xoff -1 gives xoff = (12 - 10) / 2 = 1. A glyph already inside the
    // columns keeps its own offset.
    if (*xoff < 0 || *xoff + *bw > slot) *xoff = (slot - *bw) / 2;
    return;
  }
  const int w = *bw;
  // The scaled box has rows of exactly slot bytes; after the swap below, g_outline and pitch
  // describe this new box.
  std::vector<uint8_t> out(static_cast<size_t>(slot) * bh, 0);
  for (int y = 0; y < bh; ++y) {
    const uint8_t* src = g_outline.data() + static_cast<size_t>(y) * *pitch;
    uint8_t* dst = out.data() + static_cast<size_t>(y) * slot;
    // Source column j covers [j * slot, (j + 1) * slot), output column k [k * w, (k + 1) * w).
    for (int k = 0; k < slot; ++k) {
      // Both axes are scaled to slot * w units so the overlaps are whole numbers. Example w 15,
      // slot 10: output column 0 spans [0, 15) and takes source column 0 with weight 10 and column
      // 1 with weight 5.
      const int lo = k * w, hi = lo + w;
      int sum = 0;
      for (int j = lo / slot; j < w && j * slot < hi; ++j) {
        const int overlap = std::min((j + 1) * slot, hi) - std::max(j * slot, lo);
        if (overlap > 0) sum += src[j] * overlap;
      }
      // The overlaps of one output column add up to w, so dividing by w with half-up rounding
      // keeps levels inside the input's 0..64 range.
      dst[k] = static_cast<uint8_t>((sum + w / 2) / w);
    }
  }
  g_outline.swap(out);
  *bw = slot;
  *pitch = slot;
  *xoff = 0;
}

// Outline coverage runs 0..64. Levels 64 and up become 255, 32 becomes 128, and zero or negative
// becomes 0.
uint8_t level_to_byte(int v) {
  if (v <= 0) return 0;
  if (v > 63) return 255;
  return static_cast<uint8_t>(v * 4);
}

}  // namespace

// Single bytes 0x20..0xDF take cells 0..191. Each lead byte then gets 189 cells, one for every
// trail 0x40..0xFC, 0x7F included. Example: 0x829F gives 192 + 1 * 189 + 95 = 476.
int GlyphCellIndex(int code) {
  if (code >= 0x20 && code <= 0xDF) return code - 0x20;
  int lead = (code >> 8) & 0xFF, trail = code & 0xFF;
  // Codes wider than two bytes, and trails outside 0x40..0xFC, have no cell. Single-byte codes
  // below 0x20 fail here because their "trail" is below 0x40.
  if (code > 0xFFFF || trail < 0x40 || trail > 0xFC) return -1;
  if (lead >= 0x81 && lead <= 0x9F) return 192 + (lead - 0x81) * 189 + (trail - 0x40);
  // Leads 0xE0..0xEF continue after the 31 rows of 0x81..0x9F, so 0xE040 gives 192 + 31 * 189 =
  // 6051.
  if (lead >= 0xE0 && lead <= 0xEF) return 192 + (lead - 0xE0 + 31) * 189 + (trail - 0x40);
  return -1;
}

const std::string& MinchoFaceName() {
  // Built on the first call and kept for the program's life, so the returned reference stays
  // valid.
  static const std::string s = from_bytes({0x82, 0x6C, 0x82, 0x72, 0x20, 0x96, 0xBE, 0x92, 0xA9});
  return s;
}
const std::string& GothicFaceName() {
  static const std::string s =
      from_bytes({0x82, 0x6C, 0x82, 0x72, 0x20, 0x83, 0x53, 0x83, 0x56, 0x83, 0x62, 0x83, 0x4E});
  return s;
}
const std::string& MeiryoFaceName() {
  static const std::string s = from_bytes({0x83, 0x81, 0x83, 0x43, 0x83, 0x8A, 0x83, 0x49});
  return s;
}

void BuildFontNameList() {
  FontNameList.clear();
  for (const std::string& name : get_font_name_list()) {
    if (name.empty() || name[0] == '@') continue;
    // Keep names with a double-byte character before their last byte.
    bool wide = false;
    // Every byte except the last is tested, so a name whose only lead byte is its final byte is
    // left out.
    for (size_t i = 0; i + 1 < name.size();) {
      if (is_lead(static_cast<unsigned char>(name[i]))) {
        wide = true;
        break;
      }
      ++i;
    }
    if (wide) FontNameList.push_back(name);
  }
}

// Example: base size 16 and adj 4 give size 20, a 32 x 42 cell and 2 * 32 * 42 = 2688 bytes per
// cell. The clamp keeps the size within 8..64 whatever base and adj say.
void ComputeFontMetrics() {
  int size = EngineConfig.MessageFontBaseSize + FontSettings.adj;
  size = std::clamp(size, MessageFontSizeMin, MessageFontSizeMax);
  FontMetrics.size = size;
  FontMetrics.cell_width = size + 12;
  FontMetrics.cell_height = size + 22;
  FontMetrics.bytes_per_cell = 2 * FontMetrics.cell_width * FontMetrics.cell_height;
}

void ChooseFontName(const std::string& registry_name) {
  // A stored name always wins over the defaults.
  if (!registry_name.empty()) {
    // The atlas file keeps 120 bytes of the name: a longer name is cut at a whole character.
    char cut[FontAtlasNameSize + 1];
    sjis_copy_bounded(registry_name, cut, sizeof cut);
    FontName = cut;
    return;
  }
  // MessageFontKind 0 picks the first default face and any other value the second. The preferred
  // face replaces it only if it appears in FontNameList, so BuildFontNameList must run first for
  // that to happen.
  FontName = EngineConfig.MessageFontKind == 0 ? MinchoFaceName() : GothicFaceName();
  if (EngineConfig.PreferMeiryo &&
      std::find(FontNameList.begin(), FontNameList.end(), MeiryoFaceName()) != FontNameList.end())
    FontName = MeiryoFaceName();
}

void LoadFontSettings() {
  // adj is read before ComputeFontMetrics runs below, because the metrics depend on it. FONT_NAME
  // is read last, after the metrics.
  FontSettings.adj = std::clamp(settings_read_int(GameRegistryKey(), GameRegistrySection(), "FONT_ADJ", 0), FontAdjMin, FontAdjMax);
  FontSettings.y_adj = std::clamp(settings_read_int(GameRegistryKey(), GameRegistrySection(), "FONT_Y_ADJ", 0), -64, 64);
  FontSettings.bold = settings_read_int(GameRegistryKey(), GameRegistrySection(), "FONT_BOLD", 0) != 0;
  FontPrimitive = settings_read_int(GameRegistryKey(), GameRegistrySection(), "FONT_PRIMITIVE", 0) != 0;
  ComputeFontMetrics();
  ChooseFontName(settings_read_string(GameRegistryKey(), GameRegistrySection(), "FONT_NAME", ""));
}

// Example: ScreenDpi 120 and size 20 give 20 * 96 / 120 = 16. A dpi of zero or less returns the
// size unchanged.
int DpiScaledFontSize(int size) { return ScreenDpi > 0 ? size * 96 / ScreenDpi : size; }

// 3 x 3 kernel: diagonals weigh 1/2, the four orthogonal neighbours 1 and the centre 2, for a
// total of 8. The result is scaled by gain / 2048, so gain 512 gives v / 4. A full 255
// neighbourhood gives 510, which is clipped to 255. The outermost rows and columns of t are never
// written.
void BlurEdgePlane(const uint8_t* s, uint8_t* t, int w, int h, int gain) {
  for (int y = 1; y < h - 1; ++y) {
    const uint8_t* up = s + static_cast<size_t>(y - 1) * w;
    const uint8_t* mid = s + static_cast<size_t>(y) * w;
    const uint8_t* dn = s + static_cast<size_t>(y + 1) * w;
    uint8_t* out = t + static_cast<size_t>(y) * w;
    for (int x = 1; x < w - 1; ++x) {
      int v = (up[x - 1] >> 1) + (up[x + 1] >> 1) + (dn[x - 1] >> 1) + (dn[x + 1] >> 1) + up[x] +
              dn[x] + mid[x - 1] + mid[x + 1] + 2 * mid[x];
      int r = (v * gain) >> 11;
      out[x] = static_cast<uint8_t>(r > 255 ? 255 : r);
    }
  }
}

void RasterizeGlyph(int code, int size) {
  const int cw = FontMetrics.cell_width, ch = FontMetrics.cell_height;
  uint8_t* target = nullptr;
  int tw = 0, th = 0;
  // The on-the-fly box is (size + 12) x (size + 20), two rows shorter than an atlas cell. It is
  // reallocated for each glyph.
  if (size > 0) {
    size = std::min(size, LargeGlyphSizeMax);
    tw = size + 12;
    th = size + 20;
    g_large.assign(static_cast<size_t>(tw) * th * 2, 0);
    g_large_w = tw;
    g_large_h = th;
    target = g_large.data();
  } else {
    int cell = GlyphCellIndex(code);
    // An atlas cell is written only when the code has a cell and the atlas is full-sized;
    // otherwise the call changes nothing.
    if (cell < 0 || FontAtlas.size() < static_cast<size_t>(GlyphCellCount) * FontMetrics.bytes_per_cell)
      return;
    tw = cw;
    th = ch;
    target = FontAtlas.data() + static_cast<size_t>(cell) * FontMetrics.bytes_per_cell;
  }
  // The edge plane directly follows the grey plane of the same target.
  uint8_t* edge = target + static_cast<size_t>(tw) * th;
  // The target and the scratch plane start clear, also when nothing is rendered.
  std::fill(target, target + static_cast<size_t>(tw) * th * 2, 0);
  g_scratch.assign(static_cast<size_t>(tw) * th, 0);

  // The face of every glyph is the message face; on-the-fly glyphs change only the size.
  int points = DpiScaledFontSize(size > 0 ? size : FontMetrics.size);
  canvas_set_font(FontName, points > 0 ? points : 1, FontSettings.bold != 0);
  // Only the face named by MeiryoFaceName is raised. The lift uses the message size in both cases:
  // size 24 gives 3 pixels on the fly and 8 in the atlas.
  int lift = FontName == MeiryoFaceName() ? (size > 0 ? FontMetrics.size / 8 : FontMetrics.size / 3) : 0;

  // The coverage box: bytes 0..64 (outline) or blue bytes (canvas), rows of `pitch` bytes.
  int bw = 0, bh = 0, pitch = 0, xoff = 0, yoff = 0;
  bool primitive_rows = false;
  const int heart_code = 0x819F;
  // Only two-byte codes are looked up among the picture characters.
  int gaiji = code > 0xFF ? gaiji_position(code) : -1;
  int gaiji_image = gaiji >= 0 ? GetGaijiImage(gaiji) : -1;
  int gw = 0, gh = 0;
  const uint32_t* gaiji_px = gaiji_image >= 0 ? SoftImagePixels32(gaiji_image, &gw, &gh) : nullptr;

  // A picture character is scaled nearest-neighbour into a box 8 pixels narrower and 10 shorter
  // than the cell. The low byte of each pixel is taken as its level.
  if (gaiji_px && gw > 0 && gh > 0) {
    bw = std::max(cw - 8, 0);
    bh = std::max(ch - 10, 0);
    pitch = bw;
    g_outline.assign(static_cast<size_t>(bw) * bh, 0);
    for (int i = 0; i < bh; ++i)
      for (int j = 0; j < bw; ++j) {
        int sx = j * gw / bw, sy = i * gh / bh;
        g_outline[static_cast<size_t>(i) * bw + j] = gaiji_px[static_cast<size_t>(sy) * gw + sx] & 0xFF;
      }
    xoff = 0;
    yoff = 4;
  } else if (FontPrimitive) {
    // White text is drawn on a canvas filled with brush 0. Byte 0 of each 4-byte canvas pixel is
    // then read as coverage. These rows are later placed at x = j, y = i + 4, ignoring xoff and
    // yoff.
    canvas_set_brush(0);
    canvas_set_colour(0xFFFFFF);
    canvas_fill_rect(0, 0, GlyphCanvasSize, GlyphCanvasSize);
    canvas_text_out(0, 0, code_text(code));
    bw = std::min(cw, GlyphCanvasSize);
    bh = std::min(ch, GlyphCanvasSize);
    pitch = bw;
    g_outline.assign(static_cast<size_t>(bw) * bh, 0);
    for (int i = 0; i < bh; ++i) {
      const uint8_t* row = canvas_scanline(i);
      for (int j = 0; j < bw; ++j) g_outline[static_cast<size_t>(i) * bw + j] = row[j * 4];
    }
    primitive_rows = true;
  } else {
    int font = canvas_font();
    GlyphBoxMetrics m;
    // The first call, with no buffer, returns the size the bitmap needs. A blank or oversized
    // glyph returns here with the target already cleared, so its cell stays empty.
    int need = get_glyph_gray8(font, code, &m, nullptr, 0);
    if (need <= 0 || need > 65536) return;  // blank, no character, or oversized
    g_outline.assign(static_cast<size_t>(need), 0);
    if (get_glyph_gray8(font, code, &m, g_outline.data(), need) != need) return;
    bw = m.black_box_x;
    bh = m.black_box_y;
    // Rows of the gray8 bitmap are padded to 4 bytes: a box 13 wide has a pitch of 16.
    pitch = (bw + 3) & ~3;
    xoff = m.origin_x;
    // Places the box's top from the font ascent minus the glyph's origin, plus a 6-pixel margin,
    // less the player's vertical offset.
    yoff = get_font_ascent(font) - m.origin_y + 6 - FontSettings.y_adj;
    if (font_is_proportional(font) && !(EngineConfig.HeartGlyph && code == heart_code)) {
      const int columns = code > 0xFF ? 2 : 1;
      // The column width is half the em in pixels per column. With a 24-pixel em, a two-byte code
      // gets 24 pixels and a one-byte code gets 12.
      fit_glyph_to_columns(columns * font_points_to_pixels(points > 0 ? points : 1) / 2, &bw, bh, &pitch, &xoff);
    }
  }
  // Picture characters keep their fixed yoff of 4; every other glyph is raised by the lift.
  if (!gaiji_px) yoff -= lift;

  // The heart bitmap replaces the font's glyph, reusing the box and pitch of the branch above.
  // Sample positions are in tenths of a canvas pixel, spanning pixels 0..63. Each sample is
  // blended from three neighbours with weights (20 - fx - fy), fx and fy over 20.
  if (EngineConfig.HeartGlyph && code == heart_code && bw > 0 && bh > 0 && !gaiji_px) {
    canvas_set_brush(0);
    canvas_fill_rect(0, 0, GlyphCanvasSize, GlyphCanvasSize);
    canvas_draw_bitmap(0, 0, heart_bitmap_pixels(), HeartBitmapSize, HeartBitmapSize);
    auto P = [](int x, int y) -> int {
      const uint8_t* row = canvas_scanline(y);
      return row && x >= 0 && x < GlyphCanvasSize ? row[x * 4] : 0;
    };
    for (int i = 0; i < bh; ++i)
      for (int j = 0; j < bw; ++j) {
        int sx = j * 640 / bw, sy = i * 640 / bh;
        int fx = sx % 10, fy = sy % 10, x = sx / 10, y = sy / 10;
        int v = (P(x, y) * (20 - fx - fy) + P(x + 1, y) * fx + P(x, y + 1) * fy) / 20;
        g_outline[static_cast<size_t>(i) * pitch + j] = static_cast<uint8_t>(v);
      }
    yoff = 4;
    // The heart is placed through xoff and yoff even in primitive mode, so the fixed row offset no
    // longer applies.
    primitive_rows = false;
    if (FontPrimitive) xoff = 0;
  }
  // A glyph that would start above the target is moved down to row 0 instead of losing its top.
  if (yoff < 0) yoff = 0;
  // On-the-fly glyphs get a 2-pixel left margin, leaving room for the halo.
  if (size > 0 && !primitive_rows) xoff += 2;

  // Copy with the 0..64 -> 0..255 rule, clipped to the target.
  for (int i = 0; i < bh; ++i) {
    int ty = primitive_rows ? i + 4 : i + yoff;
    if (ty < 0 || ty >= th) continue;
    for (int j = 0; j < bw; ++j) {
      int tx = primitive_rows ? j : j + xoff;
      if (tx < 0 || tx >= tw) continue;
      target[static_cast<size_t>(ty) * tw + tx] = level_to_byte(g_outline[static_cast<size_t>(i) * pitch + j]);
    }
  }

  // Four passes alternate between scratch and edge. The fourth writes into the edge plane, so the
  // pass count must stay even. The grey plane is only read, never written.
  BlurEdgePlane(target, g_scratch.data(), tw, th, 512);
  BlurEdgePlane(g_scratch.data(), edge, tw, th, 384);
  BlurEdgePlane(edge, g_scratch.data(), tw, th, 384);
  BlurEdgePlane(g_scratch.data(), edge, tw, th, 384);
}

// Null until the first on-the-fly glyph, and again after ResetGlyphAtlas.
const uint8_t* LargeGlyphPlane() { return g_large.empty() ? nullptr : g_large.data(); }

int LoadFontAtlasFile() {
  int f = file_open_read(FontAtlasFilePath);
  if (f < 0) return 1;
  // Header layout: byte 0 holds the low byte of the cell width and byte 1 the low byte of the cell
  // height. Bytes 2..121 hold the face name, zero-padded.
  uint8_t header[FontAtlasHeaderSize];
  size_t body = static_cast<size_t>(GlyphCellCount) * FontMetrics.bytes_per_cell;
  bool ok = file_read(f, header, sizeof header) == static_cast<int64_t>(sizeof header);
  if (ok) {
    // The extra zero byte ends the name even when all 120 bytes are used. The name compared stops
    // at its first zero byte.
    char name[FontAtlasNameSize + 1] = {};
    std::memcpy(name, header + 2, FontAtlasNameSize);
    ok = header[0] == (FontMetrics.cell_width & 0xFF) && header[1] == (FontMetrics.cell_height & 0xFF) &&
         FontName.substr(0, FontAtlasNameSize) == std::string(name);
  }
  // The file must hold exactly the header and every cell.
  if (ok) ok = file_size(f) == static_cast<int64_t>(FontAtlasHeaderSize + body);
  if (ok) {
    std::vector<uint8_t> cells(body);
    size_t got = 0;
    // Reads in pieces until the body is complete; a zero or negative read stops the loop, and the
    // short count fails the check.
    while (got < body) {
      int64_t n = file_read(f, cells.data() + got, static_cast<int64_t>(body - got));
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    ok = got == body;
    // The swap happens only after a full read, so FontAtlas is never left half-filled.
    if (ok) FontAtlas.swap(cells);
  }
  file_close(f);
  return ok ? 0 : 1;
}

int WriteFontAtlasFile() {
  uint8_t header[FontAtlasHeaderSize] = {};
  header[0] = static_cast<uint8_t>(FontMetrics.cell_width & 0xFF);
  header[1] = static_cast<uint8_t>(FontMetrics.cell_height & 0xFF);
  // The name is cut at 120 bytes and the rest of the header stays zero, matching the comparison in
  // LoadFontAtlasFile.
  std::memcpy(header + 2, FontName.data(), std::min<size_t>(FontName.size(), FontAtlasNameSize));
  int f = file_open_write(FontAtlasFilePath);
  if (f >= 0) {
    bool ok = file_write(f, header, sizeof header) == static_cast<int64_t>(sizeof header) &&
              file_write(f, FontAtlas.data(), static_cast<int64_t>(FontAtlas.size())) ==
                  static_cast<int64_t>(FontAtlas.size());
    // A failed write is discarded and a failed close falls through; both end in the delete below.
    // 0 is returned only after a clean close.
    if (!ok) {
      file_discard(f);
    } else if (file_close(f) == 0) {
      return 0;
    }
  }
  // An atlas that could not be stored must not be mistaken for this one at the next start.
  delete_file(FontAtlasFilePath);
  return 1;
}

FontAtlasRebuildRecord FontAtlasRebuild;

namespace {

// Row 0 holds the single-byte codes, row 1 + k the codes of the k-th lead byte (0x81..0x9F,
// 0xE0..0xEF).
int lead_of_row(int row) { return row <= 31 ? 0x80 + row : 0xE0 + (row - 32); }

void render_atlas_row(int row) {
  if (row == 0) {
    // Codes 0x7F..0xA0 are not rendered here, so any cells they have keep the zeros set by
    // BeginFontAtlasRebuild.
    for (int c = 0x20; c <= 0x7E; ++c) RasterizeGlyph(c, 0);
    for (int c = 0xA1; c <= 0xDF; ++c) RasterizeGlyph(c, 0);
    return;
  }
  const int lead = lead_of_row(row);
  for (int trail = 0x40; trail <= 0xFC; ++trail)
    if (trail != 0x7F) RasterizeGlyph(lead * 256 + trail, 0);
}

}  // namespace

void BeginFontAtlasRebuild() {
  // The atlas size comes from the current metrics, so the settings must be loaded before a rebuild
  // starts.
  FontAtlas.assign(static_cast<size_t>(GlyphCellCount) * FontMetrics.bytes_per_cell, 0);
  FontAtlasRebuild.active = 1;
  FontAtlasRebuild.next_row = 0;
}

int StepFontAtlasRebuild(int rows) {
  FontAtlasRebuildRecord& r = FontAtlasRebuild;
  // Returns 1 when no rebuild is active, so a loop calling Step stops on its own. A request for
  // zero or fewer rows still renders one.
  if (r.active == 0) return 1;
  // Whatever drew text between two slices may have changed the canvas: set it up again.
  canvas_set_brush(0);
  canvas_set_colour(0xFFFFFF);
  canvas_set_font(FontName, std::max(DpiScaledFontSize(FontMetrics.size), 1), FontSettings.bold != 0);
  for (int n = 0; n < std::max(rows, 1) && r.next_row < FontAtlasRebuildRows; ++n) render_atlas_row(r.next_row++);
  if (r.next_row < FontAtlasRebuildRows) return 0;
  r.active = 0;
  // The file is written, or deleted on failure, before the settings are stored.
  WriteFontAtlasFile();
  // The settings are stored with the atlas they made, never before it is whole: a program that
  // ends during a rebuild keeps the old settings beside the old file.
  settings_write_string(GameRegistryKey(), GameRegistrySection(), "FONT_NAME", FontName);
  settings_write_int(GameRegistryKey(), GameRegistrySection(), "FONT_BOLD", FontSettings.bold);
  settings_write_int(GameRegistryKey(), GameRegistrySection(), "FONT_ADJ", FontSettings.adj);
  settings_write_int(GameRegistryKey(), GameRegistrySection(), "FONT_Y_ADJ", FontSettings.y_adj);
  return 1;
}

int FontAtlasRebuildPercent() {
  // Example: 24 of the 48 rows done gives 50.
  return FontAtlasRebuild.active == 0 ? 100 : FontAtlasRebuild.next_row * 100 / FontAtlasRebuildRows;
}

void BuildFontAtlas() {
  BeginFontAtlasRebuild();
  // A single Step over all rows renders everything and returns 1.
  while (StepFontAtlasRebuild(FontAtlasRebuildRows) == 0) {
  }
}

int LoadOrBuildFontAtlas() {
  // The settings must come first: the header check compares the cell size and face name they
  // produce.
  LoadFontSettings();
  if (LoadFontAtlasFile() == 0) return 1;
  BuildFontAtlas();
  return 0;
}

bool CopyAtlasCellToPixels(int code, uint32_t* pixels, int pitch) {
  int cell = GlyphCellIndex(code);
  if (cell < 0 || !pixels ||
      FontAtlas.size() < static_cast<size_t>(GlyphCellCount) * FontMetrics.bytes_per_cell)
    return false;
  int w = FontMetrics.cell_width, h = FontMetrics.cell_height;
  const uint8_t* g = FontAtlas.data() + static_cast<size_t>(cell) * FontMetrics.bytes_per_cell;
  const uint8_t* e = g + static_cast<size_t>(w) * h;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Alpha takes the edge value; blue, green and red each take the grey value. Rows of the
      // output are pitch pixels apart.
      uint32_t v = g[y * w + x], a = e[y * w + x];
      pixels[static_cast<size_t>(y) * pitch + x] = a << 24 | v << 16 | v << 8 | v;
    }
  return true;
}

void CopyLargeGlyphToPixels(int size, uint32_t* pixels, int pitch) {
  if (!pixels || g_large.empty()) return;
  // The size clips the copy to the smaller of the requested box and the plane. A smaller size
  // copies only the top-left part, and rows always step by g_large_w.
  int w = std::min(size + 12, g_large_w), h = std::min(size + 20, g_large_h);
  const uint8_t* g = g_large.data();
  const uint8_t* e = g + static_cast<size_t>(g_large_w) * g_large_h;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t v = g[y * g_large_w + x], a = e[y * g_large_w + x];
      pixels[static_cast<size_t>(y) * pitch + x] = a << 24 | v << 16 | v << 8 | v;
    }
}

uint32_t GlyphPixelValue(int grey, int edge, uint32_t colour) {
  // Colour bytes are the grey value masked by the colour; alpha adds the halo, saturating
  // instead of wrapping next to strokes.
  uint32_t g = static_cast<uint32_t>(grey) & 0xFF;
  // Example: grey 0x80, edge 0x40 and colour 0xFFFF0000 give rgb 0x800000 and alpha 0x80 + 0x40 =
  // 0xC0, so the result is 0xC0800000. With grey 0, only the halo's alpha remains.
  uint32_t rgb = grey ? (g * 0x010101u) & colour & 0xFFFFFFu : 0;
  int alpha = grey ? static_cast<int>(g & (colour >> 24)) : 0;
  alpha = std::min(255, alpha + edge);
  return rgb | static_cast<uint32_t>(alpha) << 24;
}

namespace {
// OR never clears a bit, so whatever the image already holds stays under the glyph. Overlapping
// glyphs combine bitwise rather than blend.
void or_planes_into(const uint8_t* grey, int w, int h, uint32_t colour, int x, int y, int image) {
  int iw = 0, ih = 0;
  uint32_t* px = SoftImagePixels32(image, &iw, &ih);
  if (!px || !grey) return;
  const uint8_t* edge = grey + static_cast<size_t>(w) * h;
  for (int j = 0; j < h; ++j) {
    int py = y + j;
    if (py < 0 || py >= ih) continue;
    for (int i = 0; i < w; ++i) {
      int pxx = x + i;
      if (pxx < 0 || pxx >= iw) continue;
      px[static_cast<size_t>(py) * iw + pxx] |= GlyphPixelValue(grey[j * w + i], edge[j * w + i], colour);
    }
  }
}
}  // namespace

void DrawAtlasGlyphTo(int code, uint32_t colour, int x, int soft_image, int y) {
  // Codes up to 32, the space included, draw nothing.
  if (code <= 32) return;
  int cell = GlyphCellIndex(code);
  if (cell < 0 || FontAtlas.size() < static_cast<size_t>(GlyphCellCount) * FontMetrics.bytes_per_cell)
    return;
  or_planes_into(FontAtlas.data() + static_cast<size_t>(cell) * FontMetrics.bytes_per_cell,
                 FontMetrics.cell_width, FontMetrics.cell_height, colour, x, y, soft_image);
}

void DrawLargeGlyphTo(int code, uint32_t colour, int x, int size, int soft_image, int y) {
  if (code <= 32 || size <= 0) return;
  // A glyph wholly outside the picture draws nothing: it is not rasterised either, so a long
  // text placed far off the picture costs no time.
  int iw = 0, ih = 0;
  if (!SoftImagePixels32(soft_image, &iw, &ih)) return;
  const int box = std::min(size, LargeGlyphSizeMax);
  // The box is tested in 64 bits so that x plus the box width cannot overflow an int.
  if (x >= iw || y >= ih || static_cast<int64_t>(x) + box + 12 <= 0 || static_cast<int64_t>(y) + box + 20 <= 0) return;
  RasterizeGlyph(code, size);
  or_planes_into(g_large.data(), g_large_w, g_large_h, colour, x, y, soft_image);
}

void ResetGlyphGraphs(int mode) {
  // Mode 0 clears the entries and marks all 83 slots empty before making new pictures.
  if (mode == 0) {
    ResetGlyphEntries();
    for (int i = 0; i < HiraganaCount; ++i) HiraganaImages[i] = HiraganaGraphs[i] = -1;
  }
  for (int i = 0; i < HiraganaCount; ++i) {
    // Modes 1 and 2 drop the graphs. Only mode 2 also drops the pictures, which are redrawn from
    // the atlas below.
    if (mode == 1 || mode == 2) {
      delete_graph(HiraganaGraphs[i]);
      HiraganaGraphs[i] = -1;
    }
    if (mode == 2) {
      delete_soft_image(HiraganaImages[i]);
      HiraganaImages[i] = -1;
    }
    if (mode == 0 || mode == 2) {
      HiraganaImages[i] = make_soft_image_argb(FontMetrics.cell_width, FontMetrics.cell_height);
      uint32_t* px = SoftImagePixels32(HiraganaImages[i], nullptr, nullptr);
      // Hiragana i is code 0x829F + i, so the 83 slots run through 0x82F1. Each picture is one
      // cell with a pitch of cell_width.
      if (px) CopyAtlasCellToPixels(0x829F + i, px, FontMetrics.cell_width);
    }
    // A graph is made from the slot's picture in every mode, so mode 1 rebuilds graphs from the
    // pictures that survived.
    HiraganaGraphs[i] = make_graph_from_soft_image(HiraganaImages[i]);
  }
}

void ResetGlyphAtlas() {
  FontMetrics = FontMetricsRecord{};
  FontName.clear();
  FontSettings = FontSettingsRecord{};
  FontPrimitive = 0;
  // Swapping with an empty vector frees the memory as well as emptying the contents.
  std::vector<uint8_t>().swap(FontAtlas);
  FontAtlasFilePath = "_FONTSET.VRO";
  FontAtlasRebuild = FontAtlasRebuildRecord{};
  std::fill(std::begin(HiraganaImages), std::end(HiraganaImages), 0);
  std::fill(std::begin(HiraganaGraphs), std::end(HiraganaGraphs), 0);
  FontNameList.clear();
  ScreenDpi = FontScreenDpi;
  std::vector<uint8_t>().swap(g_outline);
  std::vector<uint8_t>().swap(g_scratch);
  std::vector<uint8_t>().swap(g_large);
  g_large_w = g_large_h = 0;
}
