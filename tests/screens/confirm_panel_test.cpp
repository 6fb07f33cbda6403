// The confirmation panel: layout from its pictures, opening, hover, yes/no by mouse and keys, the
// blink before closing, the notice, the kind that has one button, acting at once at the title;
// the name entry with typed text (refused and accepted names, Escape, the length limit, what is
// written to the settings store); and the blocking message screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/engine_config.h"
#include "core/mode_cells.h"
#include "engine/engine_reset.h"
#include "engine/input_dispatch.h"
#include "graphics/glyph_atlas.h"
#include "graphics/picture_fixtures.h"
#include "platform/graph.h"
#include "platform/kit.h"
#include "platform/settings_store.h"
#include "platform/soft_image.h"
#include "platform/sjis.h"
#include "screens/confirm_panel.h"
#include "screens/name_entry.h"
#include "screens/system_defs.h"
#include "interpreter/script_interp.h"
#include "script/script_vars.h"
#include "support/test_support.h"

namespace {

struct ConfirmPanelTest : ::testing::Test {
  picfix::Game* game = nullptr;
  std::string settings;
  void SetUp() override {
    ResetEngineState();
    for (int32_t& s : SysVar) s = 0;
    for (int32_t& g : VarG) g = 0;
    kit_select_host(KitHost::headless);
    ASSERT_EQ(set_graphics_mode(800, 600, 32, 60), 0);
    ASSERT_EQ(kit_init(), 0);
    game = new picfix::Game();
    game->vro_member(0, "SYS_PANEL", picfix::vro(400, 200, 0xFF283C5A));
    const char* buttons[6] = {"SYS_PANEL_O1", "SYS_PANEL_O2", "SYS_PANEL_Y1", "SYS_PANEL_Y2", "SYS_PANEL_N1", "SYS_PANEL_N2"};
    for (int i = 0; i < 6; ++i) game->vro_member(0, buttons[i], picfix::vro(100, 36, 0xFF000010u + i));
    game->vro_member(0, "PANEL_PIC", picfix::vro(120, 40, 0xFFE0C020));
    game->apply();
    settings = game->dir + "/registry.ini";
    settings_set_file(settings);
    EngineConfig.ScreenWidth = 800;
    EngineConfig.ScreenHeight = 600;
    EngineConfig.RegistryMakerKey = "Maker";
    EngineConfig.RegistrySection = "Game";
    const char* defaults[4] = {"ミナ", "ハル", "先生", "店主"};
    for (int i = 0; i < 4; ++i) EngineConfig.EngineConfigNames[i] = EngineConfig.DefaultNames[i] = utf8_to_sjis(defaults[i]);
    SetDefaultPanelMessages();
    SysVar[1] = 1;
    ScriptMenuReady = 1;
    TitleMode = 0;
    NameEntryField = 0;
    GameMode = 0;
  }
  void TearDown() override {
    CloseConfirmPanel();
    kit_end();
    delete game;
    ResetEngineState();
  }
  void at(int x, int y) {
    MouseX = x;
    MouseY = y;
    UpdateConfirmPanelHover();
  }
  // n frames of the panel: drawn and presented.
  void frames(int n) {
    for (int i = 0; i < n && ConfirmKind != 0; ++i) {
      DrawConfirmPanel();
      present_frame();
    }
  }
  void script(const std::vector<std::string>& lines) {
    std::vector<std::string> shifted;
    int now = headless_frames_presented();
    for (const std::string& l : lines) {
      size_t sp = l.find(' ');
      shifted.push_back(std::to_string(now + std::stoi(l.substr(0, sp))) + l.substr(sp));
    }
    std::string error;
    ASSERT_EQ(headless_set_script_input(shifted, &error), 0) << error;
  }
  std::string stored(const char* name) {
    settings_reload();
    return sjis_to_utf8(settings_read_string(GameRegistryKey(), GameRegistrySection(), name, "(none)"));
  }
};

}  // namespace

TEST(NameRule, OnlyDoubleByteNamesAreTaken) {
  const std::string def = utf8_to_sjis("ミナ");
  struct Case {
    std::string text;
    bool taken;
    std::string out;
  } cases[] = {
      {"", true, def},
      {utf8_to_sjis("ユイ"), true, utf8_to_sjis("ユイ")},
      {utf8_to_sjis("ＡＢ"), true, utf8_to_sjis("ＡＢ")},
      {"Yui", false, ""},
      {utf8_to_sjis("ユ") + "i", false, ""},
      {"i" + utf8_to_sjis("ユ"), false, ""},
      {utf8_to_sjis("ユ") + "\x83", false, ""},  // a lead byte without its trail byte
      {"\xB1\xB2", false, ""},                   // half-width katakana are single bytes
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(AcceptEnteredName(c.text, def, out), c.taken) << sjis_to_utf8(c.text);
    if (c.taken) EXPECT_EQ(out, c.out);
  }
}

TEST(NoticeFade, AlphaCurve) {
  const int expect[][2] = {{1, 32}, {7, 224}, {8, 255}, {23, 255}, {24, 255}, {25, 223}, {31, 31}, {32, 0}, {40, 0}};
  for (const auto& e : expect) EXPECT_EQ(NoticeAlpha(e[0]), e[1]) << e[0];
}

TEST_F(ConfirmPanelTest, LayoutFromThePictures) {
  OpenConfirmPanel(PanelMessages[PmExit], CpExit);
  const ConfirmPanelStateRecord& p = ConfirmPanelState;
  EXPECT_EQ(ConfirmKind, CpExit);
  EXPECT_EQ(p.state, 1);
  EXPECT_EQ(p.px, 200);
  EXPECT_EQ(p.py, 200);
  EXPECT_EQ(p.b1x, 250);
  EXPECT_EQ(p.b1y, 348);
  EXPECT_EQ(p.b2x, 450);
  EXPECT_EQ(p.b2y, 348);
  CloseConfirmPanel();
  // The settings file's button offsets; kind 10's single button in the middle.
  EngineConfig.ConfirmPanelLayout[0] = 5;
  EngineConfig.ConfirmPanelLayout[1] = -6;
  EngineConfig.ConfirmPanelLayout[2] = 7;
  EngineConfig.ConfirmPanelLayout[3] = -8;
  OpenConfirmPanel(PanelMessages[PmCantSave], CpCantSave);
  EXPECT_EQ(p.b1x, 255);
  EXPECT_EQ(p.b1y, 342);
  EXPECT_EQ(p.b2x, (255 + 457) / 2);
  EXPECT_EQ(p.b2y, 340);
}

TEST_F(ConfirmPanelTest, OpeningThenNoAndRightClickClose) {
  OpenConfirmPanel(PanelMessages[PmTitle], CpTitle);
  // Hover waits for the opening to end; a click during the opening ends it and is handled.
  at(460, 360);
  EXPECT_EQ(ConfirmPanelState.hovered, 0);
  HandleConfirmPanelClick(1);
  EXPECT_EQ(ConfirmPanelState.state, 0);
  EXPECT_EQ(ConfirmKind, CpTitle) << "a click on nothing closes nothing";
  at(460, 360);
  EXPECT_EQ(ConfirmPanelState.hovered, 2);
  HandleConfirmPanelClick(1);
  EXPECT_EQ(ConfirmKind, 0) << "no closes";
  EXPECT_EQ(SysVar[1], 1) << "no did not go back to the title";

  OpenConfirmPanel(PanelMessages[PmTitle], CpTitle);
  frames(7);
  EXPECT_EQ(ConfirmPanelState.state, 0) << "the opening lasts seven frames";
  HandleConfirmPanelClick(2);
  EXPECT_EQ(ConfirmKind, 0) << "a right click closes";
}

TEST_F(ConfirmPanelTest, YesActsOnceBlinksAndClosesAfterTwentyFrames) {
  OpenConfirmPanel(PanelMessages[PmExit], CpExit);
  frames(7);
  at(260, 350);
  EXPECT_EQ(ConfirmPanelState.hovered, 1);
  HandleConfirmPanelClick(1);
  EXPECT_EQ(QuitRequested, 1);
  EXPECT_EQ(ConfirmPanelState.state, 2);
  // Clicks and hovers are ignored during the blink.
  QuitRequested = 0;
  at(460, 360);
  EXPECT_EQ(ConfirmPanelState.hovered, 1);
  HandleConfirmPanelClick(1);
  HandleConfirmPanelClick(2);
  EXPECT_EQ(QuitRequested, 0) << "the action ran twice";
  EXPECT_EQ(ConfirmKind, CpExit);
  frames(20);
  EXPECT_EQ(ConfirmKind, CpExit);
  frames(1);
  EXPECT_EQ(ConfirmKind, 0) << "the panel closes with the 21st frame of the blink";
}

TEST_F(ConfirmPanelTest, YesAndNoByKeys) {
  // Enter is a left click and Escape a right click, at the pointer.
  GameMode = 1;
  OpenConfirmPanel(PanelMessages[PmTitle], CpTitle);
  frames(7);
  script({"0 move 300 360", "1 press Escape"});
  ProcessInput();
  present_frame();
  ProcessInput();
  EXPECT_EQ(ConfirmKind, 0) << "Escape did not close";
  OpenConfirmPanel(PanelMessages[PmExit], CpExit);
  frames(7);
  script({"0 move 300 360", "1 press Return"});
  ProcessInput();
  present_frame();
  ProcessInput();
  EXPECT_EQ(QuitRequested, 1) << "Enter on yes did not end the game";
}

TEST_F(ConfirmPanelTest, SingleButtonKindCannotGetStuck) {
  OpenConfirmPanel(PanelMessages[PmCantSave], CpCantSave);
  frames(7);
  // Where a first button would be there is none: no hover, no blink.
  at(260, 350);
  EXPECT_EQ(ConfirmPanelState.hovered, 0);
  HandleConfirmPanelClick(1);
  EXPECT_EQ(ConfirmPanelState.state, 0);
  EXPECT_EQ(ConfirmKind, CpCantSave);
  at(360, 360);
  EXPECT_EQ(ConfirmPanelState.hovered, 2);
  HandleConfirmPanelClick(1);
  EXPECT_EQ(ConfirmKind, 0);
}

TEST_F(ConfirmPanelTest, NoticeFadesOutAfter32Frames) {
  OpenConfirmPanel(PanelMessages[PmQuickSave], CpNotice);
  frames(31);
  EXPECT_EQ(ConfirmKind, CpNotice);
  frames(1);
  EXPECT_EQ(ConfirmKind, 0);
}

TEST_F(ConfirmPanelTest, AtTheTitleBackToTitleActsAtOnce) {
  TitleMode = 2;
  OpenConfirmPanel(PanelMessages[PmTitle], CpTitle);
  EXPECT_EQ(ConfirmKind, 0);
  EXPECT_EQ(SysVar[1], 0);
}

TEST_F(ConfirmPanelTest, NameEntryRefusesThenTakesAJapaneseName) {
  NameEntryField = 0;
  OpenConfirmPanel(PanelMessages[PmChangeName], CpNameEntry);
  ASSERT_EQ(ConfirmKind, CpNameEntry);
  script({"1 text Yui", "2 press Return", "5 text ユイ", "6 press Return"});
  frames(4);
  EXPECT_EQ(ConfirmKind, CpNameEntry) << "a single-byte name was taken";
  EXPECT_EQ(get_key_input_text(ConfirmPanelState.key_input), "") << "the entry did not start again empty";
  frames(4);
  EXPECT_EQ(ConfirmKind, 0);
  EXPECT_EQ(sjis_to_utf8(EngineConfig.EngineConfigNames[0]), "ユイ");
  EXPECT_EQ(NamesChanged, 1);
  EXPECT_EQ(SysVar[6], 1);
  EXPECT_EQ(stored("NAME1"), "ユイ");
  EXPECT_EQ(stored("NAME2"), "ハル");
  EXPECT_EQ(stored("NAME4"), "店主");
}

TEST_F(ConfirmPanelTest, NameEntryEscapeRestoresTheDefaultAndWritesFromTheEditedField) {
  EngineConfig.EngineConfigNames[1] = utf8_to_sjis("ケン");
  NameEntryField = 1;
  OpenConfirmPanel(PanelMessages[PmChangeName], CpNameEntry);
  script({"1 text タロウ", "2 press Escape"});
  frames(4);
  EXPECT_EQ(ConfirmKind, 0);
  EXPECT_EQ(sjis_to_utf8(EngineConfig.EngineConfigNames[1]), "ハル") << "Escape gives the default, not the previous name";
  EXPECT_EQ(NamesChanged, 0);
  EXPECT_EQ(SysVar[6], 0);
  EXPECT_EQ(stored("NAME1"), "(none)") << "names before the edited field are not written";
  EXPECT_EQ(stored("NAME2"), "ハル");
  EXPECT_EQ(stored("NAME3"), "先生");
}

TEST_F(ConfirmPanelTest, NameEntryEditing) {
  NameEntryField = 0;
  OpenConfirmPanel(PanelMessages[PmChangeName], CpNameEntry);
  // Twelve characters at most (a double-byte character counts once); Backspace deletes one.
  script({"1 text あいうえおかきくけこさしすせ", "2 press Backspace"});
  frames(4);
  EXPECT_EQ(sjis_to_utf8(get_key_input_text(ConfirmPanelState.key_input)), "あいうえおかきくけこさ");
  // The single button finishes the entry as Enter does.
  frames(1);
  at(460, 360);
  EXPECT_EQ(ConfirmPanelState.hovered, 2);
  HandleConfirmPanelClick(1);
  EXPECT_EQ(ConfirmKind, 0);
  EXPECT_EQ(sjis_to_utf8(EngineConfig.EngineConfigNames[0]), "あいうえおかきくけこさ");
}

TEST_F(ConfirmPanelTest, NameEntryOutsideTheFourNamesDoesNotOpen) {
  for (int field : {-1, 4, 255}) {
    NameEntryField = field;
    OpenConfirmPanel(PanelMessages[PmChangeName], CpNameEntry);
    EXPECT_EQ(ConfirmKind, 0) << field;
  }
}

TEST_F(ConfirmPanelTest, KeysGoToTheNameEntryOnly) {
  GameMode = 1;
  NameEntryField = 0;
  OpenConfirmPanel(PanelMessages[PmChangeName], CpNameEntry);
  script({"1 key A down"});
  present_frame();
  EXPECT_TRUE(ProcessInput()) << "a key press during the name entry is consumed";
}

TEST_F(ConfirmPanelTest, MessageScreenShowsTheTextAndWaitsForAKey) {
  script({"1 press Return"});
  ShowMessageAndWait(utf8_to_sjis("一行目\n二行目"));
  EXPECT_EQ(headless_frames_presented(), 1);
  int w = 0, h = 0;
  const std::vector<uint8_t>& px = headless_presented_pixels(&w, &h);
  auto at_px = [&](int x, int y) {
    const uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
    return (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
  };
  // Two lines: the box runs from y = 300 - 30 - 30 to 300 + 30 + 50.
  EXPECT_EQ(at_px(400, 245), 0x808080u);
  EXPECT_EQ(at_px(400, 238), 0x000000u);
  EXPECT_EQ(at_px(400, 378), 0x808080u);
  EXPECT_EQ(at_px(400, 382), 0x000000u);
  int white = 0;
  for (int y = 270; y < 330; ++y)
    for (int x = 300; x < 500; ++x) white += at_px(x, y) == 0xFFFFFF;
  EXPECT_GT(white, 50);
}

TEST_F(ConfirmPanelTest, NameEntryLeavesKeysToTheInputMethodWhileItComposes) {
  NameEntryField = 0;
  OpenConfirmPanel(PanelMessages[PmChangeName], CpNameEntry);
  // Escape and Enter during a composition are the input method's; the composition is drawn
  // after the text, and committing it ends the composition.
  script({"1 compose ゆい", "2 press Escape", "4 press Return", "6 compose", "7 text ユイ", "9 press Return"});
  frames(2);
  std::string composing;
  EXPECT_EQ(get_text_composition(composing), 1);
  EXPECT_EQ(sjis_to_utf8(composing), "ゆい");
  int w = 0, h = 0;
  const std::vector<uint8_t>& px = headless_presented_pixels(&w, &h);
  int white = 0;
  const int x0 = ConfirmPanelState.px + 80, y0 = ConfirmPanelState.py + 3 * ConfirmPanelState.h / 4 - 20;
  for (int y = y0; y < y0 + 30; ++y)
    for (int x = x0; x < x0 + 60; ++x) white += px[(static_cast<size_t>(y) * w + x) * 4 + 1] > 200;
  EXPECT_GT(white, 40) << "the composition is not drawn";
  frames(4);
  EXPECT_EQ(ConfirmKind, CpNameEntry) << "Escape or Enter of the input method closed the entry";
  frames(4);
  EXPECT_EQ(ConfirmKind, 0);
  EXPECT_EQ(sjis_to_utf8(EngineConfig.EngineConfigNames[0]), "ユイ");
}

TEST_F(ConfirmPanelTest, PictureTextShowsThePictureWhereCONFIRM_GRAPutsIt) {
  PanelPicturePlacement = {50, 30, 1};  // centred on x 50 of the panel
  OpenConfirmPanel(">PANEL_PIC", CpExit);
  EXPECT_EQ(ConfirmPanelState.has_picture, 1);
  EXPECT_EQ(ConfirmPanelState.picture_width, 120);
  frames(8);
  int w = 0, h = 0;
  const std::vector<uint8_t>& px = headless_presented_pixels(&w, &h);
  auto rgb = [&](int x, int y) {
    const uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
    return (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
  };
  // The picture spans x 200 + 50 - 60 .. + 120, y 230 .. 270; the panel around it.
  EXPECT_EQ(rgb(191, 231), 0xE0C020u);
  EXPECT_EQ(rgb(309, 269), 0xE0C020u);
  EXPECT_EQ(rgb(311, 250), 0x283C5Au);
  EXPECT_EQ(rgb(250, 272), 0x283C5Au);
}

TEST_F(ConfirmPanelTest, ThreeLinesAreCentredAroundTheTextTop) {
  SysVar[30] = static_cast<int32_t>(0xFFFFFFFFu);
  EngineConfig.TextWindowLayout[0] = 24;
  EngineConfig.MessageFontBaseSize = 24;
  ComputeFontMetrics();
  ChooseFontName("");
  FontAtlas.assign(static_cast<size_t>(GlyphCellCount) * FontMetrics.bytes_per_cell, 0);
  RasterizeGlyph(sjis_char_code(utf8_to_sjis("あ"), 0), 0);
  OpenConfirmPanel(utf8_to_sjis("あ\nああああああ\nああああああああああ"), CpExit);
  int w = 0, h = 0;
  ASSERT_EQ(get_soft_image_size(ConfirmPanelState.text_image, &w, &h), 0);
  const uint8_t* px = get_soft_image_pixels(ConfirmPanelState.text_image);
  // Inked pixels of the text image in a rectangle.
  auto ink = [&](int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += px[(static_cast<size_t>(y) * w + x) * 4 + 3] != 0;
    return n;
  };
  const int top = h / 4;
  // The lines are 1, 6 and 10 characters of 24 pixels, centred: they start at x 188, 128 and 80,
  // so x 188..212 shows line 1 on top, x 128..150 line 2 (line 3 lies below it) and x 80..100
  // line 3 alone. Their glyphs' first rows lie 32 pixels apart.
  auto first_row = [&](int x0, int x1) {
    for (int y = 0; y < h; ++y)
      if (ink(x0, y, x1, y + 1)) return y;
    return -1;
  };
  const int r1 = first_row(188, 212), r2 = first_row(128, 150), r3 = first_row(80, 100);
  ASSERT_GE(r1, 0) << "no text drawn";
  EXPECT_EQ(r2, r1 + 32);
  EXPECT_EQ(r3, r1 + 64);
  // The middle line sits at the text top (h / 4), the first one 32 pixels above it.
  EXPECT_GE(r1, top - 32);
  EXPECT_LT(r1, top - 8);
  // Nothing left of the centred lines.
  EXPECT_EQ(ink(0, 0, 80, h), 0);
  EXPECT_EQ(ink(0, 0, 128, r2 - 1), 0);
}
