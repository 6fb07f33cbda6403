// Fonts through FreeType and fontconfig (see font.h).
#include "platform/font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H
#include <iconv.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>

namespace {

// ---------------------------------------------------------------- text conversion

std::string iconv_convert(const char* to, const char* from, const std::string& in) {
  // Opens a converter for each call and gives the empty string when it cannot be opened, so an
  // unknown encoding name looks the same as empty input.
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string();
  // Leaves room for four output bytes per input byte plus eight. A conversion that needs more
  // stops with an error and yields the empty string.
  std::string out(in.size() * 4 + 8, '\0');
  char* src = const_cast<char*>(in.data());
  size_t src_left = in.size();
  char* dst = out.data();
  size_t dst_left = out.size();
  size_t r = iconv(cd, &src, &src_left, &dst, &dst_left);
  iconv_close(cd);
  // An unconvertible or truncated sequence gives the empty string, never partial text, so callers
  // treat empty as failure.
  if (r == static_cast<size_t>(-1) || src_left != 0) return std::string();
  out.resize(out.size() - dst_left);
  return out;
}

// Shift-JIS lead bytes are 0x81-0x9F and 0xE0-0xFC. The bytes 0xA1-0xDF between them are
// single-byte half-width katakana.
bool is_lead_byte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// CP932 code -> Unicode, built once.
struct CodeTable {
  // Indexed by code: single bytes directly, double-byte characters as lead * 256 + trail. An entry
  // of 0 means no character, and control bytes stay 0.
  std::vector<uint32_t> map;
  CodeTable() : map(65536, 0) {
    for (int c = 0x20; c <= 0x7E; ++c) map[c] = static_cast<uint32_t>(c);
    // Half-width katakana map linearly from U+FF61, e.g. 0xB1 gives 0xFF61 + 0x10 = U+FF71.
    for (int c = 0xA1; c <= 0xDF; ++c) map[c] = 0xFF61u + static_cast<uint32_t>(c - 0xA1);
    iconv_t cd = iconv_open("UTF-32LE", "CP932");
    // Without a CP932 converter the table keeps only the single-byte entries, and every
    // double-byte code maps to 0.
    if (cd == reinterpret_cast<iconv_t>(-1)) return;
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
      if (!is_lead_byte(static_cast<unsigned char>(lead))) continue;
      // Trail bytes run 0x40-0xFC except 0x7F, which Shift-JIS never uses as a trail.
      for (int trail = 0x40; trail <= 0xFC; ++trail) {
        if (trail == 0x7F) continue;
        char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        unsigned char out[8];
        char* src = in;
        size_t src_left = 2;
        char* dst = reinterpret_cast<char*>(out);
        size_t dst_left = sizeof out;
        // Resets the converter's state so that a pair that failed before cannot affect the next
        // one.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        size_t r = iconv(cd, &src, &src_left, &dst, &dst_left);
        // Keeps only pairs that convert completely into exactly one UTF-32 unit (4 bytes); every
        // other pair stays 0.
        if (r == static_cast<size_t>(-1) || src_left != 0 || sizeof out - dst_left != 4) continue;
        // Little-endian assembly: output bytes 42 30 00 00 give U+3042.
        uint32_t u = out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<uint32_t>(out[3]) << 24);
        map[lead * 256 + trail] = u;
      }
    }
    iconv_close(cd);
  }
};

const CodeTable& code_table() {
  // Built on first use; later calls share the same 65536-entry table.
  static CodeTable table;
  return table;
}

// Walks Shift-JIS text into codes.
std::vector<int> text_codes(const std::string& s) {
  std::vector<int> codes;
  for (size_t i = 0; i < s.size();) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    // A lead byte with a byte after it forms one code. A lead byte at the very end stands alone as
    // a single-byte code, which the table maps to 0. Example: "A" 0x82 0xA0 gives {0x41, 0x82A0}.
    if (is_lead_byte(b) && i + 1 < s.size()) {
      codes.push_back(b * 256 + static_cast<unsigned char>(s[i + 1]));
      i += 2;
    } else {
      codes.push_back(b);
      i += 1;
    }
  }
  return codes;
}

// ---------------------------------------------------------------- face resolution

// Windows face names that games name, with the installed faces that stand in for them.
struct FaceAlias {
  const char* utf8_name;
  const char* family;
};
// Matched against the whole converted name, exactly; the first matching entry wins.
const FaceAlias kFaceAliases[] = {
    {"ＭＳ 明朝", "IPAMincho"},       {"ＭＳ Ｐ明朝", "IPAPMincho"},
    {"ＭＳ ゴシック", "IPAGothic"},   {"ＭＳ Ｐゴシック", "IPAPGothic"},
    {"メイリオ", "IPAPGothic"},       {"MS Mincho", "IPAMincho"},
    {"MS Gothic", "IPAGothic"},       {"MS PMincho", "IPAPMincho"},
    {"MS PGothic", "IPAPGothic"},     {"Meiryo", "IPAPGothic"},
};

bool fc_ready() {
  // FcInit runs once and its result is remembered. After a failure every fontconfig lookup here
  // reports nothing.
  static bool ok = FcInit() == FcTrue;
  return ok;
}

bool family_installed(const std::string& family_utf8) {
  if (!fc_ready() || family_utf8.empty()) return false;
  FcPattern* pat = FcPatternCreate();
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family_utf8.c_str()));
  FcObjectSet* os = FcObjectSetBuild(FC_FILE, nullptr);
  // Lists the fonts whose family equals the name; any listed font counts as installed.
  FcFontSet* fs = FcFontList(nullptr, pat, os);
  bool found = fs && fs->nfont > 0;
  if (fs) FcFontSetDestroy(fs);
  FcObjectSetDestroy(os);
  FcPatternDestroy(pat);
  return found;
}

struct ResolvedFace {
  std::string file;
  int index = 0;
  bool proportional = false;  // fontconfig gives the face no fixed spacing
};

// A face is resolved in two stages. The alias table or the name itself picks a family. A generic
// family replaces it when that family is not installed. Fontconfig then picks a Japanese outline
// file of the wanted weight.
ResolvedFace resolve_face(const std::string& face_sjis, bool bold) {
  ResolvedFace r;
  if (!fc_ready()) return r;
  // A name that does not convert leaves utf8 empty. family_installed then refuses it, so the
  // sans-serif fallback is used.
  std::string utf8 = iconv_convert("UTF-8", "CP932", face_sjis);
  std::string family = utf8;
  for (const FaceAlias& a : kFaceAliases) {
    if (utf8 == a.utf8_name) {
      family = a.family;
      break;
    }
  }
  // The fallback is judged from the name given, not the alias: "ＭＳ 明朝" with no IPAMincho installed
  // resolves to serif.
  const char* fallback = "sans-serif";
  if (utf8.find("明朝") != std::string::npos || utf8.find("Mincho") != std::string::npos ||
      utf8.find("mincho") != std::string::npos)
    fallback = "serif";
  if (!family_installed(family)) family = fallback;

  FcPattern* pat = FcPatternCreate();
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddString(pat, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
  FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddBool(pat, FC_OUTLINE, FcTrue);
  // Configuration and default substitutions fill the pattern before matching. FcFontMatch returns
  // the nearest font, not only an exact one.
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult res;
  FcPattern* match = FcFontMatch(nullptr, pat, &res);
  if (match) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
      r.file = reinterpret_cast<const char*>(file);
    int idx = 0;
    if (FcPatternGetInteger(match, FC_INDEX, 0, &idx) == FcResultMatch) r.index = idx;
    // Monospaced, dual-width (the Japanese monospaced faces) and character-cell faces carry a
    // spacing; a proportional face has none.
    int spacing = FC_PROPORTIONAL;
    // A match without a spacing value counts as proportional.
    if (FcPatternGetInteger(match, FC_SPACING, 0, &spacing) != FcResultMatch) spacing = FC_PROPORTIONAL;
    r.proportional = spacing == FC_PROPORTIONAL;
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pat);
  return r;
}

// ---------------------------------------------------------------- FreeType fonts

FT_Library ft_library() {
  // FreeType is initialised once. When that fails, lib stays null and every ft_create returns -1.
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) l = nullptr;
    return l;
  }();
  return lib;
}

struct FtFont {
  FT_Face face = nullptr;
  bool synth_bold = false;
  bool proportional = false;
  // em is the pixel size set on the face; ascent is in whole pixels, rounded up.
  int em = 0;
  int ascent = 0;
};

// Slots by handle; a handle is never given out twice.
std::vector<std::unique_ptr<FtFont>>& ft_fonts() {
  // Handles are indices into this vector. Destroyed slots become null, and the vector only grows.
  static std::vector<std::unique_ptr<FtFont>> fonts;
  return fonts;
}

FtFont* ft_font(int handle) {
  auto& fonts = ft_fonts();
  // Out-of-range and destroyed handles both give nullptr, which callers turn into 0 or -1.
  if (handle < 0 || static_cast<size_t>(handle) >= fonts.size()) return nullptr;
  return fonts[handle].get();
}

int ft_create(const std::string& face_sjis, int size_points, bool bold) {
  FT_Library lib = ft_library();
  if (!lib || size_points <= 0) return -1;
  ResolvedFace rf = resolve_face(face_sjis, bold);
  if (rf.file.empty()) return -1;
  auto f = std::make_unique<FtFont>();
  // When opening fails, the FtFont is freed with its face still null.
  if (FT_New_Face(lib, rf.file.c_str(), rf.index, &f->face) != 0) return -1;
  // Points become pixels by font_points_to_pixels; the em is clamped to at least 1.
  f->em = font_points_to_pixels(size_points);
  if (f->em < 1) f->em = 1;
  if (FT_Set_Pixel_Sizes(f->face, 0, static_cast<FT_UInt>(f->em)) != 0) {
    FT_Done_Face(f->face);
    return -1;
  }
  f->proportional = rf.proportional;
  // A face without a bold weight is emboldened, as the Windows renderer does.
  f->synth_bold = bold && !(f->face->style_flags & FT_STYLE_FLAG_BOLD);
  // The Windows ascent of the face (OS/2 usWinAscent), else the horizontal header's ascender.
  const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(f->face, FT_SFNT_OS2));
  long units = 0;
  // The OS/2 table is used only when present and real (version 0xFFFF marks a missing table) and
  // its ascent is positive.
  if (os2 && os2->version != 0xFFFF && os2->usWinAscent > 0)
    units = os2->usWinAscent;
  else
    units = f->face->ascender;
  if (units > 0 && f->face->units_per_EM > 0) {
    // Scaled font units give 26.6 fixed-point pixels. Adding 63 and shifting by 6 rounds up: 1000
    // (15.625 px) gives 16.
    FT_Long scaled = FT_MulFix(units, f->face->size->metrics.y_scale);  // 26.6
    f->ascent = static_cast<int>((scaled + 63) >> 6);
  } else {
    // The size's own ascender is already 26.6, so the same rounding applies.
    f->ascent = static_cast<int>((f->face->size->metrics.ascender + 63) >> 6);
  }
  auto& fonts = ft_fonts();
  fonts.push_back(std::move(f));
  // The new handle is the index of the slot just appended.
  return static_cast<int>(fonts.size() - 1);
}

void ft_destroy(int handle) {
  FtFont* f = ft_font(handle);
  if (!f) return;
  if (f->face) FT_Done_Face(f->face);
  // The slot becomes null rather than being erased, so later handles keep their indices.
  ft_fonts()[handle].reset();
}

int ft_ascent(int handle) {
  FtFont* f = ft_font(handle);
  return f ? f->ascent : 0;
}

// Loads and renders a code into the face's glyph slot; false when the code has no glyph.
bool ft_render(FtFont* f, int code) {
  uint32_t u = font_code_to_unicode(code);
  // Codes the table cannot map, and control bytes, have no glyph.
  if (u == 0) return false;
  FT_UInt gi = FT_Get_Char_Index(f->face, u);
  if (gi == 0) return false;
  // Outlines are loaded even when the face carries embedded bitmaps.
  if (FT_Load_Glyph(f->face, gi, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_NORMAL) != 0) return false;
  if (f->synth_bold) FT_GlyphSlot_Embolden(f->face->glyph);
  // Only a glyph that is not already a bitmap is rendered.
  if (f->face->glyph->format != FT_GLYPH_FORMAT_BITMAP &&
      FT_Render_Glyph(f->face->glyph, FT_RENDER_MODE_NORMAL) != 0)
    return false;
  return true;
}

// Returns -1 when there is no glyph. It returns 0, with metrics still filled, for an empty bitmap
// such as a space or a non-gray pixel mode. Otherwise it returns the size needed. The buffer is
// written only when it holds that size, so callers ask twice.
int ft_glyph_gray8(int handle, int code, GlyphBoxMetrics* metrics, uint8_t* buffer,
                   int buffer_size) {
  FtFont* f = ft_font(handle);
  if (!f || !ft_render(f, code)) return -1;
  FT_GlyphSlot g = f->face->glyph;
  const FT_Bitmap& bm = g->bitmap;
  int w = static_cast<int>(bm.width);
  int h = static_cast<int>(bm.rows);
  GlyphBoxMetrics m;
  m.black_box_x = w;
  m.black_box_y = h;
  m.origin_x = g->bitmap_left;
  m.origin_y = g->bitmap_top;
  // The 26.6 advance is rounded to the nearest pixel: 640 + 32 = 672, shifted by 6 gives 10.
  m.advance_x = static_cast<int>((g->advance.x + 32) >> 6);
  if (metrics) *metrics = m;
  if (w <= 0 || h <= 0 || bm.pixel_mode != FT_PIXEL_MODE_GRAY) return 0;
  // Rows are padded to a multiple of 4 bytes: width 5 gives pitch 8 and size 8 * h.
  int pitch = (w + 3) & ~3;
  int size = pitch * h;
  if (buffer && buffer_size >= size) {
    int levels = bm.num_grays > 1 ? bm.num_grays - 1 : 255;
    for (int y = 0; y < h; ++y) {
      const unsigned char* src = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
      uint8_t* dst = buffer + static_cast<ptrdiff_t>(y) * pitch;
      // Coverage is rescaled to 0..64: with 255 levels, 255 gives 64 and 128 gives (8192 + 127) /
      // 255 = 32.
      for (int x = 0; x < w; ++x) dst[x] = static_cast<uint8_t>((src[x] * 64 + levels / 2) / levels);
      for (int x = w; x < pitch; ++x) dst[x] = 0;
    }
  }
  return size;
}

int ft_advance(int handle, int code) {
  FtFont* f = ft_font(handle);
  if (!f) return 0;
  uint32_t u = font_code_to_unicode(code);
  if (u == 0) return 0;
  FT_UInt gi = FT_Get_Char_Index(f->face, u);
  // Loads the glyph without rendering it; 0 when there is no glyph or loading fails.
  if (gi == 0 || FT_Load_Glyph(f->face, gi, FT_LOAD_NO_BITMAP) != 0) return 0;
  return static_cast<int>((f->face->glyph->advance.x + 32) >> 6);
}

int ft_proportional(int handle) {
  FtFont* f = ft_font(handle);
  return f && f->proportional ? 1 : 0;
}

const FontBackend kFreeTypeBackend = {ft_create, ft_destroy, ft_ascent, ft_glyph_gray8, ft_advance, ft_proportional};
// The backend in effect. set_font_backend replaces it and reset_font_state restores this one.
const FontBackend* g_backend = &kFreeTypeBackend;

// Renders text with a font into B, G, R, A pixels, blending the colour by coverage.
void render_text(int font, uint32_t* pixels, int w, int h, int pitch, int x, int y,
                 const std::string& text, uint32_t rgb) {
  if (!pixels || font < 0) return;
  // y is the top of the line; the font's ascent places the baseline below it.
  int baseline = y + get_font_ascent(font);
  int pen = x;
  std::vector<uint8_t> buf;
  for (int code : text_codes(text)) {
    GlyphBoxMetrics m;
    // The first call only learns the bitmap size. The second fills a buffer of exactly that size.
    int size = get_glyph_gray8(font, code, &m, nullptr, 0);
    if (size > 0) {
      buf.assign(static_cast<size_t>(size), 0);
      get_glyph_gray8(font, code, &m, buf.data(), size);
      // The same pitch rule as ft_glyph_gray8: rows padded to multiples of 4.
      int gp = (m.black_box_x + 3) & ~3;
      int left = pen + m.origin_x;
      int top = baseline - m.origin_y;
      for (int j = 0; j < m.black_box_y; ++j) {
        int py = top + j;
        if (py < 0 || py >= h) continue;
        for (int i = 0; i < m.black_box_x; ++i) {
          int px = left + i;
          if (px < 0 || px >= w) continue;
          int v = buf[static_cast<size_t>(j) * gp + i];
          if (v == 0) continue;
          // Coverage 0..64 becomes alpha: 32 gives 128, and 64 or more gives 255.
          int a = v >= 64 ? 255 : v * 4;
          uint32_t& d = pixels[static_cast<size_t>(py) * pitch + px];
          // The destination's alpha byte is kept; only the three colour bytes are blended.
          uint32_t out = d & 0xFF000000u;
          for (int sh = 0; sh < 24; sh += 8) {
            int dc = (d >> sh) & 0xFF;
            int sc = (rgb >> sh) & 0xFF;
            // Rounded blend: with a = 128, dc = 0 and sc = 255, the result is (32640 + 127) / 255
            // = 128.
            int c = (dc * (255 - a) + sc * a + 127) / 255;
            out |= static_cast<uint32_t>(c) << sh;
          }
          d = out;
        }
      }
    }
    // A blank glyph (size 0) still advances by its metrics. Only a missing glyph (-1) asks the
    // backend for an advance.
    if (size >= 0)
      pen += m.advance_x;
    else
      pen += get_glyph_advance(font, code);
  }
}

// ---------------------------------------------------------------- the canvas

struct Canvas {
  // A square canvas of GlyphCanvasSize pixels on a side, starting opaque black.
  std::vector<uint32_t> pixels = std::vector<uint32_t>(GlyphCanvasSize * GlyphCanvasSize, 0xFF000000u);
  std::string face;
  int size = 0;
  bool bold = false;
  int font = -1;
  uint32_t colour = 0xFFFFFF;
  uint32_t brush = 0x000000;
  // Records which backend made font, so a later backend switch reopens it.
  const FontBackend* font_backend = nullptr;
};

Canvas& canvas() {
  static Canvas c;
  return c;
}

void canvas_reopen() {
  Canvas& c = canvas();
  if (c.font >= 0) delete_font(c.font);
  // A size of 0 or less leaves the canvas without a font.
  c.font = c.size > 0 ? create_font(c.face, c.size, c.bold) : -1;
  c.font_backend = g_backend;
}

struct DefaultFont {
  int size = 24;
  int font = -1;
  const FontBackend* font_backend = nullptr;
};

DefaultFont& default_font() {
  static DefaultFont d;
  return d;
}

int default_font_handle() {
  DefaultFont& d = default_font();
  // Creates the font on first use, and again when the backend has changed since it was made.
  if (d.font < 0 || d.font_backend != g_backend) {
    if (d.font >= 0 && d.font_backend == g_backend) delete_font(d.font);
    // The kit's size is the em height in pixels; fonts here take points.
    static const std::string gothic = iconv_convert("CP932", "UTF-8", "ＭＳ ゴシック");
    // Pixels become points at 96 per 72: 24 px gives (1728 + 48) / 96 = 18 points.
    int points = (d.size * 72 + 48) / 96;
    d.font = create_font(gothic, points > 0 ? points : 1, false);
    d.font_backend = g_backend;
  }
  return d.font;
}

}  // namespace

// ---------------------------------------------------------------- public operations

int font_points_to_pixels(int points) {
  // MulDiv(points, 96, 72): rounded to nearest.
  long long n = static_cast<long long>(points) * FontScreenDpi;
  // Rounds halves away from zero on both signs: n = 1188 gives 16 and n = -1188 gives -16.
  return static_cast<int>(n >= 0 ? (n + 36) / 72 : -((-n + 36) / 72));
}

int create_font(const std::string& face_sjis, int size_points, bool bold) {
  return g_backend->create(face_sjis, size_points, bold);
}
void delete_font(int font) {
  if (font >= 0) g_backend->destroy(font);
}
int get_font_ascent(int font) { return font < 0 ? 0 : g_backend->ascent(font); }
int get_glyph_gray8(int font, int code, GlyphBoxMetrics* metrics, uint8_t* buffer,
                    int buffer_size) {
  if (font < 0) return -1;
  return g_backend->glyph_gray8(font, code, metrics, buffer, buffer_size);
}
int get_glyph_advance(int font, int code) { return font < 0 ? 0 : g_backend->advance(font, code); }
int font_is_proportional(int font) {
  // A backend without a proportional callback reports every font as fixed-width.
  return font < 0 || !g_backend->proportional ? 0 : g_backend->proportional(font);
}

void reset_font_state() {
  Canvas& c = canvas();
  // Only a font made by the current backend is deleted through it.
  if (c.font >= 0 && c.font_backend == g_backend) delete_font(c.font);
  c.face.clear();
  c.size = 0;
  c.bold = false;
  c.font = -1;
  c.colour = 0xFFFFFF;
  c.brush = 0x000000;
  c.font_backend = nullptr;
  std::fill(c.pixels.begin(), c.pixels.end(), 0xFF000000u);
  DefaultFont& d = default_font();
  // The default font survives a reset only when it has the default size and belongs to the
  // FreeType backend; otherwise it is dropped.
  if (d.size != DefaultFont{}.size || d.font_backend != &kFreeTypeBackend) {
    if (d.font >= 0 && d.font_backend == g_backend) delete_font(d.font);
    d = DefaultFont{};
  }
  // The backend is restored last, so the deletions above go through the backend that made the
  // fonts.
  g_backend = &kFreeTypeBackend;
}

void set_font_backend(const FontBackend* backend) {
  g_backend = backend ? backend : &kFreeTypeBackend;
}

uint32_t font_code_to_unicode(int code) {
  // Codes outside 0..0xFFFF have no character.
  if (code < 0 || code > 0xFFFF) return 0;
  return code_table().map[static_cast<size_t>(code)];
}

// Lists outline fonts supporting Japanese, by one family name each, converted to Shift-JIS. The
// set sorts the names and removes duplicates, and names that do not convert are left out.
std::vector<std::string> get_font_name_list() {
  std::vector<std::string> names;
  if (!fc_ready()) return names;
  FcPattern* pat = FcPatternCreate();
  FcLangSet* ls = FcLangSetCreate();
  FcLangSetAdd(ls, reinterpret_cast<const FcChar8*>("ja"));
  FcPatternAddLangSet(pat, FC_LANG, ls);
  FcPatternAddBool(pat, FC_OUTLINE, FcTrue);
  FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, nullptr);
  FcFontSet* fs = FcFontList(nullptr, pat, os);
  std::set<std::string> unique;
  if (fs) {
    for (int i = 0; i < fs->nfont; ++i) {
      FcPattern* p = fs->fonts[i];
      std::string chosen;
      FcChar8* fam = nullptr;
      for (int k = 0; FcPatternGetString(p, FC_FAMILY, k, &fam) == FcResultMatch; ++k) {
        FcChar8* lang = nullptr;
        if (FcPatternGetString(p, FC_FAMILYLANG, k, &lang) == FcResultMatch && lang &&
            std::strcmp(reinterpret_cast<const char*>(lang), "ja") == 0) {
          chosen = reinterpret_cast<const char*>(fam);
          break;
        }
        // The first family name is kept in case no later name is tagged "ja".
        if (k == 0) chosen = reinterpret_cast<const char*>(fam);
      }
      if (chosen.empty()) continue;
      std::string sjis = iconv_convert("CP932", "UTF-8", chosen);
      if (!sjis.empty()) unique.insert(sjis);
    }
    FcFontSetDestroy(fs);
  }
  FcObjectSetDestroy(os);
  FcLangSetDestroy(ls);
  FcPatternDestroy(pat);
  names.assign(unique.begin(), unique.end());
  return names;
}

std::string get_font_file(const std::string& face_sjis, bool bold) {
  return resolve_face(face_sjis, bold).file;
}

void canvas_set_font(const std::string& face_sjis, int size_points, bool bold) {
  Canvas& c = canvas();
  // The font is not reopened when the current backend already holds one with the same face, size
  // and weight.
  if (c.font >= 0 && c.font_backend == g_backend && c.face == face_sjis && c.size == size_points &&
      c.bold == bold)
    return;
  c.face = face_sjis;
  c.size = size_points;
  c.bold = bold;
  canvas_reopen();
}

void canvas_set_font_size(int size_points) {
  Canvas& c = canvas();
  // Only the size is compared; the face and weight stay as they are.
  if (c.font >= 0 && c.font_backend == g_backend && c.size == size_points) return;
  c.size = size_points;
  canvas_reopen();
}

const std::string& canvas_font_name() { return canvas().face; }
int canvas_font_size() { return canvas().size; }
int canvas_font() {
  Canvas& c = canvas();
  // Reopens lazily after a backend switch, unless no size has been set.
  if (c.font_backend != g_backend && c.size > 0) canvas_reopen();
  return c.font;
}
void canvas_set_colour(uint32_t rgb) { canvas().colour = rgb & 0xFFFFFF; }
void canvas_set_brush(uint32_t rgb) { canvas().brush = rgb & 0xFFFFFF; }

// The rectangle is half-open and clipped to the canvas: x0 = -5 and x1 = 3 fill columns 0-2 with
// the opaque brush.
void canvas_fill_rect(int x0, int y0, int x1, int y1) {
  Canvas& c = canvas();
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, GlyphCanvasSize);
  y1 = std::min(y1, GlyphCanvasSize);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) c.pixels[static_cast<size_t>(y) * GlyphCanvasSize + x] = 0xFF000000u | c.brush;
}

void canvas_text_out(int x, int y, const std::string& text_sjis) {
  Canvas& c = canvas();
  render_text(canvas_font(), c.pixels.data(), GlyphCanvasSize, GlyphCanvasSize, GlyphCanvasSize, x,
              y, text_sjis, c.colour);
}

// Pixels are copied as they are, alpha included, without blending; parts outside the canvas are
// skipped.
void canvas_draw_bitmap(int x, int y, const uint32_t* pixels, int w, int h) {
  if (!pixels) return;
  Canvas& c = canvas();
  for (int j = 0; j < h; ++j) {
    int py = y + j;
    if (py < 0 || py >= GlyphCanvasSize) continue;
    for (int i = 0; i < w; ++i) {
      int px = x + i;
      if (px < 0 || px >= GlyphCanvasSize) continue;
      c.pixels[static_cast<size_t>(py) * GlyphCanvasSize + px] = pixels[static_cast<size_t>(j) * w + i];
    }
  }
}

const uint8_t* canvas_scanline(int y) {
  if (y < 0 || y >= GlyphCanvasSize) return nullptr;
  // Row y as bytes, four per pixel; nullptr outside the canvas.
  return reinterpret_cast<const uint8_t*>(canvas().pixels.data() + static_cast<size_t>(y) * GlyphCanvasSize);
}

void set_default_font_size(int pixels) {
  DefaultFont& d = default_font();
  // A non-positive or unchanged size is ignored. Otherwise the font is dropped and recreated at
  // its next use.
  if (pixels <= 0 || pixels == d.size) return;
  if (d.font >= 0 && d.font_backend == g_backend) delete_font(d.font);
  d.font = -1;
  d.size = pixels;
}

int get_default_font_size() { return default_font().size; }

int get_text_width(const std::string& text_sjis) {
  int font = default_font_handle();
  if (font < 0) return 0;
  int w = 0;
  // The width is the sum of each code's advance with the default font; codes without a glyph add
  // the backend's advance for them.
  for (int code : text_codes(text_sjis)) w += get_glyph_advance(font, code);
  return w;
}

void draw_default_font_text(uint32_t* pixels, int w, int h, int pitch, int x, int y,
                            const std::string& text_sjis, uint32_t rgb) {
  // The colour is masked to 24 bits before blending.
  render_text(default_font_handle(), pixels, w, h, pitch, x, y, text_sjis, rgb & 0xFFFFFF);
}
