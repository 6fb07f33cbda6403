// The glyph atlas the engine writes for the demo ("_FONTSET.VRO", made by varo-headless at its
// start) with the installed faces: the demo's default face, monospaced, has every glyph exactly
// where the face draws it; a proportional bold face keeps its wide glyphs inside their columns
// of the fixed pitch, so that neighbours do not run together.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "integration/demo_support.h"
#include "platform/font.h"
#include "platform/sjis.h"
#include "support/test_support.h"

namespace {

constexpr int kHeader = 128, kCells = 9264;

struct Atlas {
  int cell_w = 0, cell_h = 0;
  std::string face;  // Shift-JIS, as the header holds it
  std::string bytes;
  // The grey plane of a code's cell (rows of cell_w bytes).
  const uint8_t* grey(int code) const {
    int cell = -1;
    if (code >= 0x20 && code <= 0xDF) cell = code - 0x20;
    const int lead = code >> 8, trail = code & 0xFF;
    if (lead >= 0x81 && lead <= 0x9F) cell = 192 + (lead - 0x81) * 189 + (trail - 0x40);
    if (lead >= 0xE0 && lead <= 0xEF) cell = 192 + (lead - 0xE0 + 31) * 189 + (trail - 0x40);
    return reinterpret_cast<const uint8_t*>(bytes.data()) + kHeader + static_cast<size_t>(cell) * cell_w * cell_h * 2;
  }
};

// varo-headless on a copy of the demo with the given per-game settings lines; the atlas it wrote.
bool atlas_of(const demotest::GameCopy& game, const std::string& settings, Atlas* a) {
  std::string why;
  EXPECT_TRUE(demotest::HeadlessRunsGames(&why)) << why;
  if (!settings.empty())
    EXPECT_TRUE(testsupport::write_file(game.dir + "/registry.ini", "[Software\\VaroDemo\\DEMO]\n" + settings));
  demotest::RunResult r = demotest::Run(demotest::HeadlessProgram(),
                                        {"--frames", "3", "--settings", game.dir + "/registry.ini"}, game.dir);
  EXPECT_EQ(r.status, 0) << r.err;
  if (!testsupport::read_file(game.dir + "/_FONTSET.VRO", a->bytes)) return false;
  if (a->bytes.size() < kHeader) return false;
  a->cell_w = static_cast<uint8_t>(a->bytes[0]);
  a->cell_h = static_cast<uint8_t>(a->bytes[1]);
  a->face = std::string(a->bytes.c_str() + 2);
  return a->bytes.size() == kHeader + static_cast<size_t>(kCells) * a->cell_w * a->cell_h * 2;
}

// Every code the atlas renders.
std::vector<int> atlas_codes() {
  std::vector<int> codes;
  for (int c = 0x21; c <= 0x7E; ++c) codes.push_back(c);
  for (int c = 0xA1; c <= 0xDF; ++c) codes.push_back(c);
  for (int lead : {0x81, 0x82, 0x83, 0x84, 0x88, 0x89, 0x8E, 0x94, 0x96, 0x9F, 0xE0, 0xEA})
    for (int trail = 0x40; trail <= 0xFC; ++trail)
      if (trail != 0x7F) codes.push_back(lead * 256 + trail);
  return codes;
}

}  // namespace

// The demo's face ("ＭＳ ゴシック", a monospaced face), and a monospaced face in bold (whose
// glyphs may be wider than their columns), as the face draws each glyph: the box at the pen's
// origin, the baseline 6 rows below the ascent, levels 0..64 stretched to 0..255.
TEST(DemoFonts, MonospacedFacesKeepEveryGlyphAsTheFaceDrawsIt) {
  struct Case {
    const char* settings;
    const char* face;
    bool bold;
  } cases[] = {{"", "ＭＳ ゴシック", false},
               {"FONT_NAME=ＭＳ 明朝\nFONT_BOLD=1\nFONT_ADJ=0\nFONT_Y_ADJ=0\n", "ＭＳ 明朝", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.face);
    const demotest::GameCopy game;
    Atlas a;
    ASSERT_TRUE(atlas_of(game, c.settings, &a)) << "no whole atlas file";
    ASSERT_EQ(a.face, utf8_to_sjis(c.face));
    const int size = a.cell_w - 12;
    const int font = create_font(a.face, size, c.bold);
    ASSERT_GE(font, 0);
    ASSERT_EQ(font_is_proportional(font), 0);
    const int ascent = get_font_ascent(font);
    std::vector<uint8_t> box, want(static_cast<size_t>(a.cell_w) * a.cell_h);
    int differ = 0, lit = 0;
    for (int code : atlas_codes()) {
      std::fill(want.begin(), want.end(), 0);
      GlyphBoxMetrics m;
      const int need = get_glyph_gray8(font, code, &m, nullptr, 0);
      if (need > 0) {
        box.assign(static_cast<size_t>(need), 0);
        get_glyph_gray8(font, code, &m, box.data(), need);
        const int pitch = (m.black_box_x + 3) & ~3;
        const int yoff = std::max(ascent - m.origin_y + 6, 0);
        for (int i = 0; i < m.black_box_y; ++i)
          for (int j = 0; j < m.black_box_x; ++j) {
            const int x = j + m.origin_x, y = i + yoff, v = box[static_cast<size_t>(i) * pitch + j];
            if (x < 0 || y < 0 || x >= a.cell_w || y >= a.cell_h) continue;
            want[static_cast<size_t>(y) * a.cell_w + x] = v == 0 ? 0 : (v > 63 ? 255 : v * 4);
          }
      }
      const uint8_t* got = a.grey(code);
      for (size_t i = 0; i < want.size(); ++i) {
        lit += got[i] != 0;
        if (got[i] != want[i]) {
          ++differ;
          ADD_FAILURE() << "code " << std::hex << code << ": the cell differs from the face's glyph";
          break;
        }
      }
      if (differ > 5) break;
    }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(lit, 100000) << "the atlas is nearly empty";
    delete_font(font);
  }
}

// IPA P明朝 in bold: each glyph's strokes stay inside its columns of half the em (32 pixels at the
// demo's size 24) per byte of its code, and the wide ones still fill most of them.
TEST(DemoFonts, ProportionalBoldFaceKeepsWideGlyphsInTheirColumns) {
  const demotest::GameCopy game;
  Atlas a;
  ASSERT_TRUE(atlas_of(game, "FONT_NAME=IPA P明朝\nFONT_BOLD=1\nFONT_ADJ=0\nFONT_Y_ADJ=0\n", &a))
      << "no whole atlas file";
  ASSERT_EQ(a.face, utf8_to_sjis("IPA P明朝"));
  const int em = font_points_to_pixels(a.cell_w - 12);
  for (const char* text : {"M", "F", "A", "D", "E", "W", "m", "体", "験", "版"}) {
    const std::string s = utf8_to_sjis(text);
    const int code = s.size() == 2 ? static_cast<uint8_t>(s[0]) * 256 + static_cast<uint8_t>(s[1]) : static_cast<uint8_t>(s[0]);
    const int columns = static_cast<int>(s.size()) * em / 2;
    const uint8_t* g = a.grey(code);
    int first = a.cell_w, last = -1;
    for (int y = 0; y < a.cell_h; ++y)
      for (int x = 0; x < a.cell_w; ++x)
        if (g[y * a.cell_w + x] != 0) {
          first = std::min(first, x);
          last = std::max(last, x);
        }
    SCOPED_TRACE(text);
    ASSERT_GE(last, 0) << "nothing drawn";
    EXPECT_GE(first, 0);
    EXPECT_LT(last, columns) << "the glyph runs into the next character";
    EXPECT_GE(last - first + 1, columns / 2) << "the glyph lost its width";
  }
}
