// Typewriter reveal, inline commands, showing everything, the page end with its backlog
// entry, and the instant page display.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/mode_cells.h"
#include "graphics/background.h"
#include "graphics/soft_image_ops.h"
#include "graphics/sprites.h"
#include "graphics/glyph_atlas.h"
#include "graphics/message_layout.h"
#include "graphics/text_page.h"
#include "core/engine_config.h"
#include "graphics/text_window.h"
#include "platform/compositor.h"
#include "platform/font.h"
#include "platform/kit.h"
#include "platform/sjis.h"
#include "script/script_vars.h"
#include "sound/sound.h"
#include "support/sound_fixture.h"

namespace {

std::string J(const char* utf8) { return utf8_to_sjis(utf8); }

// Glyphs of a box font: every character is a solid 12 x 16 box with a notch in its top left
// corner, so a glyph's pixels show where and how it was drawn.
int box_create(const std::string&, int, bool) { return 0; }
void box_destroy(int) {}
int box_ascent(int) { return 20; }
int box_glyph(int, int code, GlyphBoxMetrics* m, uint8_t* buf, int size) {
  if (code == 0x8140 || code <= 0x20) {
    *m = GlyphBoxMetrics{0, 0, 0, 0, 24};
    return 0;
  }
  const int w = 12, h = 16, pitch = 12;
  *m = GlyphBoxMetrics{w, h, 4, 18, 24};
  if (buf && size >= pitch * h)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) buf[y * pitch + x] = (x < 4 && y < 4) ? 0 : 64;
  return pitch * h;
}
int box_advance(int, int) { return 24; }
const FontBackend kBoxFont = {box_create, box_destroy, box_ascent, box_glyph, box_advance};

// The glyphs are drawn into the back buffer over this colour; what shows is read back from it.
constexpr uint32_t kBackground = 0xFF285078u;

uint32_t back_pixel(int x, int y) {
  BackBufferView v = get_back_buffer();
  if (x < 0 || y < 0 || x >= v.width || y >= v.height) return kBackground;
  uint32_t p;
  std::memcpy(&p, v.pixels + y * v.pitch + x * 4, 4);
  return p | 0xFF000000u;
}

void DrawOnBackground() {
  BackBufferView v = get_back_buffer();
  for (int y = 0; y < v.height; ++y)
    for (int x = 0; x < v.width; ++x) std::memcpy(v.pixels + y * v.pitch + x * 4, &kBackground, 4);
  DrawMessageGlyphs(255);
}

// Where a glyph of the page is drawn without an effect (the text area starts at S184 + S186,
// S185 + S187).
void glyph_origin(const GlyphEntry& e, int* x, int* y) {
  *x = SysVar[184] + SysVar[186] + e.x;
  if (TypewriterState.compressed && e.line != 0)
    *y = SysVar[185] + SysVar[187] + (e.line - 1) * (SysVar[193] - 8) + 4;
  else
    *y = SysVar[185] + SysVar[187] + e.y;
}

// The picture a glyph entry draws: its own, or a pre-made hiragana.
int image_of(const GlyphEntry& e) {
  if (e.kind == 0) return e.soft_image;
  return e.kind >= 2 && e.kind <= 84 ? HiraganaImages[e.kind - 2] : -1;
}
int graph_of_entry(const GlyphEntry& e) {
  if (e.kind == 0) return e.graph;
  return e.kind >= 2 && e.kind <= 84 ? HiraganaGraphs[e.kind - 2] : -1;
}

// The opaque pixels of glyph i that no other glyph drawn on the page covers, at their place on the
// screen when the glyph's top left is at (x, y), with the colour a full draw gives them.
struct Ink {
  int x, y;
  uint32_t full;
};
std::vector<Ink> own_ink(int i, int x, int y) {
  const GlyphEntry& e = GlyphList.entries[i];
  int w, h;
  const uint32_t* px = SoftImagePixels32(image_of(e), &w, &h);
  std::vector<Ink> out;
  if (!px) return out;
  for (int v = 0; v < h; ++v)
    for (int u = 0; u < w; ++u) {
      const uint32_t p = px[v * w + u];
      if ((p >> 24) != 255) continue;
      bool covered = false;
      for (int k = GlyphList.first_drawn; k < GlyphList.count && !covered; ++k) {
        const GlyphEntry& o = GlyphList.entries[k];
        if (k == i || o.kind == 1) continue;
        int ox, oy, ow, oh;
        glyph_origin(o, &ox, &oy);
        const uint32_t* opx = SoftImagePixels32(image_of(o), &ow, &oh);
        const int ou = x + u - ox, ov = y + v - oy;
        if (opx && ou >= 0 && ov >= 0 && ou < ow && ov < oh && (opx[ov * ow + ou] >> 24) != 0) covered = true;
      }
      if (covered) continue;
      // The glyph's colour times the entry's colour as brightness.
      uint32_t full = 0xFF000000u;
      for (int sh = 0; sh < 24; sh += 8)
        full |= (((p >> sh) & 0xFF) * ((e.colour >> sh) & 0xFF) / 255) << sh;
      out.push_back({x + u, y + v, full});
    }
  return out;
}

bool near(uint32_t a, uint32_t b) {
  for (int sh = 0; sh < 24; sh += 8) {
    const int d = static_cast<int>((a >> sh) & 0xFF) - static_cast<int>((b >> sh) & 0xFF);
    if (d < -2 || d > 2) return false;
  }
  return true;
}

// Glyph i changed the back buffer at its own opaque pixels: it was drawn with a visible opacity.
bool GlyphShows(int i) {
  int x, y;
  glyph_origin(GlyphList.entries[i], &x, &y);
  for (const Ink& k : own_ink(i, x, y))
    if (back_pixel(k.x, k.y) != kBackground) return true;
  return false;
}

// Glyph i is drawn whole and fully opaque with its top left at (x, y).
bool GlyphDrawnFullyAt(int i, int x, int y) {
  const std::vector<Ink> ink = own_ink(i, x, y);
  if (ink.empty()) return false;
  for (const Ink& k : ink)
    if (!near(back_pixel(k.x, k.y), k.full)) return false;
  return true;
}

struct Box {
  int x1 = 1 << 30, y1 = 1 << 30, x2 = -1, y2 = -1;  // inclusive; x2 < 0 when nothing differs
  bool empty() const { return x2 < 0; }
  int width() const { return x2 - x1 + 1; }
  int height() const { return y2 - y1 + 1; }
};
// The box of every back-buffer pixel that is not the background.
Box drawn_box() {
  BackBufferView v = get_back_buffer();
  Box b;
  for (int y = 0; y < v.height; ++y)
    for (int x = 0; x < v.width; ++x)
      if (back_pixel(x, y) != kBackground) {
        b.x1 = std::min(b.x1, x);
        b.y1 = std::min(b.y1, y);
        b.x2 = std::max(b.x2, x);
        b.y2 = std::max(b.y2, y);
      }
  return b;
}

struct PageTest : ::testing::Test {
  testsupport::SoundGameFolder game;
  void SetUp() override {
    // A voice archive with one short voice, "V1", on the headless host's null sink.
    kit_select_host(KitHost::headless);
    game.voice("V1", vtool::make_sine(22050, 1, 0.3, 440, 8000));
    ASSERT_TRUE(game.build());
    ASSERT_EQ(InitSound(), 0);
    SysVar[190] = 10;
    SysVar[191] = 3;
    SysVar[192] = 24;
    SysVar[193] = 30;
    SysVar[14] = 1;
    SysVar[1] = 1;
    TextSpeed = 180;
    EngineConfig.MessageFontBaseSize = 24;
    set_font_backend(&kBoxFont);
    ComputeFontMetrics();
    FontAtlas.assign(static_cast<size_t>(GlyphCellCount) * FontMetrics.bytes_per_cell, 0);
    for (int code = 0x21; code <= 0xDF; ++code) RasterizeGlyph(code, 0);
    for (int code = 0x8140; code <= 0x84FF; ++code) RasterizeGlyph(code, 0);
    RasterizeGlyph(0x955C, 0);  // 表
    ClearTextPage();
    BacklogTextList.clear();
    BacklogSceneList.clear();
    BacklogVoiceList.clear();
    BacklogSpriteList.clear();
  }
  void TearDown() override { ResetSoundState(); }
  void layout(const std::string& msg) {
    PendingMessage = msg;
    LayoutMessage();
  }
  // Draws one frame on a background of kBackground; returns the graphs of the glyphs that show.
  std::vector<int> frame() {
    DrawOnBackground();
    std::vector<int> shown;
    for (int i = GlyphList.first_drawn; i < GlyphList.count; ++i)
      if (GlyphList.entries[i].kind != 1 && GlyphShows(i)) shown.push_back(graph_of_entry(GlyphList.entries[i]));
    return shown;
  }
  int graph_of(int entry) { return GlyphList.entries[entry].graph; }
};

bool contains(const std::vector<int>& v, int x) { return std::find(v.begin(), v.end(), x) != v.end(); }

}  // namespace

TEST_F(PageTest, GlyphsRevealOverFramesAtSpeed180) {
  layout(J("アイウエオカ"));
  int frames_until_last = 0;
  std::vector<size_t> counts;
  while (TypingState != 0 && frames_until_last < 100) {
    counts.push_back(frame().size());
    ++frames_until_last;
  }
  // Six glyphs 27 apart at a fade step of 53, each fading over about five frames.
  EXPECT_GE(frames_until_last, 6);
  EXPECT_LE(frames_until_last, 12);
  for (size_t k = 1; k < counts.size(); ++k) EXPECT_GE(counts[k], counts[k - 1]);
  EXPECT_LT(counts.front(), 6u);
  std::vector<int> last = frame();
  EXPECT_EQ(last.size(), 6u);
  for (int i = 0; i < GlyphList.count; ++i) {
    if (GlyphList.entries[i].kind == 1) continue;
    int x, y;
    glyph_origin(GlyphList.entries[i], &x, &y);
    EXPECT_TRUE(GlyphDrawnFullyAt(i, x, y)) << i;  // fully opaque once revealed
  }
}

TEST_F(PageTest, WaitHoldsBackTheNextGlyphAndAClickEndsIt) {
  layout(J("ア[W 480]イ"));
  int second = graph_of(2);
  int frames = 0;
  while (!contains(frame(), second) && frames < 200) ++frames;
  EXPECT_GE(frames, 480 / 16);
  EXPECT_LE(frames, 480 / 16 + 10);

  ClearTextPage();
  layout(J("ア[W 4800]イ"));
  second = graph_of(2);
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(contains(frame(), second));
  FinishCurrentGlyph();
  frame();  // the wait ends in this frame
  int more = 0;
  while (!contains(frame(), second) && more < 20) ++more;
  EXPECT_LT(more, 10);
}

TEST_F(PageTest, CommandsRunInOrderAndWaitingOnesHoldTheRest) {
  layout(J("ア[CV v1][U CV]イ"));
  int second = graph_of(3);
  for (int i = 0; i < 30; ++i) EXPECT_FALSE(contains(frame(), second));
  ASSERT_NE(SoundHandles.voice, -1);
  EXPECT_EQ(IsVoicePlaying(), 1);
  headless_advance_ms(400);  // the voice ends
  EXPECT_EQ(IsVoicePlaying(), 0);
  int frames = 0;
  while (!contains(frame(), second) && frames < 30) ++frames;
  EXPECT_LT(frames, 30);

  // A voice that did not play (there is no "V2") makes [U] wait about a second instead.
  ClearTextPage();
  layout(J("[CV v2][U]ア"));
  int g = graph_of(2);
  frames = 0;
  while (!contains(frame(), g) && frames < 200) ++frames;
  EXPECT_GE(frames, 1000 / 16 - 2);
  EXPECT_LE(frames, 1000 / 16 + 10);

  // The inline click mark waits for the click handler.
  ClearTextPage();
  layout(J("ア[=]イ"));
  g = graph_of(2);
  for (int i = 0; i < 20; ++i) frame();
  EXPECT_EQ(TextClickWait, 1);
  EXPECT_FALSE(contains(frame(), g));
  TextClickWait = 2;
  frames = 0;
  while (!contains(frame(), g) && frames < 30) ++frames;
  EXPECT_LT(frames, 30);
  EXPECT_EQ(TextClickWait, 0);
}

TEST_F(PageTest, ShowingEverythingDropsActionsButKeepsANewPage) {
  layout(J("アイ[CV v1]ウ[P]エ"));
  ShowAllGlyphs();
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_EQ(SoundHandles.voice, -1);
  EXPECT_EQ(TypingState, 0);
  // Only the part after the new page is drawn.
  std::vector<int> shown = frame();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], graph_of(GlyphList.count - 1));
}

TEST_F(PageTest, CompressedLinesUseASmallerPitch) {
  SysVar[187] = 0;
  SysVar[185] = 0;
  layout(J("ア\\nイ\\nウ\\nエ[F 1]オ"));
  ShowAllGlyphs();
  frame();
  std::vector<int> glyphs;
  for (int i = 0; i < GlyphList.count; ++i)
    if (GlyphList.entries[i].kind != 1) glyphs.push_back(i);
  ASSERT_EQ(glyphs.size(), 5u);
  const int ys[5] = {4, 30 - 8 + 4, 2 * (30 - 8) + 4, 3 * (30 - 8) + 4,
                     3 * 30 + 12 - 24 * 2 / 3};  // large glyphs keep their own y
  for (int k = 0; k < 5; ++k) {
    int x, y;
    glyph_origin(GlyphList.entries[glyphs[k]], &x, &y);
    EXPECT_TRUE(GlyphDrawnFullyAt(glyphs[k], x, ys[k])) << k;
    EXPECT_FALSE(GlyphDrawnFullyAt(glyphs[k], x, ys[k] + 1)) << k;
  }
  LargeGlyphMode = 0;
}

TEST_F(PageTest, RevealEffectsDrawPartsAndStretches) {
  // Each effect part-way through its reveal, against the glyph drawn plainly at the same point.
  auto draw_with_effect = [&](int effect, int* c) {
    ClearTextPage();
    layout("[E " + std::to_string(effect) + "]" + J("ア"));
    GlyphList.entries[0].timer = 100;
    const int fade = TypewriterState.fade_step != 0 ? TypewriterState.fade_step : 100;
    *c = std::clamp(100 - fade, 0, 255);  // how far the reveal still has to go
    DrawOnBackground();
    return drawn_box();
  };
  int c = 0;
  const Box plain = draw_with_effect(0, &c);
  ASSERT_FALSE(plain.empty());
  ASSERT_GT(c, 0);
  EXPECT_TRUE(GlyphShows(0));
  int x, y;
  glyph_origin(GlyphList.entries[0], &x, &y);
  EXPECT_FALSE(GlyphDrawnFullyAt(0, x, y));  // in place, not yet opaque
  const int w = FontMetrics.cell_width, h = FontMetrics.cell_height;
  {
    SCOPED_TRACE("effect 1: the glyph's top rows, lowered by what is still hidden");
    const Box b = draw_with_effect(1, &c);
    const int dh = c * h / 255;
    EXPECT_EQ(b.y1, plain.y1 + dh);
    EXPECT_EQ(b.y2, std::min(plain.y2, y + h - dh - 1) + dh);
    EXPECT_EQ(b.x1, plain.x1);
    EXPECT_EQ(b.x2, plain.x2);
  }
  {
    SCOPED_TRACE("effect 2: the glyph's right columns, at the left of the cell");
    const Box b = draw_with_effect(2, &c);
    const int dw = c * w / 255;
    EXPECT_EQ(b.x1, std::max(plain.x1 - dw, x));
    EXPECT_EQ(b.x2, plain.x2 - dw);
    EXPECT_EQ(b.y1, plain.y1);
    EXPECT_EQ(b.y2, plain.y2);
  }
  {
    SCOPED_TRACE("effect 3: smaller about the cell's centre");
    const Box b = draw_with_effect(3, &c);
    EXPECT_FALSE(b.empty());
    EXPECT_LT(b.width(), plain.width());
    EXPECT_LT(b.height(), plain.height());
  }
  {
    SCOPED_TRACE("effect 6: larger about the cell's centre");
    const Box b = draw_with_effect(6, &c);
    EXPECT_GT(b.width(), plain.width());
    EXPECT_GT(b.height(), plain.height());
  }
  {
    SCOPED_TRACE("effect 7: nothing");
    EXPECT_TRUE(draw_with_effect(7, &c).empty());
  }
}

TEST_F(PageTest, PageEndWritesTheBacklog) {
  struct Case {
    std::vector<std::string> lines;
    std::string text;
    std::string voices;
  };
  std::vector<Case> cases = {
      {{J("あ[S 10][E 1]い")}, J("あい"), ""},
      {{J("[cv a01]あ"), J("[CV B02]い[cv c03]")}, J("あ\nい"), "a01,c03"},
      {{J("あ\\nい"), "", J("う")}, J("あい\nう"), ""},
      {{J("ソn表N―n")}, J("ソn表N―n"), ""},
      {{J("ゾ[NAME x]ゾ")}, J("ゾゾ"), ""},
      {{J("あ[開きっぱなし")}, J("あ[開きっぱなし"), ""},
      {{"[W 5][=]"}, "", ""},
      // A middle message that is only a voice tag leaves one line feed between its neighbours.
      {{"AAA", "[cv v1]", "BBB"}, "AAA\nBBB", "v1"},
      {{"AAA", "[cv v1]", "[cv v2]", "BBB"}, "AAA\nBBB", "v1,v2"},
  };
  for (const Case& c : cases) {
    std::string voices;
    EXPECT_EQ(BacklogTextOfPage(c.lines, voices), c.text);
    EXPECT_EQ(voices, c.voices);
  }

  BgName = "BG01";
  PageSpeakerName = J("太郎");
  SpriteCount = 2;
  SpriteNames[0] = "A";
  SpriteNames[1] = "B";
  PageScriptLine = 42;
  layout(J("[cv v9]こんにちは"));
  ClearTextPage();
  ASSERT_EQ(BacklogTextList.size(), 1u);
  EXPECT_EQ(BacklogTextList[0], J("こんにちは"));
  EXPECT_EQ(BacklogSceneList[0], "BG01");
  EXPECT_EQ(BacklogVoiceList[0], J("太郎") + ",v9");
  EXPECT_EQ(BacklogSpriteList[0], "A,B,42");
  EXPECT_TRUE(PageLines.empty());
  EXPECT_TRUE(PageVoiceNames.empty());

  SysVar[150] = 1;
  SysVar[151] = 200;
  SysVar[157] = 10;
  SysVar[158] = 20;
  SpriteCount = -1;
  layout("x");
  ClearTextPage();
  EXPECT_EQ(BacklogSceneList[1], "BG01,200,10,20");
  EXPECT_EQ(BacklogSpriteList[1], "A,42");
  SysVar[150] = 0;

  // An all-tag page adds nothing; nor does a page with no game running.
  layout("[W 5]");
  ClearTextPage();
  SysVar[1] = 0;
  layout("y");
  ClearTextPage();
  EXPECT_EQ(BacklogTextList.size(), 2u);
  SysVar[1] = 1;

  for (int i = 0; i < 299; ++i) {
    layout("p" + std::to_string(i));
    ClearTextPage();
  }
  EXPECT_EQ(BacklogTextList.size(), 251u);
  EXPECT_EQ(BacklogSceneList.size(), 251u);
  EXPECT_EQ(BacklogVoiceList.size(), 251u);
  EXPECT_EQ(BacklogSpriteList.size(), 251u);
  EXPECT_EQ(BacklogTextList.back(), "p298");
}

TEST_F(PageTest, NamePlateRulesAtThePageEnd) {
  struct Case { int text_only, s40, state, after; } cases[] = {
      {1, 0, 1, 0}, {0, 1, 1, 0}, {0, 0, 1, 2}, {0, 0, 0, 0}, {1, 0, 2, 2},
  };
  for (const Case& c : cases) {
    EngineConfig.NamePlateTextOnly = c.text_only;
    SysVar[40] = c.s40;
    NamePlateState = c.state;
    SpeakerName = "x";
    ClearTextPage();
    EXPECT_EQ(NamePlateState, c.after);
  }
  EngineConfig.NamePlateTextOnly = 0;
  SysVar[40] = 0;
  // A plate kept from the last page goes when the next message starts.
  NamePlateState = 2;
  layout("a");
  EXPECT_EQ(NamePlateState, 0);
  EXPECT_EQ(SpeakerName, "");
}

TEST_F(PageTest, InstantPageShowsWhatFitsAndDoesNotReplayActions) {
  ShowTextPageInstant(-1, {"a", "b", "c", "d", "e"});
  int glyphs = 0;
  for (int i = 0; i < GlyphList.count; ++i) glyphs += GlyphList.entries[i].kind != 1;
  EXPECT_EQ(glyphs, 3);
  EXPECT_EQ(GlyphList.entries[0].colour, 0xFFFFFFFFu);
  EXPECT_EQ(GlyphList.entries[0].timer, 0);

  ShowTextPageInstant(0xFF00FF00, {"a[CV v1][W 100]", "b"});
  EXPECT_EQ(GlyphList.entries[0].colour, 0xFF00FF00u);
  frame();
  frame();
  EXPECT_EQ(SoundHandles.voice, -1);
  // The string that ended with a tag left the next one on its line.
  int last = GlyphList.count - 1;
  EXPECT_EQ(GlyphList.entries[last].line, 1);
  EXPECT_EQ(GlyphList.entries[last].x, 12);
  EXPECT_EQ(frame().size(), 2u);
}
