// Standing and free sprites: layout and draw order, anchoring, composites, variants, the
// blocking fades and moves frame by frame, and the free sprites.
#include <cstring>

#include "graphics/background.h"
#include "graphics/message_layout.h"
#include "graphics/composer.h"
#include "graphics/picture_loader.h"
#include "scene_fixture.h"
#include "script/script_cells.h"

namespace {

using namespace scenefix;

constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00FF00, kYellow = 0xFFFF00, kMagenta = 0xFF00FF;

class SpriteTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    std::memset(SysVar, 0, sizeof SysVar);
    std::memset(VarG, 0, sizeof VarG);
    SkipActive = 0;
    SpriteDefinitions.clear();
    SpriteVariantLists = SpriteVariantListsState();
    game.vro_member(0, "GIRL", picfix::vro(40, 80, 0xFF000000 | kRed));
    game.vro_member(0, "BOY", picfix::vro(40, 80, 0xFF000000 | kBlue));
    game.vro_member(0, "GREEN", picfix::vro(40, 80, 0xFF000000 | kGreen));
    game.vro_member(0, "BODY", picfix::vro(40, 100, 0xFF000000 | kGreen));
    game.vro_member(0, "EYES", picfix::vro(10, 5, 0xFF000000 | kYellow));
    game.vro_member(0, "P\x81\x40", picfix::vro(20, 20, 0xFF000000 | kMagenta));
    game.apply();
    LoadImageCached("");
    SetBackground("S000", -1);
  }
  // SPR with these names (the command stores count and names, then calls SetSprites).
  void spr(std::vector<std::string> names) {
    SpriteCount = static_cast<int32_t>(names.size());
    for (size_t k = 0; k < names.size(); ++k) SpriteNames[k] = names[k];
    SetSprites(-1);
  }
};

TEST(SpriteTables, LayoutIndexForOneToFiveSprites) {
  const int expected[6][5] = {{}, {0}, {1, 2}, {3, 4, 5}, {6, 7, 8, 9}, {10, 11, 12, 13, 14}};
  for (int n = 1; n <= 5; ++n)
    for (int i = 0; i < n; ++i) EXPECT_EQ(SpriteLayoutIndex(n, i), expected[n][i]) << n << " " << i;
  EXPECT_EQ(SpriteLayoutIndex(0, 0), -1);
  EXPECT_EQ(SpriteLayoutIndex(6, 0), -1);
  EXPECT_EQ(SpriteLayoutIndex(3, 3), -1);
}

TEST(SpriteTables, DrawOrderByArrangement) {
  struct Case {
    int n, s50;
    std::vector<int> order;
  };
  const Case cases[] = {
      {1, 0, {0}},          {2, 0, {0, 1}},          {2, 1, {1, 0}},          {2, 3, {1, 0}},
      {2, 4, {0, 1}},       {2, 7, {0, 1}},          {3, 0, {0, 2, 1}},       {3, 1, {2, 1, 0}},
      {3, 2, {0, 1, 2}},    {3, 3, {2, 1, 0}},       {3, 4, {0, 1, 2}},       {4, 0, {0, 3, 1, 2}},
      {4, 1, {0, 3, 2, 1}}, {4, 2, {0, 3, 1, 2}},    {4, 3, {3, 2, 1, 0}},    {4, 4, {0, 1, 2, 3}},
      {5, 0, {0, 4, 1, 3, 2}}, {5, 1, {0, 4, 3, 2, 1}}, {5, 2, {0, 4, 1, 2, 3}}, {5, 3, {4, 3, 2, 1, 0}},
      {5, 4, {0, 1, 2, 3, 4}}, {5, 5, {0, 1, 2, 3, 4}}, {3, 7, {0, 1, 2}},       {4, -1, {0, 1, 2, 3}},
      {2, 5, {0, 1}},       {2, -1, {1, 0}},
  };
  for (const Case& c : cases) {
    std::vector<int> got;
    for (int i = 0; i < c.n; ++i) got.push_back(SpriteDrawSlot(c.n, c.s50, i));
    EXPECT_EQ(got, c.order) << "n " << c.n << ", S50 " << c.s50;
  }
}

TEST_F(SpriteTest, StandingSpritesStandAtTheirLayoutByTheAnchor) {
  struct Case {
    int mode, percent, baseline, bottom;
    int top;
  };
  const Case cases[] = {
      {0, 0, 0, 0, kH - 80},  // bottom edge on the screen's bottom
      {0, 0, 0, -10, kH - 90},
      {1, 0, 0, 0, 0},
      {2, 100, 200, 0, 120},  // base line 200 minus the whole height
      {2, 50, 200, 0, 160},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode * 1000 + c.percent);
    EngineConfig.SpriteAnchor[0] = c.mode;
    EngineConfig.SpriteAnchor[1] = c.percent;
    EngineConfig.SpriteAnchor[2] = c.baseline;
    EngineConfig.SpriteAnchor[3] = c.bottom;
    SysVar[S_SpriteLayoutX + 1] = 80;
    SysVar[S_SpriteLayoutX + 2] = 240;
    SysVar[S_SpriteLayoutY + 1] = 33;  // not used for plain pictures
    SysVar[S_SpriteDefaultAlpha + 0] = 255;
    SysVar[S_SpriteDefaultAlpha + 1] = 255;
    spr({"girl", "boy"});
    EXPECT_EQ(SpritePosition[0].x, 60);
    EXPECT_EQ(SpritePosition[0].y, c.top);
    EXPECT_EQ(SpritePosition[1].x, 220);
    EXPECT_EQ(SpriteGeometry[1].centre_y, c.top + 40);
    EXPECT_EQ(SysVar[S_SpriteFadeAlpha], 255 * 256);
    frame();
    EXPECT_EQ(at(80, c.top + 1), kRed);
    EXPECT_EQ(at(240, c.top + 79), kBlue);
    EXPECT_EQ(at(59, c.top + 40), 0u);
    if (c.top > 0) EXPECT_EQ(at(80, c.top - 1), 0u);
  }
  // An unknown anchor mode keeps the top the slot had.
  EngineConfig.SpriteAnchor[0] = 9;
  spr({"girl", "boy"});
  EXPECT_EQ(SpritePosition[0].y, 160);
}

TEST_F(SpriteTest, DrawOrderPutsTheRightSpriteOnTop) {
  for (int j = 3; j <= 5; ++j) SysVar[S_SpriteLayoutX + j] = 160;
  for (int i = 0; i < 3; ++i) SysVar[S_SpriteDefaultAlpha + i] = 255;
  const struct {
    int s50;
    uint32_t top;
  } cases[] = {{0, kBlue}, {1, kRed}, {2, kGreen}, {7, kGreen}};
  for (const auto& c : cases) {
    SysVar[S_SpriteArrangement] = c.s50;
    spr({"GIRL", "BOY", "GREEN"});
    frame();
    EXPECT_EQ(at(160, 200), c.top) << "S50 " << c.s50;
  }
}

TEST_F(SpriteTest, CompositesKeepEachPartOffsetPerSlot) {
  SpriteDefinitions = {"#A", "BODY,5,0", "EYES,10,20", "#B", "BODY", "EYES,20,40", "#C", "NOBODY", "EYES,1,1"};
  SysVar[S_SpriteLayoutX + 1] = 80;
  SysVar[S_SpriteLayoutX + 2] = 240;
  SysVar[S_SpriteDefaultAlpha] = SysVar[S_SpriteDefaultAlpha + 1] = 255;
  spr({"#a", "#B"});
  // x = layout - width / 2 + base x; y = layout y + screen height - height + base y.
  EXPECT_EQ(SpritePosition[0].x, 65);
  EXPECT_EQ(SpritePosition[0].y, 140);
  EXPECT_EQ(SpritePartCount[0], 2);
  EXPECT_EQ(SpritePartList[0][1], SpritePartList[1][1]);  // one part picture, two offsets
  frame();
  EXPECT_EQ(at(76, 161), kYellow);   // slot 0's eyes at (65 + 10, 140 + 20)
  EXPECT_EQ(at(241, 181), kYellow);  // slot 1's eyes at (220 + 20, 140 + 40)
  EXPECT_EQ(at(241, 161), kGreen);   // not at slot 0's offset
  EXPECT_EQ(at(76, 181), kGreen);
  // A composite whose base is missing shows nothing, not the previous picture of its cache slot.
  spr({"#C"});
  EXPECT_EQ(SpritePartList[0][0], -1);
  EXPECT_EQ(SpritePartCount[0], 2);
  frame();
  for (int y = 0; y < kH; y += 10)
    for (int x = 0; x < kW; x += 10) ASSERT_EQ(at(x, y), 0u) << x << "," << y;
}

// Base positions and part offsets of a composite are kept within +-2^20 when its lines are read:
// the parts are placed and drawn without overflow, and nothing lands on the screen by wrapping.
TEST_F(SpriteTest, CompositePositionsFromDefinitionLinesAreBounded) {
  constexpr int L = 1 << 20;
  const struct {
    const char* base;
    const char* part;
    int x;       // the body's x (layout 160 - half width 20 + base x)
    int ox, oy;  // the eyes' offset
    bool body_shown;
  } cases[] = {
      {"BODY,5,0", "EYES,2147483647,-2147483648", 145, L, -L, true},
      {"BODY,-2147483647,0", "EYES,-2147483647,-2147483647", 140 - L, -L, -L, false},
      {"BODY,1111111111111111111111,0", "EYES,11111111111111111111111111,0", 140 - L, -L, 0, false},
      {"BODY,0,2147483647", "EYES,2147483647,2147483647", 140, L, L, false},
  };
  SysVar[S_SpriteLayoutX] = 160;
  SysVar[S_SpriteDefaultAlpha] = 255;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.base + std::string(" / ") + c.part);
    SpriteDefinitions = {"#A", c.base, c.part};
    spr({"#A"});
    EXPECT_EQ(SpritePosition[0].x, c.x);
    EXPECT_EQ(SpritePartOffset[0][1].x, c.ox);
    EXPECT_EQ(SpritePartOffset[0][1].y, c.oy);
    frame();
    EXPECT_EQ(at(150, 200), c.body_shown ? kGreen : 0u);
    for (int y = 0; y < kH; y += 2)
      for (int x = 0; x < kW; x += 2) ASSERT_NE(at(x, y), kYellow) << x << "," << y;
    spr({""});
  }
}

TEST_F(SpriteTest, MissingPicturesLeaveTheSlotAndEmptyNamesClearIt) {
  SpriteDefinitions = {"#A", "BODY", "EYES"};
  SysVar[S_SpriteLayoutX] = 160;
  SysVar[S_SpriteDefaultAlpha] = 255;
  spr({"GIRL"});
  for (const char* name : {"NOPE", "#UNDEFINED"}) {
    spr({name});
    frame();
    EXPECT_EQ(at(160, 200), kRed) << name;
  }
  spr({""});
  EXPECT_EQ(SpritePartCount[0], 0);
  frame();
  EXPECT_EQ(at(160, 200), 0u);
}

TEST_F(SpriteTest, AnEffectNameAfterAtIsCutOffButNotATrailByte) {
  SysVar[S_SpriteLayoutX] = 160;
  SysVar[S_SpriteDefaultAlpha] = 255;
  spr({"GIRL@HEART"});
  frame();
  EXPECT_EQ(at(160, 200), kRed);
  // 0x81 0x40 is one character whose second byte equals "@": the name is not split.
  spr({"P\x81\x40"});
  frame();
  EXPECT_EQ(at(160, 230), kMagenta);
}

TEST_F(SpriteTest, VariantSubstitution) {
  EXPECT_EQ(ApplySpriteVariant("#MINA_NORMAL"), "#MINA_NORMAL");  // no groups expanded
  SpriteVariantLists.created = true;
  SpriteVariantLists.keys = {"MINA", "HARU"};
  SpriteVariantLists.words = {{"NORMAL", "SMILE", "CRY"}, {"AO", "KI"}};
  struct Case {
    int s700, s701;
    std::string in, out;
  };
  const Case cases[] = {
      {0, 0, "#MINA_NORMAL", "#MINA_NORMAL"},        // no selection
      {2, 0, "#TARO_NORMAL", "#TARO_NORMAL"},        // key absent
      {2, 0, "#MINA_X", "#MINA_X"},                  // word absent
      {2, 0, "#MINA_NORMAL", "#MINA_SMILE"},
      {3, 0, "#MINA_NORMAL_NORMAL", "#MINA_CRY_NORMAL"},  // the first occurrence
      {1, 0, "#MINA_SMILE", "#MINA_NORMAL"},
      {4, 0, "#MINA_NORMAL", "#MINA_NORMAL"},        // beyond the list: no word
      {-1, 0, "#MINA_NORMAL", "#MINA_NORMAL"},
      {0, 2, "#HARU_AO", "#HARU_KI"},
      {0, 2, "#HARU\x82\x41O_AO", "#HARU\x82\x41O_KI"},  // the trail byte 0x41 is no "A"
  };
  for (const Case& c : cases) {
    SysVar[S_SpriteVariantSelect] = c.s700;
    SysVar[S_SpriteVariantSelect + 1] = c.s701;
    EXPECT_EQ(ApplySpriteVariant(c.in), c.out) << c.in << " " << c.s700;
  }
  // The picture-name hook upper-cases first.
  SysVar[S_SpriteVariantSelect] = 2;
  EXPECT_EQ(MapPictureName(2, "#mina_normal"), "#MINA_SMILE");
}

// IN_SPR, OUT_SPR, MOV_SPR frame by frame.
TEST_F(SpriteTest, InSprFadesInOverTenFramesAndEndsAtTheExactPixels) {
  SysVar[S_SpriteLayoutX] = 160;
  SysVar[S_SpriteDefaultAlpha] = 255;
  spr({"GIRL"});
  recorder.values = [] { return std::vector<int32_t>{SysVar[S_SpriteFadeAlpha], SysVar[S_SpriteSlideX]}; };
  for (int i = 0; i < 10; ++i) recorder.points.push_back({160 - 100 + 10 * i, 200});
  AnimateSprite(0, 0, 160, -100, 0);
  ASSERT_EQ(recorder.frames.size(), 10u);
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    const int alpha = (i + 1) * 255 / 10;
    EXPECT_EQ(recorder.frames[i].values[0], alpha * 256);
    EXPECT_EQ(recorder.frames[i].values[1], (-100 + 10 * i) * 256);
    EXPECT_TRUE(near(recorder.frames[i].colours[i], blend(0, kRed, alpha)))
        << std::hex << recorder.frames[i].colours[i];
  }
  EXPECT_EQ(SysVar[S_SpriteFadeAlpha], 255 * 256);
  EXPECT_EQ(SysVar[S_SpriteSlideX], 0);
  frame();
  EXPECT_EQ(at(141, 200), kRed);
  EXPECT_EQ(at(139, 200), 0u);
  // OUT_SPR below 16 frames: no frame, hidden at once.
  recorder.frames.clear();
  AnimateSprite(1, 0, 15, 0, 0);
  EXPECT_TRUE(recorder.frames.empty());
  EXPECT_EQ(SysVar[S_SpriteFadeAlpha], 0);
  frame();
  EXPECT_EQ(at(160, 200), 0u);
  // MOV_SPR in three steps to (30, -10), fully opaque all the way.
  AnimateSprite(0, 0, 0, 0, 0);
  recorder.values = [] { return std::vector<int32_t>{SysVar[S_SpriteFadeAlpha], SysVar[S_SpriteSlideX], SysVar[S_SpriteSlideY]}; };
  AnimateSprite(2, 0, 48, 30, -10);
  ASSERT_EQ(recorder.frames.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(recorder.frames[i].values[0], 255 * 256);
    EXPECT_EQ(recorder.frames[i].values[1], 10 * i * 256);
    EXPECT_EQ(recorder.frames[i].values[2], -3 * i * 256);  // -10 / 3 truncates to -3
  }
  EXPECT_EQ(SysVar[S_SpriteSlideX], 30 * 256);
  EXPECT_EQ(SysVar[S_SpriteSlideY], -10 * 256);
  frame();
  EXPECT_EQ(at(171, 151), kRed);  // (140 + 30, 160 - 10)
  EXPECT_EQ(at(169, 151), 0u);
}

TEST_F(SpriteTest, OutSprFadesFromOpaqueToNothing) {
  SysVar[S_SpriteLayoutX] = 160;
  SysVar[S_SpriteDefaultAlpha] = 255;
  spr({"GIRL"});
  recorder.values = [] { return std::vector<int32_t>{SysVar[S_SpriteFadeAlpha]}; };
  AnimateSprite(1, 0, 64, 0, 0);
  ASSERT_EQ(recorder.frames.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(recorder.frames[i].values[0], (4 - i) * 255 / 4 * 256);
  EXPECT_EQ(SysVar[S_SpriteFadeAlpha], 0);
}

TEST_F(SpriteTest, SkipAndFastEffectsTakeASixtyFourthOfTheFrames) {
  SysVar[S_SpriteLayoutX] = 160;
  spr({"GIRL"});
  const struct {
    int skip, fast, frames;
    size_t presented;
  } cases[] = {{1, 0, 64, 1}, {0, 1, 64, 1}, {1, 0, 63, 0}, {0, 1, 200, 3}, {0, 0, 64, 4}};
  for (const auto& c : cases) {
    recorder.frames.clear();
    SkipActive = c.skip;
    VarG[G_FastEffects] = c.fast;
    AnimateSprite(0, 0, c.frames, 5, 5);
    EXPECT_EQ(recorder.frames.size(), c.presented) << c.skip << c.fast << " " << c.frames;
    EXPECT_EQ(SysVar[S_SpriteFadeAlpha], 255 * 256);
    EXPECT_EQ(SysVar[S_SpriteSlideX], 0);
  }
}

TEST_F(SpriteTest, SlotsBeyondTheStandingOnesChangeNothing) {
  for (int n = 90; n < 120; ++n) SysVar[n] = 1000 + n;
  for (int slot : {5, 39, 255, -1}) {
    AnimateSprite(0, slot, 160, 10, 10);
    AnimateSprite(2, slot, 0, 10, 10);
  }
  EXPECT_TRUE(recorder.frames.empty());
  for (int n = 90; n < 120; ++n) EXPECT_EQ(SysVar[n], 1000 + n) << n;
}

TEST_F(SpriteTest, LateFramesAreSkippedAndTheEndIsExact) {
  SysVar[S_SpriteLayoutX] = 160;
  spr({"GIRL"});
  headless_set_query_step_ms(20);
  AnimateSprite(2, 0, 320, 40, 0);  // twenty steps
  headless_set_query_step_ms(0);
  EXPECT_GT(recorder.frames.size(), 0u);
  EXPECT_LT(recorder.frames.size(), 20u);
  EXPECT_EQ(SysVar[S_SpriteSlideX], 40 * 256);
}

TEST_F(SpriteTest, ACompositeIsFlattenedWhileItFades) {
  SpriteDefinitions = {"#A", "BODY", "EYES,10,20"};
  SysVar[S_SpriteLayoutX] = 160;
  spr({"#A"});
  // Body at (140, 140); eyes at (150, 160).
  recorder.values = [] { return std::vector<int32_t>{FlatSpriteGraph.slot_plus_one, FlatSpriteGraph.graph >= 0}; };
  recorder.points = {{152, 162}, {145, 150}};
  AnimateSprite(0, 0, 32, 0, 0);
  ASSERT_EQ(recorder.frames.size(), 2u);
  EXPECT_EQ(recorder.frames[0].values, (std::vector<int32_t>{1, 1}));
  // One picture at half opacity: the eyes over black, not over a half-drawn body.
  EXPECT_TRUE(near(recorder.frames[0].colours[0], blend(0, kYellow, 127))) << std::hex << recorder.frames[0].colours[0];
  EXPECT_TRUE(near(recorder.frames[0].colours[1], blend(0, kGreen, 127)));
  EXPECT_EQ(FlatSpriteGraph.graph, -1);
  EXPECT_EQ(FlatSpriteGraph.slot_plus_one, 0);
  frame();
  EXPECT_EQ(at(152, 162), kYellow);
}

TEST_F(SpriteTest, FreeSpritesPlaceZoomFadeAndDelete) {
  // CHAR 3 at x 100, y -20: centred on x, y below the anchored top (240 - 80).
  SetFreeSprite(3, "GIRL", 100, -20);
  EXPECT_EQ(SpriteCount, -1);
  EXPECT_EQ(SpritePosition[3].x, 80);
  EXPECT_EQ(SpritePosition[3].y, 140);
  EXPECT_EQ(FreeSpritePositions[3].x, 100);
  EXPECT_EQ(FreeSpritePositions[3].y, -20);
  frame();
  EXPECT_EQ(at(81, 141), kRed);
  EXPECT_EQ(at(79, 141), 0u);
  // POS_SPR moves the picture, not its centre.
  SetSpritePosition(3, 50, 0);
  EXPECT_EQ(SpritePosition[3].x, 30);
  EXPECT_EQ(SpritePosition[3].y, 160);
  // TRANS_SPR and ZOOM_SPR (the interpreter stores the values).
  SpriteAlpha[3] = 128;
  frame();
  EXPECT_TRUE(near(at(31, 161), blend(0, kRed, 128)));
  SpriteAlpha[3] = 255;
  SpriteZoom[3] = 200;  // 80 x 160 around the centre (100, 140 + 40)
  frame();
  EXPECT_EQ(at(61, 101), kRed);
  EXPECT_EQ(at(59, 101), 0u);
  EXPECT_EQ(at(31, 161), 0u);
  SetSpritePosition(3, 0, 0);  // a zoomed sprite is drawn by its centre: it stays
  frame();
  EXPECT_EQ(at(61, 101), kRed);
  SpriteZoom[3] = 0;
  // Slots 3 and 20 keep their places apart: no layout cell of the standing sprites changes (a
  // slot below 5 only has its slide cells reset).
  for (int n = 55; n < 110; ++n) SysVar[n] = 7000 + n;
  SetFreeSprite(3, "GIRL", 100, -20);
  SetFreeSprite(20, "BOY", 250, 0);
  for (int n = 55; n < 110; ++n)
    if (n != S_SpriteSlideX + 3 && n != S_SpriteSlideY + 3) EXPECT_EQ(SysVar[n], 7000 + n) << n;
  EXPECT_EQ(SysVar[S_SpriteSlideX + 3], 0);
  SetFreeSprite(40, "BOY", 10, 10);
  SetFreeSprite(5, "NOPE", 10, 10);
  EXPECT_EQ(SpritePartList[5][0], -1);
  // After the graphs are gone (a lost graphics device) both come back where CHAR put them. (A
  // load in a fresh engine is DemoLoad.EveryMomentComesBackInAFreshEngine.)
  GetSpriteGraphSlot("");
  ReloadFreeSprites();
  frame();
  EXPECT_EQ(at(81, 141), kRed);
  EXPECT_EQ(at(231, 161), kBlue);
  // DEL_CHAR 3 removes one; 255 removes all and leaves free-sprite mode.
  DeleteFreeSprite(3);
  EXPECT_EQ(SpriteCount, -1);
  frame();
  EXPECT_EQ(at(81, 141), 0u);
  EXPECT_EQ(at(231, 161), kBlue);
  DeleteFreeSprite(255);
  EXPECT_EQ(SpriteCount, 0);
  EXPECT_EQ(SpriteNames[20], "");
  frame();
  EXPECT_EQ(at(231, 161), 0u);
}

TEST_F(SpriteTest, StandingSpritesEndFreeSpriteMode) {
  SetFreeSprite(0, "BOY", 100, 0);
  EXPECT_EQ(SpriteCount, -1);
  SetSprites(-1);  // called while free sprites are shown: they are cleared
  EXPECT_EQ(SpriteCount, 0);
  frame();
  EXPECT_EQ(at(100, 200), 0u);
  SysVar[S_SpriteLayoutX] = 200;
  SysVar[S_SpriteDefaultAlpha] = 255;
  spr({"GIRL"});
  frame();
  EXPECT_EQ(at(200, 200), kRed);
  EXPECT_EQ(at(100, 200), 0u);
  // CHAR starts free-sprite mode afresh: the standing sprite is not drawn as a free one, and a
  // rebuild of the free sprites does not bring it back; its slot keeps its name.
  SetFreeSprite(3, "BOY", 60, 0);
  EXPECT_EQ(SpriteNames[0], "GIRL");
  ReloadFreeSprites();
  frame();
  EXPECT_EQ(at(200, 200), 0u);
  EXPECT_EQ(at(60, 200), kBlue);
}

TEST_F(SpriteTest, FreeSpritesLeaveTheStandingSpritesAndTheirLayout) {
  // Two standing sprites stand at S71 and S72.
  SysVar[S_SpriteLayoutX + 1] = 80;
  SysVar[S_SpriteLayoutX + 2] = 240;
  SysVar[S_SpriteDefaultAlpha] = SysVar[S_SpriteDefaultAlpha + 1] = 255;
  spr({"GIRL", "BOY"});
  frame();
  ASSERT_EQ(at(80, 200), kRed);
  ASSERT_EQ(at(240, 200), kBlue);
  // CHAR 5: only the free sprite shows; the standing sprites keep their names and pictures.
  SetFreeSprite(5, "GREEN", 160, 0);
  frame();
  EXPECT_EQ(at(160, 200), kGreen);
  EXPECT_EQ(at(80, 200), 0u);
  EXPECT_EQ(at(240, 200), 0u);
  EXPECT_EQ(SpriteNames[0], "GIRL");
  EXPECT_EQ(SpriteNames[1], "BOY");
  // SPR -,- (the names stay as they are) brings both back at their places.
  SpriteCount = 2;
  SetSprites(-1);
  frame();
  EXPECT_EQ(at(80, 200), kRed);
  EXPECT_EQ(at(240, 200), kBlue);
  EXPECT_EQ(at(160, 200), 0u);
  // CHAR 1 at x 300 does not move the layout: SPR GIRL,BOY puts GIRL at S71 again.
  SetFreeSprite(1, "GREEN", 300, 0);
  EXPECT_EQ(SysVar[S_SpriteLayoutX + 1], 80);
  spr({"GIRL", "BOY"});
  frame();
  EXPECT_EQ(at(80, 200), kRed);
  EXPECT_EQ(at(300, 200), 0u);
  EXPECT_EQ(at(240, 200), kBlue);
}

}  // namespace

namespace {

using namespace scenefix;

TEST_F(SpriteTest, TheSceneShakeMovesTheBodyAndItsPartsTogether) {
  SpriteDefinitions = {"#A", "BODY", "EYES,10,20"};
  SysVar[S_SpriteLayoutX] = 160;
  SysVar[S_SpriteDefaultAlpha] = 255;
  spr({"#A"});  // body (140, 140), eyes (150, 160)
  ShakeState.mode = 1;  // sideways: -amplitude on an odd count
  ShakeState.amplitude = 4;
  ShakeState.count = 1;
  ShakeState.divisor = 1;
  frame();
  EXPECT_EQ(ComposerState.scene_shake_x, -4);
  EXPECT_EQ(at(146, 161), kYellow);  // the eyes moved with the body
  EXPECT_EQ(at(158, 161), kGreen);
  EXPECT_EQ(at(137, 150), kGreen);
}

}  // namespace
