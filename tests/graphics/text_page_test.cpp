// Typewriter reveal, inline commands, showing everything, the page end with its backlog
// entry, and the instant page display.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/sprites.h"
#include "graphics/glyph_atlas.h"
#include "graphics/message_layout.h"
#include "graphics/text_page.h"
#include "core/engine_config.h"
#include "graphics/text_pending.h"
#include "graphics/text_window.h"
#include "platform/kit.h"
#include "platform/sjis.h"
#include "sound/sound.h"
#include "support/sound_fixture.h"

namespace {

std::string J(const char* utf8) { return utf8_to_sjis(utf8); }

struct PageTest : ::testing::Test {
  testsupport::SoundGameFolder game;
  void SetUp() override {
    // A voice archive with one short voice, "V1", on the headless host's null sink.
    kit_select_host(KitHost::headless);
    game.voice("V1", vtool::make_sine(22050, 1, 0.3, 440, 8000));
    ASSERT_TRUE(game.build());
    ASSERT_EQ(InitSound(), 0);
    text_sys(190) = 10;
    text_sys(191) = 3;
    text_sys(192) = 24;
    text_sys(193) = 30;
    text_sys(14) = 1;
    text_sys(1) = 1;
    TextSpeed = 180;
    EngineConfig.MessageFontBaseSize = 24;
    ComputeFontMetrics();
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
  // Draws one frame; returns the graphs drawn with a visible blend.
  std::vector<int> frame() {
    text_draw_log().clear();
    DrawMessageGlyphs(255);
    std::vector<int> shown;
    for (const TextDrawRecord& r : text_draw_log())
      if (r.blend > 0) shown.push_back(r.graph);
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
  for (const TextDrawRecord& r : text_draw_log()) EXPECT_EQ(r.blend, 255);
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
  EXPECT_EQ(text_click_wait(), 1);
  EXPECT_FALSE(contains(frame(), g));
  text_click_wait() = 2;
  frames = 0;
  while (!contains(frame(), g) && frames < 30) ++frames;
  EXPECT_LT(frames, 30);
  EXPECT_EQ(text_click_wait(), 0);
}

TEST_F(PageTest, ShowingEverythingDropsActionsButKeepsANewPage) {
  layout(J("アイ[CV v1]ウ[P]エ"));
  ShowAllGlyphs();
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_EQ(SoundHandles.voice, -1);
  EXPECT_EQ(TypingState, 0);
  // Only the part after the new page is drawn.
  std::vector<int> shown = frame();
  EXPECT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], graph_of(GlyphList.count - 1));
}

TEST_F(PageTest, CompressedLinesUseASmallerPitch) {
  text_sys(187) = 0;
  text_sys(185) = 0;
  layout(J("ア\\nイ\\nウ\\nエ[F 1]オ"));
  ShowAllGlyphs();
  frame();
  std::vector<int> ys;
  for (const TextDrawRecord& r : text_draw_log()) ys.push_back(r.y);
  ASSERT_EQ(ys.size(), 5u);
  EXPECT_EQ(ys[0], 4);
  EXPECT_EQ(ys[1], 30 - 8 + 4);
  EXPECT_EQ(ys[3], 3 * (30 - 8) + 4);
  EXPECT_EQ(ys[4], 3 * 30 + 12 - 24 * 2 / 3);  // large glyphs keep their own y
  LargeGlyphMode = 0;
}

TEST_F(PageTest, RevealEffectsDrawPartsAndStretches) {
  struct Case { int effect; int op; } cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {6, 2}, {7, -1}};
  for (const Case& c : cases) {
    ClearTextPage();
    layout("[E " + std::to_string(c.effect) + "]" + J("ア"));
    GlyphList.entries[0].timer = 100;
    text_draw_log().clear();
    DrawMessageGlyphs(255);
    if (c.op < 0) {
      EXPECT_TRUE(text_draw_log().empty()) << c.effect;
    } else {
      ASSERT_EQ(text_draw_log().size(), 1u) << c.effect;
      EXPECT_EQ(text_draw_log()[0].op, c.op) << c.effect;
    }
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

  text_bg_name() = "BG01";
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

  text_sys(150) = 1;
  text_sys(151) = 200;
  text_sys(157) = 10;
  text_sys(158) = 20;
  SpriteCount = -1;
  layout("x");
  ClearTextPage();
  EXPECT_EQ(BacklogSceneList[1], "BG01,200,10,20");
  EXPECT_EQ(BacklogSpriteList[1], "A,42");
  text_sys(150) = 0;

  // An all-tag page adds nothing; nor does a page with no game running.
  layout("[W 5]");
  ClearTextPage();
  text_sys(1) = 0;
  layout("y");
  ClearTextPage();
  EXPECT_EQ(BacklogTextList.size(), 2u);
  text_sys(1) = 1;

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
    text_sys(40) = c.s40;
    NamePlateState = c.state;
    SpeakerName = "x";
    ClearTextPage();
    EXPECT_EQ(NamePlateState, c.after);
  }
  EngineConfig.NamePlateTextOnly = 0;
  text_sys(40) = 0;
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
