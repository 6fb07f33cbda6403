// The platform fonts: sizes, code conversion, the real FreeType path with the installed
// Japanese faces, the glyph canvas, the font list and the default font.
#include <gtest/gtest.h>

#include <iconv.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/font.h"
#include "platform/font_heart.h"

namespace {

std::string sjis(const char* utf8) {
  iconv_t cd = iconv_open("CP932", "UTF-8");
  std::string in(utf8), out(in.size() * 2 + 4, '\0');
  char* src = in.data();
  size_t sl = in.size();
  char* dst = out.data();
  size_t dl = out.size();
  iconv(cd, &src, &sl, &dst, &dl);
  iconv_close(cd);
  out.resize(out.size() - dl);
  return out;
}

}  // namespace

TEST(Font, PointsBecomePixelsAt96Dpi) {
  struct Case { int points, pixels; } cases[] = {{12, 16}, {24, 32}, {9, 12}, {10, 13}, {1, 1}, {0, 0}};
  for (const Case& c : cases) EXPECT_EQ(font_points_to_pixels(c.points), c.pixels) << c.points;
}

TEST(Font, CodesMapToUnicode) {
  struct Case { int code; uint32_t u; } cases[] = {
      {0x41, 0x41},     {0xB1, 0xFF71},   {0x82A0, 0x3042}, {0x8160, 0xFF5E},
      {0x817C, 0xFF0D}, {0x815C, 0x2015}, {0x835C, 0x30BD}, {0x82F1, 0x3093},
      {0x8140, 0x3000}, {0x0100, 0},      {0x81FF, 0},      {0x827F, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(font_code_to_unicode(c.code), c.u) << std::hex << c.code;
}

TEST(Font, DefaultFacesRenderWithTheInstalledJapaneseFonts) {
  // "ＭＳ 明朝" and "ＭＳ ゴシック" do not exist here; they open IPA faces.
  EXPECT_NE(get_font_file(sjis("ＭＳ 明朝"), false).find("mincho"), std::string::npos);
  std::string gothic = get_font_file(sjis("ＭＳ ゴシック"), false);
  EXPECT_NE(gothic.find("gothic"), std::string::npos);
  // Names from the font list open their own faces; unknown names fall back by kind.
  EXPECT_NE(get_font_file(sjis("IPA明朝"), false).find("mincho"), std::string::npos);
  EXPECT_NE(get_font_file(sjis("IPAPゴシック"), false).find("gp"), std::string::npos);
  EXPECT_NE(get_font_file(sjis("どこにもない明朝"), false).find("mincho"), std::string::npos);
  EXPECT_FALSE(get_font_file(sjis("NoSuchFace"), false).empty());

  int font = create_font(sjis("ＭＳ ゴシック"), 24, false);
  ASSERT_GE(font, 0);
  int ascent = get_font_ascent(font);
  EXPECT_GT(ascent, 20);
  EXPECT_LE(ascent, 40);

  GlyphBoxMetrics m;
  int size = get_glyph_gray8(font, 0x82A0, &m, nullptr, 0);  // あ
  ASSERT_GT(size, 0);
  int pitch = (m.black_box_x + 3) & ~3;
  EXPECT_EQ(size, pitch * m.black_box_y);
  EXPECT_GT(m.black_box_x, 10);
  EXPECT_LE(m.black_box_x, 34);
  EXPECT_GT(m.origin_y, 10);
  std::vector<uint8_t> buf(static_cast<size_t>(size) + 16, 0xEE);
  EXPECT_EQ(get_glyph_gray8(font, 0x82A0, &m, buf.data(), size), size);
  int maxv = 0, full = 0;
  for (int y = 0; y < m.black_box_y; ++y) {
    for (int x = 0; x < pitch; ++x) {
      int v = buf[static_cast<size_t>(y) * pitch + x];
      if (x >= m.black_box_x) {
        EXPECT_EQ(v, 0);  // row padding is zero
      }
      maxv = std::max(maxv, v);
      full += v == 64;
    }
  }
  EXPECT_EQ(maxv, 64);  // 65 levels, 0..64
  EXPECT_GT(full, 0);
  EXPECT_EQ(buf[static_cast<size_t>(size)], 0xEE);  // nothing written past the bitmap

  // The full-width blank has no box; an unassigned code has no character.
  EXPECT_EQ(get_glyph_gray8(font, 0x8140, &m, nullptr, 0), 0);
  EXPECT_GT(m.advance_x, 0);
  EXPECT_EQ(get_glyph_gray8(font, 0x85A0, &m, nullptr, 0), -1);
  EXPECT_EQ(get_glyph_gray8(-1, 0x82A0, &m, nullptr, 0), -1);

  // Synthetic bold makes strokes wider.
  int bold = create_font(sjis("ＭＳ ゴシック"), 24, true);
  ASSERT_GE(bold, 0);
  GlyphBoxMetrics mb;
  std::vector<uint8_t> bb(4096);
  int bsize = get_glyph_gray8(bold, 0x82A0, &mb, bb.data(), 4096);
  ASSERT_GT(bsize, 0);
  long sum_regular = 0, sum_bold = 0;
  for (int i = 0; i < size; ++i) sum_regular += buf[i];
  for (int i = 0; i < bsize; ++i) sum_bold += bb[i];
  EXPECT_GT(sum_bold, sum_regular);

  delete_font(font);
  delete_font(font);  // a second delete is ignored
  EXPECT_EQ(get_glyph_gray8(font, 0x82A0, &m, nullptr, 0), -1);
  int again = create_font(sjis("ＭＳ ゴシック"), 24, false);
  EXPECT_NE(again, font);  // handles are not reused
}

// The Japanese monospaced faces (one width for single-byte, one for double-byte characters) are
// not proportional, whatever their weight; their proportional companions are.
TEST(Font, ProportionalFacesAreToldFromMonospacedOnes) {
  struct Case {
    const char* face;
    int proportional;
  } cases[] = {{"ＭＳ ゴシック", 0}, {"ＭＳ 明朝", 0}, {"IPA明朝", 0}, {"ＭＳ Ｐ明朝", 1}, {"IPA P明朝", 1}, {"IPAPゴシック", 1}};
  for (const Case& c : cases)
    for (bool bold : {false, true}) {
      int font = create_font(sjis(c.face), 24, bold);
      ASSERT_GE(font, 0) << c.face;
      EXPECT_EQ(font_is_proportional(font), c.proportional) << c.face << (bold ? " bold" : "");
      delete_font(font);
    }
  EXPECT_EQ(font_is_proportional(-1), 0);
}

TEST(Font, FontListHoldsJapaneseNamesInCp932) {
  std::vector<std::string> names = get_font_name_list();
  ASSERT_FALSE(names.empty());
  EXPECT_NE(std::find(names.begin(), names.end(), sjis("IPAゴシック")), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), sjis("IPA明朝")), names.end());
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
}

TEST(Font, CanvasDrawsWhiteOnBlackWithTheTextTopAtY) {
  canvas_set_font(sjis("ＭＳ ゴシック"), 12, false);
  EXPECT_EQ(canvas_font_size(), 12);
  canvas_set_brush(0);
  canvas_set_colour(0xFFFFFF);
  canvas_fill_rect(0, 0, 16, 16);
  canvas_text_out(0, 0, sjis("あ"));
  int lit = 0, miny = 99, maxy = -1;
  for (int y = 0; y < 16; ++y) {
    const uint8_t* row = canvas_scanline(y);
    for (int x = 0; x < 16; ++x) {
      EXPECT_EQ(row[x * 4], row[x * 4 + 1]);  // grey: blue equals green equals red
      if (row[x * 4]) {
        ++lit;
        miny = std::min(miny, y);
        maxy = std::max(maxy, y);
      }
    }
  }
  EXPECT_GT(lit, 20);
  EXPECT_GE(miny, 0);
  EXPECT_LT(maxy, 16);  // a 12-point glyph fits the 16 x 16 cell
  EXPECT_EQ(canvas_scanline(256), nullptr);
  EXPECT_EQ(canvas_scanline(-1), nullptr);

  // Changing only the size keeps the face.
  canvas_set_font_size(24);
  EXPECT_EQ(canvas_font_name(), sjis("ＭＳ ゴシック"));
  EXPECT_GE(canvas_font(), 0);
}

TEST(Font, DefaultFontMeasuresAndDrawsText) {
  EXPECT_EQ(get_default_font_size(), 24);
  int one = get_text_width(sjis("あ"));
  EXPECT_GT(one, 20);
  EXPECT_EQ(get_text_width(sjis("ああ")), 2 * one);
  EXPECT_EQ(get_text_width(""), 0);
  set_default_font_size(12);
  EXPECT_LT(get_text_width(sjis("あ")), one);

  std::vector<uint32_t> px(40 * 20, 0xFF000000u);
  draw_default_font_text(px.data(), 40, 20, 40, 2, 2, sjis("あ"), 0xFF0000);
  int red = 0;
  for (uint32_t p : px) {
    EXPECT_EQ(p & 0xFFFF, 0u);  // only red is blended in
    if (p & 0xFF0000) ++red;
  }
  EXPECT_GT(red, 10);
  draw_default_font_text(px.data(), 40, 20, 40, -500, -500, sjis("あ"), 0xFF0000);  // clipped
}

TEST(Font, HeartPictureIsASymmetricWhiteShapeOnBlack) {
  const uint32_t* p = heart_bitmap_pixels();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[0] & 0xFFFFFF, 0u);                       // corner is black
  EXPECT_EQ(p[32 * 64 + 32] & 0xFFFFFF, 0xFFFFFFu);     // centre is white
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 32; ++x)
      EXPECT_NEAR(static_cast<int>(p[y * 64 + x] & 0xFF), static_cast<int>(p[y * 64 + 63 - x] & 0xFF), 16);
}
