// The extras viewer: the definition file's pages and CG index, seen marks, page pictures, the
// open page's hit test, clicks, enlarged CG with pan and zoom, the scene replay round trip and
// the music room's track buttons.
#include <gtest/gtest.h>

#include <functional>

#include "core/debug_log.h"
#include "extras_fixture.h"
#include "script/script_cells.h"
#include "script/script_context.h"
#include "interpreter/script_interp.h"
#include "sound/sound.h"

using namespace extrasfix;

namespace {

// Page 1: a CG gallery with thumbnails (GRA) in two sets; page 2: scene replay with a SET count
// larger than its blocks; page 3: a music room without MUSIC; page 4: a gallery without GRA
// listing CG_A1 again; page 5: a page without TYPE, a gallery like any other.
const char kView[] =
    "#RULE_VIEWER\n"
    ":VIEW_0\n{\nM1:0,0,10,10\nM2:10,0,20,10\n}\n"
    ":VIEW_1\n{\nTYPE:0\nSET:2\nGRA:BASE1,HOVER1\nTHM_SIZE:40,30\n1:20,40\n2:80,40\n3:140,40\n"
    "PLATE:LOCK\nPER_NUM:100\nPER_POS:200,200\nPER_MPOS:1,1\nEXIT:280,200,320,240\nNEXT:240,200,280,240\nMUSIC:5\n}\n"
    "{\n1:TH_A,CG_A1,CG_A2↑\n2:TH_B,CG_B1\n3:TH_C,CG_C1,CG_C2\n}\n"
    "{\n01:TH_D,CG_D1\n}\n"
    ":VIEW_2\n{\nTYPE:1\nSET:3\nGRA:BASE2,HOVER2\nTHM_SIZE:40,30\n1:20,40\n2:80,40\nCAPTION:10,10,0,0\n}\n"
    "{\n1:5,SCN.L2,SCENE,TH_S\n2:6,SCN,SCENE2,TH_S\n}\n"
    ":VIEW_3\n{\nTYPE:3\nGRA:BASE3,HOVER3\n1:20,40\n2:80,40\n3:140,40\nTHM_SIZE:40,30\nNEXT:240,200,280,240\nPREV:200,200,240,240\n}\n"
    ":VIEW_4\n{\nTYPE:0\nSET:1\n1:20,40\nTHM_SIZE:40,30\n}\n{\n1:CG_E1,CG_E2,CG_A1\n}\n"
    ":VIEW_5\n{\nSET:1\n1:20,40\n}\n{\n1:CG_F1\n}\n";

// fg over bg at opacity a, as the compositor blends (rounded to nearest).
uint32_t blend_expect(uint32_t bg, uint32_t fg, int a) {
  uint32_t out = 0;
  for (int sh : {16, 8, 0}) {
    const int b = (bg >> sh) & 0xFF, f = (fg >> sh) & 0xFF;
    out |= static_cast<uint32_t>((b * (255 - a) + f * a + 127) / 255) << sh;
  }
  return out;
}

std::vector<std::string> up(std::vector<std::string> v) {
  for (auto& s : v) s = sjis_upper(s);
  return v;
}

}  // namespace

TEST(ViewerDefinitions, IndexListsVariantsInFileOrderWithoutMarkers) {
  reset_all();
  BuildViewerIndexFromLines(view_lines(kView));
  // With GRA field 0 is the thumbnail; without it the first field is a variant too; the page
  // without TYPE is a gallery.
  EXPECT_EQ(ViewerCgIndex,
            up({"CG_A1", "CG_A2", "CG_B1", "CG_C1", "CG_C2", "CG_D1", "CG_E1", "CG_E2", "CG_A1", "CG_F1"}));
}

TEST(ViewerDefinitions, MarkersAreRemovedOnceEachAndSelectTheMode) {
  const struct {
    const char* field;
    const char* name;
    int pan, zoom;
  } cases[] = {{"CG↑", "CG", 1, 0}, {"↓CG", "CG", 2, 0}, {"C→G", "CG", 3, 0}, {"CG←", "CG", 4, 0},
               {"CG○", "CG", 0, 0}, {"CG◎", "CG", 0, 2}, {"CG□", "CG", 0, 1}, {"CG↑↑", "CG↑", 1, 0}, {"CG↑□◎", "CG", 1, 1}};
  for (const auto& c : cases) {
    int pan = 0, zoom = 0;
    EXPECT_EQ(StripViewerMarkers(utf8_to_sjis(c.field), &pan, &zoom), utf8_to_sjis(c.name)) << c.field;
    EXPECT_EQ(pan, c.pan) << c.field;
    EXPECT_EQ(zoom, c.zoom) << c.field;
  }
}

TEST(ViewerDefinitions, MarkingSetsTheFirstPositionOnlyAndE998) {
  reset_all();
  BuildViewerIndexFromLines(view_lines(kView));
  MarkCgSeen("nothing_like_it");
  EXPECT_FALSE(TestEFlag(998));
  MarkCgSeen("cg_a1");
  EXPECT_TRUE(TestEFlag(998));
  EXPECT_TRUE(TestSeenFlag(0));
  EXPECT_FALSE(TestSeenFlag(8));  // the second listing of CG_A1
  EXPECT_TRUE(IsViewerCgSeen("CG_A1"));
  EXPECT_FALSE(IsViewerCgSeen("CG_A2"));
  EXPECT_FALSE(IsViewerCgSeen("CG_F1"));  // in the index, not marked
  EXPECT_FALSE(IsViewerCgSeen("CG_G1"));  // not in the index
}

TEST(ViewerDefinitions, FullOpenMarksEveryVariantAndTheSceneFlags) {
  reset_all();
  auto lines = view_lines(kView);
  BuildViewerIndexFromLines(lines);
  UnlockAllViewerItemsFromLines(lines);
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(TestSeenFlag(i)) << i;
  EXPECT_FALSE(TestSeenFlag(8));  // the second listing of CG_A1
  EXPECT_TRUE(TestSeenFlag(9));   // page 5, without TYPE
  EXPECT_TRUE(IsViewerCgSeen("CG_F1"));
  EXPECT_TRUE(TestEFlag(5));
  EXPECT_TRUE(TestEFlag(6));
}

TEST(ViewerDefinitions, PagesReadAsTheFileSays) {
  reset_all();
  auto lines = view_lines(kView);
  BuildViewerIndexFromLines(lines);
  MarkCgSeen("CG_A1");
  MarkCgSeen("CG_C1");
  MarkCgSeen("CG_C2");
  SetEFlag(5);

  // VIEWER 0 before any page: page 1.
  ASSERT_EQ(ReadViewerPage(lines, 0), 0);
  EXPECT_EQ(Viewer.page, 1);
  EXPECT_EQ(Viewer.type, ViewerCg);
  EXPECT_EQ(Viewer.set_count, 2);
  EXPECT_EQ(Viewer.item_count, 3);
  EXPECT_EQ(Viewer.music, 5);
  EXPECT_EQ(Viewer.page_buttons[1].x2, 10);
  EXPECT_EQ(Viewer.per_mx, 1);
  // States: partly seen, none seen, all seen; the totals count every variant of every set.
  EXPECT_EQ(Viewer.items[0][0].state, 2);
  EXPECT_EQ(Viewer.items[0][0].count, 2);
  EXPECT_EQ(Viewer.items[0][1].state, 1);
  EXPECT_EQ(Viewer.items[0][2].state, 3);
  EXPECT_EQ(Viewer.items[1][0].text, "TH_D,CG_D1");  // the counter key "01" is item 1
  EXPECT_EQ(Viewer.total, 6);
  EXPECT_EQ(Viewer.seen_total, 3);

  // Page 2: SET 3 with one block; the missing sets are empty. PER_MPOS is reset, THM_SIZE kept.
  ASSERT_EQ(ReadViewerPage(lines, 2), 0);
  EXPECT_EQ(Viewer.set_count, 3);
  EXPECT_EQ(Viewer.items[0][0].state, 3);
  EXPECT_EQ(Viewer.items[0][0].text, "SCN.L2");
  EXPECT_EQ(Viewer.items[0][1].state, 1);
  EXPECT_EQ(Viewer.items[1][0].state, 0);
  EXPECT_EQ(Viewer.items[2][0].state, 0);
  EXPECT_EQ(Viewer.total, 2);
  EXPECT_EQ(Viewer.seen_total, 1);
  EXPECT_EQ(Viewer.per_mx, -1);
  EXPECT_EQ(Viewer.thumb_w, 40);

  // Page 3 has no MUSIC: page 1's number stays. VIEWER 0 then opens the last page used.
  ASSERT_EQ(ReadViewerPage(lines, 3), 0);
  EXPECT_EQ(Viewer.music, 5);
  ASSERT_EQ(ReadViewerPage(lines, 0), 0);
  EXPECT_EQ(Viewer.page, 3);

  // The second gallery counts CG_A1 by its first position: seen.
  ASSERT_EQ(ReadViewerPage(lines, 4), 0);
  EXPECT_EQ(Viewer.items[0][0].count, 3);
  EXPECT_EQ(Viewer.items[0][0].seen, 1);

  EXPECT_EQ(ReadViewerPage(lines, 9), 1);  // no such page
  EXPECT_EQ(ReadViewerPage(view_lines("#RULE_VIEWER\n:VIEW_1\n{\nTYPE:0\n}\n"), 1), 1);  // no common section
}

TEST(ViewerDefinitions, BadNumbersAreIgnored) {
  reset_all();
  auto lines = view_lines(
      "#RULE_VIEWER\n:VIEW_0\n{\nTRACKS:1,1,T1,T2\nTR_LIMITED:99,1\nTR_LIMITED:-1,1\n}\n"
      ":VIEW_1\n{\nTYPE:0\nSET:999\n0:1,1\n51:5,5\n-3:5,5\nP0:1,1,2,2\nP41:1,1,2,2\nP40:1,1,2,2\n"
      "99999999999:1,1\n}\n{\n77:X\n0:Y\n}\n:VIEW_2\n{\nTYPE:0\n");
  ASSERT_EQ(ReadViewerPage(lines, 1), 0);
  EXPECT_EQ(Viewer.set_count, kViewerSets);
  EXPECT_EQ(Viewer.item_count, 0);
  EXPECT_EQ(Viewer.set_buttons[39].x2, 2);
  EXPECT_EQ(Viewer.track_count, 2);
  // An unclosed page block ends at the end of the file.
  EXPECT_EQ(ReadViewerPage(lines, 2), 0);
}

class ViewerPageTest : public ExtrasTest {
 protected:
  static constexpr uint32_t kBase = 0xFF102030, kHover = 0xFF405060, kThumb = 0xFF90C030, kLock = 0xFFFF0000;
  void SetUp() override {
    ExtrasTest::SetUp();
    picture("BASE1", kW, kH, kBase);
    picture("HOVER1", kW, kH, kHover);
    picture("BASE2", kW, kH, kBase);
    picture("HOVER2", kW, kH, kHover);
    picture("BASE3", kW, kH, kBase);
    picture("HOVER3", kW, kH, kHover);
    picture("LOCK", 40, 30, kLock);
    for (const char* t : {"TH_A", "TH_B", "TH_C", "TH_D", "TH_S"}) picture(t, 40, 30, kThumb);
    picture("PERCENT050", 10, 10, 0xFF00FF00);
    picture("PERCENT000", 10, 10, 0xFF0000FF);
    picture("CG_A1", 320, 240, 0xFFA00000);
    picture("CG_A2", 640, 480, 0xFF00A000);
    picture("CG_C1", 320, 240, 0xFF0000A0);
    picture("CG_C2", 320, 240, 0xFFA0A000);
    picture("CG_E1", 640, 240, 0xFF00A0A0);
    scripts["_VIEW"] = kView;
    scripts["_START"] = "@VIEWER 2\n!V1=7\n@END\n";
    scripts["SCN"] = "!V2=1\n:L2\n!V3=V3+1\n@RETURN\n";
    install();
    BuildViewerIndex();
  }
  // Frames until the page's opening transition is over.
  void settle() {
    for (int i = 0; i < 300 && ScreenEffectState != 0; ++i) frame();
    frame();
  }
  void hover(int x, int y) {
    MouseX = x;
    MouseY = y;
    UpdateViewerHover();
  }
  void click(int x, int y, int flags = 1) {
    hover(x, y);
    HandleViewerClick(flags);
  }
  // Runs the main script until it stops playing (GameMode leaves 1) or the budget is spent.
  void run_script() {
    for (int n = 0; n < 200 && GameMode == 1; ++n) {
      WaitState = 0;
      ScreenEffectState = 0;
      RunScriptInstruction(0);
    }
  }
};

TEST_F(ViewerPageTest, SeenAndUnseenItemsAreDrawnAsThePageSays) {
  MarkCgSeen("CG_A1");
  MarkCgSeen("CG_C1");
  MarkCgSeen("CG_C2");
  OpenViewerPage(1);
  ASSERT_EQ(GameMode, 5);
  // Item 1 (partly seen) and 3 (complete) show their thumbnail in grey on the base; item 2
  // (nothing seen) shows the lock plate; the completion picture of 3 / 6 (50 %) sits at PER_POS.
  const uint32_t grey = ((0x90 + 0xC0 + 0x30) / 3) * 0x010101u;
  EXPECT_EQ(image_at(Viewer.base_image, 25, 45), grey);
  EXPECT_EQ(image_at(Viewer.base_image, 145, 45), grey);
  // (a blend of an opaque picture keeps 255 / 256 of it: 0xFF becomes 0xFE)
  EXPECT_EQ(image_at(Viewer.base_image, 85, 45), 0xFE0000u);
  EXPECT_EQ(image_at(Viewer.hover_image, 25, 45), 0x8FBF2Fu);
  EXPECT_EQ(image_at(Viewer.hover_image, 85, 45), 0x405060u);
  EXPECT_EQ(image_at(Viewer.base_image, 205, 205), 0x00FE00u);
  // On the screen: the hovered item is drawn from the hover sheet, a locked one cannot be hovered.
  hover(25, 45);
  EXPECT_EQ(ViewerScreen.hover, 1);
  settle();
  EXPECT_EQ(at(25, 45), 0x8FBF2Fu);
  EXPECT_EQ(at(145, 45), grey);
  hover(85, 45);
  EXPECT_EQ(ViewerScreen.hover, 0);
}

TEST_F(ViewerPageTest, APictureBecomesVisibleOnlyAfterItsSceneShowedIt) {
  OpenViewerPage(1);
  EXPECT_EQ(Viewer.items[0][2].state, 1);
  EXPECT_EQ(image_at(Viewer.base_image, 145, 45), 0xFE0000u);
  EXPECT_EQ(image_at(Viewer.base_image, 205, 205), 0x0000FEu);  // 0 %
  CloseViewer();
  // The story shows CG_C1 as a background: it is marked, and the page counts it.
  SetBackground("CG_C1", -1);
  OpenViewerPage(1);
  EXPECT_EQ(Viewer.items[0][2].state, 2);
  EXPECT_EQ(Viewer.seen_total, 1);
  EXPECT_EQ(image_at(Viewer.base_image, 145, 45), 0x808080u);
}

TEST_F(ViewerPageTest, HitTestOrderAndRightClickCloses) {
  MarkCgSeen("CG_A1");
  OpenViewerPage(1);
  const struct {
    int x, y, id;
  } cases[] = {{25, 45, 1}, {59, 69, 1}, {60, 45, 0}, {85, 45, 0} /* locked */, {285, 205, 53},
               {245, 205, 51}, {5, 5, 70 + 1}, {15, 5, 70 + 2}, {0, 100, 0}};
  for (const auto& c : cases) EXPECT_EQ(ViewerHitTest(c.x, c.y), c.id) << c.x << "," << c.y;
  // NEXT goes to set 2 and back to set 1 (wrapping); the set is remembered for the page.
  click(245, 205);
  EXPECT_EQ(Viewer.current_set, 1);
  CloseViewer();
  OpenViewerPage(1);
  EXPECT_EQ(Viewer.current_set, 1);
  click(245, 205);
  EXPECT_EQ(Viewer.current_set, 0);
  HandleViewerClick(2);
  EXPECT_EQ(GameMode, 1);
  EXPECT_EQ(Viewer.open, 0);
  // Closing a closed viewer only runs the common tail.
  CloseViewer();
  EXPECT_EQ(GameMode, 1);
}

TEST_F(ViewerPageTest, EnlargedVariantsSkipUnseenOnesAndEndOrLoop) {
  MarkCgSeen("CG_C2");
  OpenViewerPage(1);
  click(145, 45);  // item 3: CG_C1 unseen, CG_C2 seen
  EXPECT_EQ(ViewerScreen.enlarged, 1);
  EXPECT_EQ(ViewerScreen.cg_w, 320);
  // The grow animation reaches the whole screen at its 16th frame.
  int l, t, r, b;
  ViewerGrowRect(0, 140, 40, 40, 30, &l, &t, &r, &b);
  EXPECT_EQ((std::vector<int>{l, t, r, b}), (std::vector<int>{140, 40, 180, 70}));
  ViewerGrowRect(8, 140, 40, 40, 30, &l, &t, &r, &b);
  EXPECT_EQ((std::vector<int>{l, t, r, b}), (std::vector<int>{70, 20, 250, 155}));
  settle();
  for (int i = 0; i < 16; ++i) frame();
  EXPECT_EQ(ViewerScreen.enlarged, 16);
  EXPECT_EQ(at(0, 0), 0xA0A000u);
  EXPECT_EQ(at(319, 239), 0xA0A000u);
  // Without LOOP the next click ends the enlargement.
  HandleViewerClick(1);
  EXPECT_EQ(ViewerScreen.enlarged, 0);
  // With LOOP the click past the last one goes back to the first field and keeps the picture.
  // (with LOOP the field is not restarted when an item is enlarged: here it was past the end).
  Viewer.loop = 1;
  click(145, 45);
  EXPECT_EQ(ViewerScreen.enlarged, 1);
  EXPECT_EQ(ViewerScreen.field, 1);
  HandleViewerClick(1);
  EXPECT_EQ(ViewerScreen.field, 3);
  EXPECT_GE(ViewerScreen.cg_graph, 0);
  HandleViewerClick(1);
  EXPECT_EQ(ViewerScreen.enlarged, 1);
  EXPECT_EQ(ViewerScreen.field, 1);
  // A right click returns to the page.
  HandleViewerClick(2);
  EXPECT_EQ(ViewerScreen.enlarged, 0);
  EXPECT_EQ(GameMode, 5);
}

TEST_F(ViewerPageTest, PanStartsAtItsEdgeAndMovesAtThePointerSpeed) {
  MarkCgSeen("CG_A1");
  MarkCgSeen("CG_A2");
  OpenViewerPage(1);
  click(25, 45);  // CG_A1, then CG_A2 marked "up" (640 x 480)
  HandleViewerClick(1);
  EXPECT_EQ(ViewerScreen.pan_marker, 1);
  EXPECT_EQ(ViewerScreen.panning, 1);
  EXPECT_EQ(ViewerScreen.pan_y, kH - 480);
  EXPECT_EQ(ViewerScreen.pan_x, 0);
  EXPECT_EQ(MouseY, kH / 2 - 50);  // the pointer placed above the centre
  hover(kW / 2, kH / 2 - 50);
  EXPECT_EQ(ViewerScreen.speed_y, 4);
  EXPECT_EQ(ViewerScreen.speed_x, 0);
  for (int i = 0; i < 10; ++i) frame();
  EXPECT_EQ(ViewerScreen.pan_y, kH - 480 + 40);
  // The pan stops at the edge, and inside the dead zone.
  for (int i = 0; i < 100; ++i) frame();
  EXPECT_EQ(ViewerScreen.pan_y, 0);
  hover(kW / 2 - 29, kH / 2 + 29);
  EXPECT_EQ(ViewerScreen.speed_x, 0);
  EXPECT_EQ(ViewerScreen.speed_y, 0);
  // A click during the pan keeps the position and goes on (past the last variant: the end).
  HandleViewerClick(1);
  EXPECT_EQ(ViewerScreen.enlarged, 0);
}

TEST(ViewerArithmetic, PanSpeedThresholds) {
  const int table[][2] = {{0, 0},   {29, 0},   {30, 2},   {49, 2},   {50, 4},   {69, 4},  {70, 8},
                          {89, 8},  {90, 16},  {109, 16}, {110, 32}, {500, 32}, {-29, 0}, {-30, -2},
                          {-50, -4}, {-110, -32}};
  for (auto& row : table) EXPECT_EQ(ViewerPanSpeed(row[0]), row[1]) << row[0];
}

TEST_F(ViewerPageTest, ZoomFitsTheWidthAndTheWheelStepsByAHundred) {
  ScreenOffsetX = ScreenOffsetY = 0;
  scripts.clear();
  ResetViewerState();
  ViewerCgIndex = {"CG_E1"};
  SetSeenFlag(0);
  Viewer.has_gra = 0;
  Viewer.open = 1;
  Viewer.items[0][0].text = utf8_to_sjis("CG_E1◎");
  Viewer.items[0][0].state = 3;
  ViewerScreen.enlarged = 1;
  ViewerScreen.enlarged_item = 1;
  NextViewerCgVariant();
  EXPECT_EQ(ViewerScreen.pan_marker, 6);
  EXPECT_EQ(ViewerScreen.zoom, 500);  // 320 * 1000 / 640
  MouseWheel = -1;
  HandleViewerWheel();
  EXPECT_EQ(ViewerScreen.zoom, 600);
  for (int i = 0; i < 6; ++i) HandleViewerWheel();
  EXPECT_EQ(ViewerScreen.zoom, 1000);
  MouseWheel = 1;
  for (int i = 0; i < 9; ++i) HandleViewerWheel();
  EXPECT_EQ(ViewerScreen.zoom, 500);
  // At 1000 the centre moves until the picture covers the screen: here from a corner.
  ViewerScreen.zoom = 1000;
  ViewerScreen.centre_x = 0;
  ViewerScreen.centre_y = 0;
  int l, t, r, b;
  AdjustViewerZoomCentre(&l, &t, &r, &b);
  EXPECT_LE(l, 0);
  EXPECT_LE(t, 0);
  EXPECT_GE(r, kW);
  EXPECT_GE(b, kH);
  EXPECT_EQ(ViewerScreen.centre_x, kW / 2);
  EXPECT_EQ(ViewerScreen.centre_y, kH / 2);
}

TEST_F(ViewerPageTest, SceneReplayRunsTheSceneAndComesBackToTheViewer) {
  SetEFlag(5);
  GameMode = 1;
  ASSERT_EQ(RunScript("_START", 0), 0);
  run_script();
  ASSERT_EQ(GameMode, 5);
  EXPECT_EQ(Viewer.page, 2);
  const int32_t after_viewer = ScriptOffset[0];
  click(25, 45);
  EXPECT_EQ(SysVar[S_PlayState], 2);
  EXPECT_EQ(GameMode, 1);
  EXPECT_EQ(ScriptNames[0], "SCN");
  run_script();
  // The scene ran from its label, then came back to the same page, the viewer's script and place.
  EXPECT_EQ(VarV[2], 0);
  EXPECT_EQ(VarV[3], 1);
  EXPECT_EQ(GameMode, 5);
  EXPECT_EQ(Viewer.page, 2);
  EXPECT_EQ(SysVar[S_PlayState], 0);
  EXPECT_EQ(ScriptNames[0], "_START");
  EXPECT_EQ(ScriptOffset[0], after_viewer);
  // Closing the viewer lets the script go on after its VIEWER command.
  HandleViewerClick(2);
  run_script();
  EXPECT_EQ(VarV[1], 7);
  EXPECT_EQ(VarV[3], 1);
}

// A scene item whose script or label is missing, or that the call stack has no room for (the
// viewer opened at the tenth call level), starts nothing: the viewer stays open on its page, the
// game is not put in replay mode, and the error log names what is missing after the item's line
// in the source of "_view". Before, a scene picked at the tenth level closed the viewer and left
// the game in replay mode without its scene.
TEST_F(ViewerPageTest, ASceneWhoseScriptOrLabelIsMissingLeavesTheViewerOpen) {
  const struct {
    const char* target;
    int call_depth;  // the call level the viewer is opened at
    const char* logged;
  } cases[] = {{"NOPE", 0, "_view.s:17: スクリプト(NOPE)がない"},
               {"NOPE.L2", 0, "_view.s:17: スクリプト(NOPE)がない"},
               {"SCN.NOLABEL", 0, "_view.s:17: ラベル:NOLABEL"},
               {"SCN.L2", kCallStackDepth, "_view.s:17: scene SCN not started: calls nest at most 10 deep"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    scripts["_VIEW"] = std::string("#RULE_VIEWER\n:VIEW_0\n{\n}\n:VIEW_1\n{\n}\n") +
                       ":VIEW_2\n{\nTYPE:1\nSET:1\nGRA:BASE2,HOVER2\nTHM_SIZE:40,30\n1:20,40\n}\n{\n1:5," + c.target +
                       ",SCENE,TH_S\n}\n";
    install();
    BuildViewerIndex();
    SetEFlag(5);
    VarV[1] = VarV[2] = VarV[3] = 0;
    // Each case as a run of its own: a line the engine said in a run is not said again.
    ResetDebugLogs();
    ErrorLogOn = 1;
    GameMode = 1;
    ASSERT_EQ(RunScript("_START", 0), 0);
    run_script();
    ASSERT_EQ(GameMode, 5);
    const int32_t after_viewer = ScriptOffset[0];
    const int32_t opened_at = CallDepth;
    CallDepth = c.call_depth;
    click(25, 45);
    EXPECT_EQ(GameMode, 5);
    EXPECT_EQ(Viewer.open, 1);
    EXPECT_EQ(Viewer.page, 2);
    EXPECT_EQ(SysVar[S_PlayState], 0);
    EXPECT_EQ(ScriptNames[0], "_START");
    EXPECT_EQ(ScriptOffset[0], after_viewer);
    EXPECT_EQ(CallDepth, c.call_depth);
    CallDepth = opened_at;
    // The click's system sound is not in this fixture's folders, so its miss is logged too.
    std::vector<std::string> logged;
    for (const std::string& line : ErrorLog)
      if (sjis_to_utf8(line).rfind("sound not found: ", 0) != 0) logged.push_back(sjis_to_utf8(line));
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0], c.logged);
    // The viewer still works: a right click closes it and the script goes on after VIEWER.
    HandleViewerClick(2);
    EXPECT_EQ(GameMode, 1);
    run_script();
    EXPECT_EQ(VarV[1], 7);
    EXPECT_EQ(VarV[3], 0);
  }
}

TEST_F(ViewerPageTest, MusicRoomTracksWrapAndLimitedTracksAreSkipped) {
  OpenViewerPage(3);
  ASSERT_EQ(Viewer.type, ViewerMusic);
  click(245, 205);  // NEXT: track 1
  EXPECT_EQ(Viewer.current_track, 1);
  click(205, 205);  // PREV: wraps to the last item
  EXPECT_EQ(Viewer.current_track, 3);
  click(85, 45);  // item 2 plays track 2
  EXPECT_EQ(Viewer.current_track, 2);
  // The track buttons of other pages skip limited tracks; with every track limited they stop.
  Viewer.track_count = 3;
  Viewer.buttons[8] = {0, 100, 10, 110};
  Viewer.type = ViewerCg;
  Viewer.track_limited[0] = Viewer.track_limited[2] = 0;
  Viewer.track_limited[1] = 1;
  Viewer.current_track = 1;
  click(5, 105);
  EXPECT_EQ(Viewer.current_track, 3);
  Viewer.track_limited[0] = Viewer.track_limited[1] = Viewer.track_limited[2] = 1;
  click(5, 105);
  EXPECT_EQ(Viewer.current_track, 3);
}

TEST(ViewerDefinitions, PageKeysTable) {
  const struct {
    const char* line;
    std::function<bool()> holds;
  } cases[] = {
      {"THM_SIZE:40,30", [] { return Viewer.thumb_w == 40 && Viewer.thumb_h == 30; }},
      {"NEXT:1,2,3,4", [] { return Viewer.buttons[0].x1 == 1 && Viewer.buttons[0].y2 == 4; }},
      {"PREV:1,2,3,4", [] { return Viewer.buttons[1].x2 == 3; }},
      {"EXIT:1,2,3,4", [] { return Viewer.buttons[2].x1 == 1; }},
      {"PAUSE:1,2,3,4", [] { return Viewer.buttons[3].x1 == 1; }},
      {"PLAY:1,2,3,4", [] { return Viewer.buttons[4].x1 == 1; }},
      {"HIDE:1,2,3,4", [] { return Viewer.buttons[5].x1 == 1; }},
      {"BTN_SP1:1,2,3,4", [] { return Viewer.buttons[6].x1 == 1; }},
      {"BTN_SP2:1,2,3,4", [] { return Viewer.buttons[7].x1 == 1; }},
      {"STOP:1,2,3,4", [] { return Viewer.buttons[9].x1 == 1; }},
      {"HELP:1,2,3,4", [] { return Viewer.buttons[10].x1 == 1; }},
      {"P1:1,2,3,4", [] { return Viewer.set_buttons[0].x1 == 1; }},
      {"P12:1,2,3,4", [] { return Viewer.set_buttons[11].x1 == 1; }},
      {"CAPTION:7,8,0,0", [] { return Viewer.caption_x == 7 && Viewer.caption_y == 8; }},
      {"CAP_FONTSIZE:20", [] { return Viewer.caption_size == 20; }},
      {"PER_NUM:100", [] { return Viewer.per_mode == 1; }},
      {"PER_NUM:DIGITS", [] { return Viewer.per_mode == 2 && Viewer.per_strip == "DIGITS"; }},
      {"PER_POS:5,6", [] { return Viewer.per_x == 5 && Viewer.per_y == 6; }},
      {"PER_MPOS:5,6", [] { return Viewer.per_mx == 5 && Viewer.per_my == 6; }},
      {"SABUN_TYPE:2", [] { return Viewer.sabun_type == 2 && Viewer.sabun_size == 0; }},
      {"SABUN_FONTSIZE:12", [] { return Viewer.sabun_size == 12; }},
      {"SABUN_FONT:GLYPHS", [] { return Viewer.sabun_font == "GLYPHS"; }},
      {"SABUN_POS:-3,4", [] { return Viewer.sabun_x == -3 && Viewer.sabun_y == 4; }},
      {"PLATE:LOCKED", [] { return Viewer.plate == "LOCKED"; }},
      {"PLATE2:HALF", [] { return Viewer.plate2 == "HALF"; }},
      {"LOOP:1", [] { return Viewer.loop == 1; }},
      {"FADETYPE:1", [] { return Viewer.fade_type == 1; }},
      {"MUSIC:7", [] { return Viewer.music == 7; }},
      {"TYPE:3", [] { return Viewer.type == 3; }},
      {"GRA:A,B,C", [] { return Viewer.has_gra == 1 && Viewer.page_triple == "A,B,C"; }},
      {"12:5,6", [] { return Viewer.item_count == 12 && Viewer.item_x[11] == 5 && Viewer.item_y[11] == 6; }},
      {"TRACKS:1,2,T1,T2,T3", [] { return Viewer.track_count == 3 && Viewer.track_names[2] == "T3"; }},
      {"UNKNOWN:1", [] { return Viewer.type == 0 && Viewer.item_count == 0; }},
      // Positions and sizes are kept within +-2^20, text sizes within +-1024.
      {"THM_SIZE:2147483647,-2147483648", [] { return Viewer.thumb_w == (1 << 20) && Viewer.thumb_h == -(1 << 20); }},
      {"12:99999999999,-2147483647", [] { return Viewer.item_x[11] == (1 << 20) && Viewer.item_y[11] == -(1 << 20); }},
      {"NEXT:-2147483648,0,2147483647,1048577", [] {
         const ViewerRect& r = Viewer.buttons[0];
         return r.x1 == -(1 << 20) && r.y1 == 0 && r.x2 == (1 << 20) && r.y2 == (1 << 20);
       }},
      {"P3:1048576,-1048576,1048575,-1048575", [] {
         const ViewerRect& r = Viewer.set_buttons[2];
         return r.x1 == (1 << 20) && r.y1 == -(1 << 20) && r.x2 == (1 << 20) - 1 && r.y2 == -(1 << 20) + 1;
       }},
      {"CAPTION:2147483647,-2147483647,0,0", [] { return Viewer.caption_x == (1 << 20) && Viewer.caption_y == -(1 << 20); }},
      {"CAP_FONTSIZE:2147483647", [] { return Viewer.caption_size == 1024; }},
      {"SABUN_FONTSIZE:-99999", [] { return Viewer.sabun_size == -1024; }},
      {"SABUN_POS:2147483647,-2147483647", [] { return Viewer.sabun_x == (1 << 20) && Viewer.sabun_y == -(1 << 20); }},
      {"PER_POS:2147483647,5", [] { return Viewer.per_x == (1 << 20) && Viewer.per_y == 5; }},
      {"PER_MPOS:5,$7FFFFFFF", [] { return Viewer.per_mx == 5 && Viewer.per_my == (1 << 20); }},
      {"TRACKS:2147483647,-2147483647,T1", [] { return Viewer.track_x == (1 << 20) && Viewer.track_y == -(1 << 20); }},
      {"CHR_PANEL:2147483647,-2147483647", [] {
         return ViewerCharaView.panel_x == (1 << 20) && ViewerCharaView.panel_y == -(1 << 20);
       }},
      {"AXIS_BTN:2147483647,0,-2147483647,2147483647,2147483647,5", [] {
         const ViewerCharaState& cv = ViewerCharaView;
         return cv.axis_x[0] == (1 << 20) && cv.axis_x[2] == -(1 << 20) && cv.axis_y == (1 << 20) &&
                cv.axis_w == (1 << 20) && cv.axis_h == 5;
       }},
      {"SEL_Y:2147483647,0,0,0,2147483647", [] {
         return ViewerCharaView.sel_y[0] == (1 << 20) && ViewerCharaView.sel_h == (1 << 20);
       }},
      {"SEL_X:2147483647,0,0,2147483647", [] {
         return ViewerCharaView.sel_xl == (1 << 20) && ViewerCharaView.sel_w == (1 << 20);
       }},
      {"CHR_TXT_OFS:-2147483647", [] { return ViewerCharaView.text_offset == -(1 << 20); }},
      {"TEXTWIN:2147483647,0,0,0", [] { return ViewerCharaView.textwin.x1 == (1 << 20); }},
  };
  for (const auto& c : cases) {
    reset_all();
    auto lines = view_lines(std::string("#RULE_VIEWER\n:VIEW_0\n{\n}\n:VIEW_1\n{\n") + c.line + "\n}\n");
    ASSERT_EQ(ReadViewerPage(lines, 1), 0) << c.line;
    EXPECT_TRUE(c.holds()) << c.line;
  }
}

// Numbers near the int range, bounded when the page is read, leave the page usable: the item
// with a huge thumbnail cell is hovered and clicked, its counter and caption are drawn, frames
// are drawn. (Unbounded, the hit test wrapped and the item could not be hovered.)
TEST_F(ViewerPageTest, HugeNumbersAreBoundedAndThePageStillWorks) {
  ExtrasTest::TearDown();
  ExtrasTest::SetUp();
  picture("BASE1", kW, kH, kBase);
  picture("HOVER1", kW, kH, kHover);
  picture("TH_A", 40, 30, kThumb);
  picture("CG_A1", 320, 240, 0xFFA00000);
  scripts["_VIEW"] =
      "#RULE_VIEWER\n:VIEW_0\n{\nM1:2147483647,0,-2147483648,10\n}\n:VIEW_1\n{\nTYPE:0\nSET:1\nGRA:BASE1,HOVER1\n"
      "THM_SIZE:2147483647,2147483647\n1:20,40\nSABUN_TYPE:2\nSABUN_POS:2147483647,-2147483647\n"
      "CAPTION:2147483647,2147483647,0,0\nCAP_FONTSIZE:2147483647\nPER_NUM:100\nPER_POS:2147483647,5\n"
      "EXIT:2147483000,2147483000,2147483647,2147483647\n}\n{\n1:TH_A,CG_A1\n}\n";
  install();
  BuildViewerIndex();
  MarkCgSeen("CG_A1");
  OpenViewerPage(1);
  ASSERT_EQ(GameMode, 5);
  EXPECT_EQ(Viewer.thumb_w, 1 << 20);
  const struct {
    int x, y, id;
  } cases[] = {{25, 45, 1}, {319, 239, 1}, {19, 45, 0}, {25, 39, 0}, {5, 5, 0}};
  for (const auto& c : cases) {
    hover(c.x, c.y);
    EXPECT_EQ(ViewerScreen.hover, c.id) << c.x << "," << c.y;
  }
  frame();
  click(25, 45);
  EXPECT_EQ(ViewerScreen.enlarged, 1);
  for (int i = 0; i < 17; ++i) frame();
  EXPECT_EQ(at(160, 120), 0xA00000u);  // grown from the bounded cell to the whole screen
}

TEST_F(ViewerPageTest, ZoomedPictureIsDrawnAtTheExactRectangle) {
  // A 640 x 480 picture, red left half and blue right half, marked "fit to width".
  std::vector<uint8_t> px = picfix::flat(640, 480, 0xFFFF0000);
  for (int y = 0; y < 480; ++y)
    for (int x = 320; x < 640; ++x) {
      uint8_t* p = &px[(static_cast<size_t>(y) * 640 + x) * 4];
      p[0] = 0xFF, p[1] = 0, p[2] = 0;
    }
  ExtrasTest::TearDown();
  ExtrasTest::SetUp();
  picture("BASE1", kW, kH, kBase);
  picture("HOVER1", kW, kH, kHover);
  game.vro_member(0, "HALVES", vtool::encode_vro_image_best(px.data(), 640, 480));
  scripts["_VIEW"] = "#RULE_VIEWER\n:VIEW_0\n{\n}\n:VIEW_1\n{\nTYPE:0\nSET:1\nGRA:BASE1,HOVER1\nTHM_SIZE:40,30\n1:20,40\n}\n{\n1:TH,HALVES◎\n}\n";
  install();
  BuildViewerIndex();
  MarkCgSeen("HALVES");
  ScreenOffsetX = ScreenOffsetY = 0;
  OpenViewerPage(1);
  settle();
  click(25, 45);
  EXPECT_EQ(ViewerScreen.zoom, 500);
  frame();
  // At 500 the picture fills the screen: the halves meet at x 160.
  EXPECT_EQ(at(0, 0), 0xFF0000u);
  EXPECT_EQ(at(158, 120), 0xFF0000u);
  EXPECT_EQ(at(161, 120), 0x0000FFu);
  EXPECT_EQ(at(319, 239), 0x0000FFu);
  // One wheel step towards the player: 600, drawn 384 x 288 around the centre, the halves meet
  // at 320 * 0.6 - 32 = 160 again; the next frame shows it.
  MouseWheel = -1;
  HandleViewerWheel();
  frame();
  EXPECT_EQ(ViewerScreen.zoom, 600);
  int l, t, r, b;
  AdjustViewerZoomCentre(&l, &t, &r, &b);
  EXPECT_EQ((std::vector<int>{l, t, r, b}), (std::vector<int>{-32, -24, 352, 264}));
  EXPECT_EQ(at(158, 120), 0xFF0000u);
  EXPECT_EQ(at(161, 120), 0x0000FFu);
}

TEST_F(ViewerPageTest, MusicRoomPulsesTheTrackThatPlays) {
  ScreenOffsetX = ScreenOffsetY = 0;
  OpenViewerPage(3);
  settle();
  hover(0, 150);  // nothing under the pointer
  // The music the sound unit reports as current (S808) pulses from the hover sheet: opacity
  // v * 8 with v the draw counter & 63, mirrored above 31.
  SysVar[S_CurrentBgmNumber] = 2;
  ViewerScreen.draw_counter = 15;  // the next frame draws with v = 16: opacity 128
  frame();
  const uint32_t half = blend_expect(0x102030, 0x405060, 128);
  EXPECT_EQ(at(85, 45), half);
  EXPECT_EQ(at(25, 45), 0x102030u);  // item 1 does not play
  ViewerScreen.draw_counter = 47;  // v = 48 -> 63 - 48 = 15: opacity 120
  frame();
  EXPECT_EQ(at(85, 45), blend_expect(0x102030, 0x405060, 120));
}

TEST_F(ViewerPageTest, APageWithoutCountedEntriesShowsZeroPercent) {
  scripts["_VIEW"] = "#RULE_VIEWER\n:VIEW_0\n{\n}\n:VIEW_1\n{\nTYPE:2\nGRA:BASE1,HOVER1\nPER_NUM:100\nPER_POS:200,200\n}\n";
  install();
  OpenViewerPage(1);
  ASSERT_EQ(GameMode, 5);
  EXPECT_EQ(Viewer.total, 0);
  EXPECT_EQ(image_at(Viewer.base_image, 205, 205), 0x0000FEu);  // "percent000"
  frame();  // the drawn count divides by nothing either
}
