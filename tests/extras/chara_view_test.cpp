// The character viewer: characters, bodies and faces composed into sprite names with wrapping and
// existence checks, fixed rows, backgrounds, the panels' hit test, hiding, the scroll mode and
// the close that gives back the background.
#include <gtest/gtest.h>

#include "extras/message_file.h"
#include "extras_fixture.h"
#include "graphics/sprite_definitions.h"
#include "graphics/sprites.h"
#include "graphics/message_layout.h"
#include "graphics/text_window.h"
#include "script/script_cells.h"

using namespace extrasfix;

namespace {

const char kCharaView[] =
    "#RULE_VIEWER\n:VIEW_0\n{\n}\n"
    ":VIEW_1\n{\nTYPE:4\nSET:2\nGRA:ROOM,BG_A,TOWN,BG_B\nCHARA:MINA,#MINA,HARU,#HARU\n"
    "SEL_Y:10,40,70,100,20\nSEL_X:0,30,200,20\nHIDE:280,0,320,20\nEXIT:280,200,320,240\n}\n"
    "{\nBODY:DRESS,1,UNIFORM,2\nFACE:SMILE,EMI,CRY,NAKI\n}\n"
    "{\nCONDITION:5\nBODY:COAT,1\nFACE:SMILE,EMI,ANGRY,OKO\n}\n"
    ":VIEW_2\n{\nTYPE:4\nSET:1\nGRA:ROOM,BG_A\nCHARA:TALL,TALL\nSCROLL:1\nCHR_FIX:0,0,0,1\n}\n{\n}\n"
 ":VIEW_4\n{\nTYPE:4\nSET:1\nAXIS_BTN:0,40,80,200,30,30\nCHARA:MINA,#MINA\nSEL_Y:10,40,70,100,20\nSEL_X:0,30,200,20\n"
    "CHR_DARK:0,0,0,128\n}\n{\nBODY:DRESS,1\nFACE:SMILE,EMI\n}\n"
    ":VIEW_3\n{\nTYPE:4\nSET:1\nCHARA:NOBODY,#NOBODY\nSEL_Y:10,40,70,100,20\nSEL_X:0,30,200,20\n}\n{\n}\n";

const char kSprites[] =
    "#RULE_SPR\n{\nPREFIX:MINA:CH_MINA_\nBODY:1:B1\nBODY:2:B2\nFACE:EMI:EMI:10:10\nFACE:NAKI:NAKI:10:10\n}\n"
    "{\nPREFIX:HARU:CH_HARU_\nBODY:1:B1\nFACE:EMI:EMI:10:10\n}\n";

class CharaViewTest : public ExtrasTest {
 protected:
  void SetUp() override {
    ExtrasTest::SetUp();
    picture("BG_A", kW, kH, 0xFF203040);
    picture("BG_B", kW, kH, 0xFF604020);
    picture("TALL", 100, 600, 0xFF808080);
    for (const char* n : {"CH_MINA_B1", "CH_MINA_B2", "CH_HARU_B1"}) picture(n, 60, 120, 0xFFC0C0C0);
    for (const char* n : {"CH_MINA_EMI", "CH_MINA_NAKI", "CH_HARU_EMI"}) picture(n, 20, 20, 0xFFFF8080);
    picture("charview_item", 100, 20, 0xFF000040);
    for (const char* n : {"charview_left", "charview_right", "charview_hide", "charview_back", "charview_left_on",
                          "charview_right_on", "charview_hide_on", "charview_back_on", "charview_item_on"})
      picture(n, 20, 20, 0xFF404040);
    scripts["_VIEW"] = kCharaView;
    scripts["_SPRSET"] = kSprites;
    scripts["_START"] = "@END\n";
    install();
    std::vector<std::string> lines;
    ASSERT_EQ(ReadDefinitionFile("_SPRSET", lines), 0);
    ExpandSpriteDefinitions(lines, 0);
    SetBackground("BG_B", -1);
  }
  void click(int x, int y, int flags = 1) {
    MouseX = x;
    MouseY = y;
    UpdateViewerHover();
    HandleViewerClick(flags);
  }
};

}  // namespace

TEST_F(CharaViewTest, SelectionsComposeSpritesAndSkipWhatDoesNotExist) {
  OpenViewerPage(1);
  ASSERT_EQ(GameMode, 5);
  EXPECT_EQ(SpriteCount, 1);
  EXPECT_EQ(SpriteNames[0], "#MINA1EMI");
  EXPECT_EQ(BgName, "BG_A");
  const struct {
    int x, y, id;
  } hits[] = {{5, 15, 120}, {205, 15, 121}, {5, 45, 122}, {205, 45, 123}, {5, 75, 124},
              {205, 75, 125}, {5, 105, 126}, {205, 105, 127}, {100, 15, 0}, {285, 5, 56}};
  for (const auto& h : hits) EXPECT_EQ(ViewerHitTest(h.x, h.y), h.id) << h.x << "," << h.y;

  click(205, 45);  // next body
  EXPECT_EQ(SpriteNames[0], "#MINA2EMI");
  click(205, 75);  // next face
  EXPECT_EQ(SpriteNames[0], "#MINA2NAKI");
  click(205, 75);  // wraps to the first face
  EXPECT_EQ(SpriteNames[0], "#MINA2EMI");
  click(5, 45);  // previous body wraps
  EXPECT_EQ(SpriteNames[0], "#MINA1EMI");

  // Haru's flag is not set: "？？？" without bodies and faces, which composes nothing that
  // exists, so the display stays.
  click(205, 15);
  EXPECT_EQ(ViewerCharaView.charas[1].name, utf8_to_sjis("？？？"));
  EXPECT_EQ(SpriteNames[0], "#MINA1EMI");

  // Backgrounds wrap over their pairs.
  click(205, 105);
  EXPECT_EQ(BgName, "BG_B");
  click(205, 105);
  EXPECT_EQ(BgName, "BG_A");
}

TEST_F(CharaViewTest, AnUnlockedCharacterStepsOverAFaceThatHasNoSprite) {
  SetEFlag(5);
  OpenViewerPage(1);
  click(205, 15);  // Haru
  EXPECT_EQ(SpriteNames[0], "#HARU1EMI");
  click(205, 75);  // "ANGRY" has no sprite: the step goes on round to "SMILE"
  EXPECT_EQ(SpriteNames[0], "#HARU1EMI");
  EXPECT_EQ(ViewerCharaView.sel_face[0], 0);
  // A fixed body row: the sprite name takes entry value - 1 and the row has no arrows.
  ViewerCharaView.sel_char[0] = 0;
  ViewerCharaView.fix[1] = 2;
  EXPECT_EQ(ComposeCharaSpriteName(0), "#MINA2EMI");
  EXPECT_EQ(ViewerHitTest(205, 45), 0);
  ViewerCharaView.fix[1] = 9;  // out of range: free
  EXPECT_EQ(ComposeCharaSpriteName(0), "#MINA1EMI");
}

TEST_F(CharaViewTest, HiddenPanelsComeBackWithAClickAndCloseGivesBackTheBackground) {
  OpenViewerPage(1);
  click(285, 5);  // HIDE
  EXPECT_EQ(ViewerCharaView.hidden, 1);
  EXPECT_EQ(ViewerHitTest(205, 45), 0);
  click(100, 100);
  EXPECT_EQ(ViewerCharaView.hidden, 0);
  for (int i = 0; i < 6; ++i) frame();  // the panel slide and the sprites draw
  ASSERT_GE(ViewerCharaView.graphs[1], 0);
  HandleViewerClick(2);
  EXPECT_EQ(GameMode, 1);
  EXPECT_EQ(ViewerCharaView.graphs[1], -1);
  EXPECT_EQ(ViewerCharaView.images[1], -1);
  EXPECT_TRUE(MessageFile.lines.empty());
  EXPECT_EQ(BgName, "S000");
  // The sample's name plate ("メッセージ機能の説明") and the name's picture go with the viewer.
  EXPECT_EQ(NamePlateState, 0);
  EXPECT_EQ(SpeakerName, "");
  EXPECT_EQ(MessageFile.name_graph, -1);
  EXPECT_EQ(MessageFile.name_image, -1);
}

// The text-window sample draws the speaker's name over the plate picture (at the window's
// opacity, at the plate offset) or, with NamePlateTextOnly, alone at the window plus the text
// offset.
TEST_F(CharaViewTest, TheSamplesNameStandsOnThePlateOrAloneAsTheGameSays) {
  EngineConfig.TextWindowLayout[8] = 200;
  EngineConfig.NamePlateImageSize[0] = 200;
  EngineConfig.NamePlateImageSize[1] = 20;
  EngineConfig.NamePlateTextOffset[0] = 6;
  EngineConfig.NamePlateTextOffset[1] = 2;
  OpenViewerPage(1);
  ASSERT_EQ(GameMode, 5);
  ViewerCharaView.hidden = 1;  // no panels over the probes
  SysVar[184] = 20, SysVar[185] = 200;  // the window
  SysVar[194] = 0, SysVar[195] = -40;   // the plate: (20, 160)
  VarG[G_WindowAlpha] = 128;
  const int plate = make_soft_image_argb(120, 24);
  fill_soft_image(plate, 0, 0, 255, 255);
  NamePlateGraphs[0] = make_graph_from_soft_image(plate);
  // The name's picture as a white block (the test draws no glyphs).
  ASSERT_GE(MessageFile.name_image, 0);
  fill_soft_image(MessageFile.name_image, 255, 255, 255, 255);
  delete_graph(MessageFile.name_graph);
  MessageFile.name_graph = make_graph_from_soft_image(MessageFile.name_image);
  // White pixels in the rows y0..y0 + 3 right of the plate's left edge.
  auto white_rows = [&](int y0) {
    int n = 0;
    for (int y = y0; y < y0 + 4; ++y)
      for (int x = 30; x < 200; ++x) n += at(x, y) == 0xFFFFFFu;
    return n;
  };
  ViewerCharaView.text_on = 1;
  EngineConfig.NamePlateTextOnly = 1;
  for (int i = 0; i < 300 && ScreenEffectState != 0; ++i) frame();  // the page's opening transition
  for (int i = 0; i < 6; ++i) frame();
  const uint32_t bare = at(21, 161);  // under the plate, left of the name
  EXPECT_EQ(white_rows(163), 0) << "the name is drawn at the plate with NamePlateTextOnly";
  EXPECT_EQ(white_rows(203), 170 * 4) << "no name at the window plus the text offset";

  EngineConfig.NamePlateTextOnly = 0;
  frame();
  auto channel = [](uint32_t c, int sh) { return static_cast<int>((c >> sh) & 0xFF); };
  const uint32_t now = at(21, 161);
  EXPECT_NEAR(channel(now, 16), channel(bare, 16) * 127 / 255, 2) << std::hex << bare << " " << now;
  EXPECT_NEAR(channel(now, 0), (channel(bare, 0) * 127 + 255 * 128) / 255, 2) << std::hex << bare << " " << now;
  EXPECT_EQ(white_rows(163), 170 * 4) << "no name on the plate";
  EXPECT_EQ(white_rows(203), 0);
}

TEST_F(CharaViewTest, ScrollModeZonesDragAndWheel) {
  OpenViewerPage(2);
  EXPECT_EQ(SpriteNames[0], "TALL");
  EXPECT_EQ(ViewerCharaView.sprite_h, 600);
  EXPECT_EQ(ViewerHitTest(10, 50), 132);
  EXPECT_EQ(ViewerHitTest(10, 230), 135);
  EXPECT_EQ(ViewerHitTest(10, 120), 136);
  click(10, 230);
  EXPECT_EQ(ViewerCharaView.scroll_offset, kH - 600);
  click(10, 50);
  EXPECT_EQ(ViewerCharaView.scroll_offset, 0);
  // The wheel moves by 100 within 240 - 600 .. 0.
  MouseWheel = -1;
  for (int i = 0; i < 5; ++i) HandleViewerWheel();
  EXPECT_EQ(ViewerCharaView.scroll_offset, kH - 600);
  MouseWheel = 1;
  HandleViewerWheel();
  EXPECT_EQ(ViewerCharaView.scroll_offset, kH - 600 + 100);
  // A drag of more than 5 pixels in the middle zone scrolls by the pointer.
  click(10, 120);
  EXPECT_EQ(ViewerCharaView.scroll_mode, 5);
  MouseY = 124;
  UpdateViewerHover();
  EXPECT_EQ(ViewerCharaView.scroll_mode, 5);
  MouseY = 60;
  UpdateViewerHover();
  EXPECT_EQ(ViewerCharaView.scroll_mode, 6);
  EXPECT_EQ(ViewerCharaView.scroll_offset, ((kH - 60) * 1000 / kH) * (kH - 600) / 1000);
  MouseY = 500;
  UpdateViewerHover();
  EXPECT_EQ(MouseY, kH);
  EXPECT_EQ(ViewerCharaView.scroll_offset, 0);
  HandleViewerMouseUp(1);
  EXPECT_EQ(ViewerCharaView.scroll_mode, 0);
  frame();
}

TEST_F(CharaViewTest, EmptyTablesDoNotDivideOrLoop) {
  OpenViewerPage(3);  // a character without bodies or faces, no backgrounds
  for (int id : {120, 121, 122, 123, 124, 125, 126, 127}) {
    ViewerScreen.hover = id;
    HandleViewerClick(1);
  }
  EXPECT_EQ(GameMode, 5);
  frame();
}

TEST_F(CharaViewTest, ThreeCharacterModeStartsWithTheMiddleAxisAndNoneBesideIt) {
  OpenViewerPage(4);
  ASSERT_EQ(ViewerCharaView.three, 1);
  EXPECT_EQ(ViewerCharaView.chara_count, 2);
  EXPECT_EQ(ViewerCharaView.charas[1].name, utf8_to_sjis("なし"));
  EXPECT_EQ(SpriteCount, 3);
  EXPECT_EQ(SpriteNames[0], "");
  EXPECT_EQ(SpriteNames[1], "#MINA1EMI");
  EXPECT_EQ(SpriteNames[2], "");
  // Axis buttons other than the selected one are hit; choosing axis 1 and the next character
  // there dresses the left slot too.
  EXPECT_EQ(ViewerHitTest(45, 205), 0);  // axis 2 is selected
  EXPECT_EQ(ViewerHitTest(5, 205), 128);
  click(5, 205);
  EXPECT_EQ(ViewerCharaView.axis, 1);
  click(205, 15);
  EXPECT_EQ(SpriteNames[0], "#MINA1EMI");
  EXPECT_EQ(SpriteNames[1], "#MINA1EMI");
  for (int i = 0; i < 3; ++i) frame();
}
