// The backlog: the line list of the backlog screen, its scrolling and voice buttons, the drag,
// and the wheel replay that shows older pages in the text window and restores the present,
// with the voices heard through the headless mixer.
#include "screens/backlog.h"

#include <gtest/gtest.h>

#include "graphics/background.h"
#include "graphics/message_layout.h"
#include "graphics/sprites.h"
#include "graphics/text_page.h"
#include "graphics/text_window.h"
#include "platform/graph.h"
#include "platform/sjis.h"
#include "sound/sound_test_support.h"

namespace {

std::string sj(const char* utf8) { return utf8_to_sjis(utf8); }

// Each line's text; a header line is marked "[H]".
std::vector<std::string> texts_of(const std::vector<BacklogLine>& lines) {
  std::vector<std::string> out;
  for (const BacklogLine& l : lines) out.push_back((l.header ? "[H]" : "") + l.text);
  return out;
}

TEST(BacklogLines, BuildTable) {
  struct Row {
    const char* what;
    std::vector<std::string> texts, voices;
    int w, blanks;
    std::vector<std::string> lines;
  } rows[] = {
      {"no speaker, no voices: no header", {"abc"}, {","}, 10, 0, {"abc"}},
      {"blank lines before each entry", {"a", "b"}, {",", ","}, 10, 2, {"", "", "a", "", "", "b"}},
      {"speaker and voices make a header", {"hi"}, {"MINA,V1,V2"}, 10, 0, {"[H]MINA,V1,V2", "hi"}},
      {"a voice without a speaker", {"x"}, {",V1"}, 10, 0, {"[H],V1", "x"}},
      {"single-byte text wrapped at w", {"abcdefg"}, {","}, 3, 0, {"abc", "def", "g"}},
      {"double-byte text never split", {sj("アイウ")}, {","}, 3, 0, {sj("ア"), sj("イ"), sj("ウ")}},
      {"a single-byte character before a double-byte one at the cut", {sj("aアイ")}, {","}, 2, 0,
       {"a", sj("ア"), sj("イ")}},
      {"a single-byte character and a double-byte one filling the line", {sj("aアbイ")}, {","}, 3, 0,
       {sj("aア"), sj("bイ")}},
      {"half-width kana are single bytes", {sj("ｱｲｳｴ")}, {","}, 3, 0, {sj("ｱｲｳ"), sj("ｴ")}},
      {"half-width kana before a double-byte character", {sj("ｱｲア")}, {","}, 3, 0, {sj("ｱｲ"), sj("ア")}},
      {"a line feed ends the line", {"ab\ncdef"}, {","}, 3, 0, {"ab", "cde", "f"}},
      {"w below 2 still ends", {"abc"}, {","}, -5, 0, {"ab", "c"}},
      {"text beginning with > is no header", {">x"}, {","}, 10, 0, {">x"}},
  };
  for (const Row& r : rows) {
    const std::vector<BacklogLine> lines = BuildBacklogLines(r.texts, r.voices, r.w, r.blanks);
    EXPECT_EQ(texts_of(lines), r.lines) << r.what;
  }
}

TEST(BacklogDrag, PositionTable) {
  struct Row {
    int lines, visible, track_bottom, d, p;
  } rows[] = {
      {30, 10, 100, 100, 1},  // the bottom of the track: the newest
      {30, 10, 100, 0, 22},   // the top: lines - visible + 1 + 1
      {30, 10, 100, 50, 11},
      {30, 10, 100, -40, 22},  // clamped
      {30, 10, 100, 400, 1},
      {30, 10, 0, 10, 1},  // no track: no division
  };
  for (const Row& r : rows) EXPECT_EQ(BacklogDragPosition(r.lines, r.visible, r.track_bottom, r.d), r.p) << r.d;
}

struct BacklogTest : soundtest::SoundTest {
  void SetUp() override {
    SoundTest::SetUp();
    ClearBacklog();
    PageLines.clear();
    set_graphics_mode(800, 600, 32, 0);
    ASSERT_EQ(kit_init(), 0);
    EngineConfig.ScreenWidth = 800;
    EngineConfig.ScreenHeight = 600;
    int* bl = EngineConfig.BacklogLayout;
    bl[8] = 600;   // panel width
    bl[9] = 420;   // panel height: (420 - 20) / 40 = 10 lines
    bl[10] = 100;  // panel x
    bl[11] = 100;  // panel y
    bl[13] = 40;   // voice button x
    TextPitch.x = 24;
    GameMode = 1;
    SysVar[S_PlayState] = 1;
  }
  void TearDown() override {
    SoundTest::TearDown();
    kit_end();
  }
  void entries(int n) {
    for (int k = 0; k < n; ++k) {
      BacklogTextList.push_back("page " + std::to_string(k));
      BacklogSceneList.push_back("S00" + std::to_string(k % 10) + "0");
      BacklogVoiceList.push_back(k % 2 ? "MINA,V" + std::to_string(k) : ",");
      BacklogSpriteList.push_back("SPR" + std::to_string(k) + ",," + std::to_string(100 + k));
    }
  }
};

TEST_F(BacklogTest, ScreenShowsTheNewestLastAndScrollsToTheTop) {
  entries(8);  // 8 texts + 4 headers = 12 lines
  OpenBacklogScreen();
  ASSERT_EQ(SystemScreenId, 2);
  auto& st = BacklogScreenState;
  ASSERT_EQ(st.visible, 10);
  ASSERT_EQ(st.lines.size(), 12u);
  EXPECT_EQ(st.lines.back().text, "page 7");
  // p = 1: lines 2..11, the newest last; its header put voice V7 on its own line.
  EXPECT_EQ(st.voices[8], "V7");
  EXPECT_TRUE(st.voices[9].empty());
  // The wheel up goes on up to lines + 1 while the view stays at the top.
  for (int i = 0; i < 20; ++i) HandleBacklogWheel(1);
  EXPECT_EQ(st.p, 13);
  EXPECT_EQ(st.thumb_offset, 0);
  for (int i = 0; i < 20; ++i) HandleBacklogWheel(-1);
  EXPECT_EQ(st.p, 1);
  CloseBacklogScreen();
  EXPECT_EQ(SystemScreenId, 0);
}

TEST_F(BacklogTest, AHeaderWithThreeVoicesFillsThreeSlotsAndDropsBelowTheLast) {
  BacklogTextList = {"a", "b"};
  BacklogVoiceList = {"MINA,V1,V2,V3", "HARU,W1,W2,W3"};
  OpenBacklogScreen();
  auto& st = BacklogScreenState;
  // Lines: >MINA, a, >HARU, b: all visible from the top (first 0).
  EXPECT_EQ(st.voices[0], "V1");
  EXPECT_EQ(st.voices[1], "V2");
  EXPECT_EQ(st.voices[2], "W1");  // the next header's voices start on its own line
  EXPECT_EQ(st.voices[3], "W2");
  EXPECT_EQ(st.voices[4], "W3");
  // A panel of two visible lines drops the voices below it.
  CloseBacklogScreen();
  EngineConfig.BacklogLayout[9] = 100;  // (100 - 20) / 40 = 2
  OpenBacklogScreen();
  EXPECT_EQ(st.visible, 2);
  EXPECT_EQ(st.voices[0], "W1");
  EXPECT_EQ(st.voices[1], "W2");
  for (int i = 2; i < kBacklogVoiceSlots; ++i) EXPECT_TRUE(st.voices[i].empty()) << i;
  // A panel taller than twenty lines is held at twenty.
  CloseBacklogScreen();
  EngineConfig.BacklogLayout[9] = 2000;
  OpenBacklogScreen();
  EXPECT_EQ(st.visible, kBacklogVoiceSlots);
  CloseBacklogScreen();
}

TEST_F(BacklogTest, TheVoiceButtonReplaysThatVoice) {
  game.voice("V1", soundtest::tone(0.5, 440));
  start();
  BacklogTextList = {"a"};
  BacklogVoiceList = {"MINA,V1"};
  OpenBacklogScreen();
  auto& st = BacklogScreenState;
  ASSERT_EQ(st.voices[0], "V1");
  st.voice_w = st.voice_h = 20;
  MouseX = 45;
  MouseY = 105;
  EXPECT_EQ(UpdateBacklogHover(), 10);
  EXPECT_EQ(IsVoicePlaying(), 0);
  HandleBacklogClick(1);
  EXPECT_EQ(IsVoicePlaying(), 1);
  EXPECT_GT(info(SoundHandles.voice).frames, 0);
  CloseBacklogScreen();
}

TEST_F(BacklogTest, WheelReplayStepsBackToTheOldestAndRestoresThePresent) {
  game.voice("V1", soundtest::tone(0.5, 440));
  game.voice("V3", soundtest::tone(0.7, 440));
  start();
  entries(4);
  BgName = "SF84";
  SpeakerName = "NOW";
  SpriteNames[0] = "NOWSPR";
  SpriteCount = 1;
  PageLines = {"the present page"};
  PageScriptLine = 77;
  EnterWheelReplay();
  ASSERT_EQ(SystemScreenId, 3);
  // p = 1: the newest entry (3), its background, sprites, script line and voice.
  EXPECT_EQ(BgName, "S0030");
  EXPECT_EQ(SpriteNames[0], "SPR3");
  EXPECT_EQ(SpriteCount, 1);
  EXPECT_EQ(PageScriptLine, 103);
  EXPECT_EQ(IsVoicePlaying(), 1);
  EXPECT_EQ(info(SoundHandles.voice).frames, 22050 * 7 / 10);
  for (int i = 0; i < 10; ++i) HandleWheelReplayWheel(1);
  EXPECT_EQ(BacklogScreenState.p, 4) << "stepped past the oldest entry";
  EXPECT_EQ(BgName, "S0000");
  EXPECT_EQ(SpriteNames[0], "SPR0");
  // Down to the newest, then one more step leaves and restores everything.
  for (int i = 0; i < 3; ++i) HandleWheelReplayWheel(-1);
  EXPECT_EQ(BacklogScreenState.p, 1);
  EXPECT_EQ(SystemScreenId, 3);
  HandleWheelReplayWheel(-1);
  EXPECT_EQ(SystemScreenId, 0);
  EXPECT_EQ(BgName, "SF84");
  EXPECT_EQ(SpeakerName, "NOW");
  EXPECT_EQ(SpriteNames[0], "NOWSPR");
  EXPECT_EQ(SpriteCount, 1);
  EXPECT_EQ(PageScriptLine, 77);
}

TEST_F(BacklogTest, WheelReplayZoomCells) {
  // The background takes a zoom request (S150 1) or a zoom end (3) as it shows the picture, so
  // after each step S150 reads on (nonzero) or off (0).
  BacklogTextList = {"zoomed", "plain"};
  BacklogSceneList = {"S0010,150,300,200", "S0020"};
  BacklogVoiceList = {",", ","};
  BacklogSpriteList = {"", ""};
  BgName = "S0030";
  EnterWheelReplay();
  EXPECT_EQ(SysVar[150], 0);
  HandleWheelReplayWheel(1);
  EXPECT_NE(SysVar[150], 0) << "a zoomed entry did not zoom";
  EXPECT_EQ(SysVar[151], 150);
  EXPECT_EQ(SysVar[153], 300);
  EXPECT_EQ(SysVar[154], 200);
  // Back to the plain entry while the zoom is on: it ends.
  HandleWheelReplayWheel(-1);
  EXPECT_EQ(SysVar[150], 0);
  // Leaving after a zoomed entry: the zoom that was off when the replay began is ended.
  HandleWheelReplayWheel(1);
  ASSERT_NE(SysVar[150], 0);
  HandleWheelReplayClick(2);
  EXPECT_EQ(SystemScreenId, 0);
  EXPECT_EQ(SysVar[150], 0);
  EXPECT_EQ(SysVar[151], 0);
  // A zoom that was on when the replay began comes back after the plain entry ended it.
  SysVar[150] = 2;
  SysVar[151] = 120;
  EnterWheelReplay();
  EXPECT_EQ(SysVar[150], 0);
  HandleWheelReplayClick(2);
  EXPECT_NE(SysVar[150], 0);
  EXPECT_EQ(SysVar[151], 120);
}

}  // namespace
