// Layer objects, the face picture and clearing the sprites.
#include <cstring>

#include "graphics/background.h"
#include "graphics/message_layout.h"
#include "graphics/text_window.h"
#include "scene_fixture.h"
#include "script/script_cells.h"

namespace {

using namespace scenefix;

constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00FF00, kYellow = 0xFFFF00;

class ObjectTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    std::memset(SysVar, 0, sizeof SysVar);
    std::memset(VarG, 0, sizeof VarG);
    SkipActive = 0;
    SpriteDefinitions.clear();
    game.vro_member(0, "STAR", picfix::vro(20, 20, 0xFF000000 | kYellow));
    game.vro_member(0, "GIRL", picfix::vro(40, 80, 0xFF000000 | kRed));
    game.vro_member(0, "FACE", picfix::vro(30, 40, 0xFF000000 | kBlue));
    game.vro_member(0, "MOUTH", picfix::vro(6, 4, 0xFF000000 | kGreen));
    game.apply();
    LoadImageCached("");
    SetBackground("S000", -1);
  }
  int32_t& obj(int slot, int k) { return SysVar[S_LayerObject + kLayerObjectCells * slot + k]; }
};

TEST_F(ObjectTest, ObjMovTakesTenStepsAndEndsOpaqueAtTheTarget) {
  SetObject(4, "STAR", 10, 20);
  EXPECT_EQ(obj(4, 0), 2);
  EXPECT_EQ(obj(4, 3), 255);
  EXPECT_GE(ObjectGraphs[4], 0);
  frame();
  EXPECT_EQ(at(11, 21), kYellow);
  recorder.values = [this] { return std::vector<int32_t>{obj(4, 1), obj(4, 2), obj(4, 3)}; };
  for (int i = 0; i < 10; ++i) recorder.points.push_back({10 + 20 * i + 1, 20 + 10 * i + 1});
  AnimateObject(2, 4, 160, 210, 125);  // dx 20, dy 10 (105 / 10 truncates)
  ASSERT_EQ(recorder.frames.size(), 10u);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(recorder.frames[i].values, (std::vector<int32_t>{10 + 20 * i, 20 + 10 * i, 255})) << i;
    EXPECT_EQ(recorder.frames[i].colours[i], kYellow) << i;
  }
  EXPECT_EQ(obj(4, 1), 210);
  EXPECT_EQ(obj(4, 2), 125);
  EXPECT_EQ(obj(4, 3), 255);
  frame();
  EXPECT_EQ(at(211, 126), kYellow);
  EXPECT_EQ(at(209, 126), 0u);
}

TEST_F(ObjectTest, ObjInFadesFromItsStartAndObjOutHides) {
  SetObject(0, "STAR", 100, 100);
  recorder.values = [this] { return std::vector<int32_t>{obj(0, 1), obj(0, 3)}; };
  recorder.points = {{101, 101}};
  AnimateObject(0, 0, 64, 60, 100);  // comes in from x 60 to where it stands
  ASSERT_EQ(recorder.frames.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(recorder.frames[i].values, (std::vector<int32_t>{60 + 10 * i, (i + 1) * 255 / 4})) << i;
  }
  EXPECT_EQ(obj(0, 1), 100);
  EXPECT_EQ(obj(0, 3), 255);
  // Below 16 frames (or 64 while skipping) OBJ_OUT hides at once.
  for (int skip : {0, 1}) {
    obj(0, 3) = 255;
    recorder.frames.clear();
    SkipActive = skip;
    AnimateObject(1, 0, skip ? 63 : 15, 5, 6);
    EXPECT_TRUE(recorder.frames.empty());
    EXPECT_EQ(obj(0, 3), 0);
    EXPECT_EQ(obj(0, 1), 5);
    frame();
    EXPECT_EQ(at(6, 7), 0u);
  }
}

TEST_F(ObjectTest, SlotsOutsideTheTableAndFreeSlotsChangeNothing) {
  for (int n = 199; n < 470; ++n) SysVar[n] = n;
  SetObject(32, "STAR", 1, 1);
  SetObject(-1, "STAR", 1, 1);
  AnimateObject(2, 32, 160, 1, 1);
  AnimateObject(2, 255, 160, 1, 1);
  EXPECT_TRUE(recorder.frames.empty());
  for (int n = 199; n < 470; ++n) ASSERT_EQ(SysVar[n], n) << n;
  std::memset(SysVar, 0, sizeof SysVar);
  SetObject(2, "STAR", 1, 1);
  DeleteObject(5);  // a free slot
  DeleteObject(40);
  EXPECT_EQ(obj(2, 0), 2);
  EXPECT_EQ(ObjectNames[2], "STAR");
  DeleteObject(2);
  EXPECT_EQ(obj(2, 0), 0);
  EXPECT_EQ(ObjectNames[2], "");
  EXPECT_EQ(ObjectGraphs[2], -1);
  SetObject(3, "STAR", 1, 1);
  SetObject(9, "MISSING", 1, 1);  // draws nothing
  EXPECT_EQ(ObjectGraphs[9], -1);
  EXPECT_EQ(obj(9, 0), 2);
  DeleteObject(255);
  for (int s = 0; s < kLayerObjects; ++s) EXPECT_EQ(obj(s, 0), 0);
  EXPECT_EQ(ObjectNames[3], "");
}

TEST_F(ObjectTest, DepthsAreDrawnAroundTheSpritesAndReloaded) {
  SysVar[S_SpriteLayoutX] = 160;
  SysVar[S_SpriteDefaultAlpha] = 255;
  SpriteCount = 1;
  SpriteNames[0] = "GIRL";
  SetSprites(-1);  // (140, 160) - (180, 240)
  SetObject(0, "STAR", 130, 170);  // depth 2: above the sprite
  SetObject(1, "STAR", 170, 170);
  obj(1, 0) = 1;  // depth 1: below the sprite
  SetObject(2, "STAR", 10, 10);
  obj(2, 3) = 128;  // half transparent
  frame();
  EXPECT_EQ(at(145, 175), kYellow);
  EXPECT_EQ(at(175, 175), kRed);
  EXPECT_EQ(at(185, 175), kYellow);
  EXPECT_TRUE(near(at(15, 15), blend(0, kYellow, 128)));
  // Depth 0 and 4 are not drawn.
  obj(2, 0) = 4;
  frame();
  EXPECT_EQ(at(15, 15), 0u);
  // Lost graphs come back from the names.
  GetSpriteGraphSlot("");
  for (int s = 0; s < 3; ++s) ObjectGraphs[s] = -1;
  ReloadObjects();
  EXPECT_GE(ObjectGraphs[0], 0);
  EXPECT_GE(ObjectGraphs[2], 0);
  SetSprites(-1);
  frame();
  EXPECT_EQ(at(145, 175), kYellow);
}

// FACE: placement by the settings file's modes, the indent and the characters per line.
class FaceTest : public ObjectTest {
 protected:
  void SetUp() override {
    ObjectTest::SetUp();
    EngineConfig.TextWindowLayout[0] = 10;   // pitch x
    EngineConfig.TextWindowLayout[8] = 200;  // text area width
    WindowImageSize = {300, 60};
    SysVar[185] = 170;  // window y
    SysVar[190] = 19;
    SpriteDefinitions = {"#F1", "FACE,3,4", "MOUTH,12,30", "#F2", "NOFACE", "MOUTH,5,6", "#F3", "FACE"};
  }
  void config(int xm, int ym, int bx, int by, int indent) {
    int32_t* f = EngineConfig.FaceState;
    f[0] = xm, f[1] = ym, f[2] = bx, f[3] = by, f[4] = indent;
  }
};

TEST_F(FaceTest, PlacementTable) {
  struct Case {
    const char* name;
    int xm, ym, bx, by;
    int x, y;
  };
  // FACE is 30 x 40; the composite's base offset is (3, 4). Window y 170, height 60.
  const Case cases[] = {
      {"FACE", 0, 0, 20, -5, 20, 170 - 40 + 60 - 5},
      {"FACE", 1, 1, 20, -50, 20 - 15, 170 + 60 - 50},  // plain y mode 1 hangs from the bottom
      {"FACE", 2, 2, 100, 10, 100 - 30, 170 + 60 - 10},  // plain y mode 2 as the composite's
      {"#F1", 0, 0, 20, -5, 20 + 3, 170 - 40 + 60 - 5 + 4},
      {"#F1", 1, 1, 20, 5, 20 - 15 + 3, 170 + 5 - 20 + 4},
      {"#F1", 2, 2, 100, 10, 100 - 30 + 3, 170 + 60 - 10 + 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.xm) + std::to_string(c.ym));
    config(c.xm, c.ym, c.bx, c.by, 0);
    SetFace(c.name, -1);
    EXPECT_EQ(FaceState.x, c.x);
    EXPECT_EQ(FaceState.y, c.y);
    EXPECT_EQ(FaceState.opacity, 255);
  }
  // An unknown mode keeps the position of the previous face.
  config(0, 0, 7, 0, 0);
  SetFace("FACE", -1);
  config(5, 5, 50, 50, 0);
  SetFace("FACE", -1);
  EXPECT_EQ(FaceState.x, 7);
  EXPECT_EQ(FaceState.y, 170 - 40 + 60);
}

TEST_F(FaceTest, TheFaceIsDrawnInTheWindowWithItsPart) {
  config(0, 1, 20, 0, 0);
  SysVar[S_TextWindowShown] = 1;
  SetFace("#f1", -1);
  EXPECT_EQ(FaceName, "#F1");
  EXPECT_EQ(FaceState.part_count, 2);
  frame();
  const int x = FaceState.x, y = FaceState.y;
  EXPECT_EQ(at(x + 1, y + 1), kBlue);
  EXPECT_EQ(at(x + 13, y + 31), kGreen);
  EXPECT_EQ(at(x - 1, y + 1), 0u);
}

TEST_F(FaceTest, IndentAndCharactersPerLine) {
  config(0, 0, 0, 0, 1);
  SetFace("FACE", -1);
  EXPECT_EQ(FaceState.indent, 30);
  EXPECT_EQ(SysVar[190], (200 - 30) / 10 - 1);
  // Removing the face gives the full line back and starts no transition.
  SetFace("", 5);
  EXPECT_EQ(FaceState.part_count, 0);
  EXPECT_EQ(FaceState.indent, 0);
  EXPECT_EQ(SysVar[190], 200 / 10 - 1);
  EXPECT_EQ(FaceName, "");
  // A composite without its base: no indent, the full line, and the part still shows.
  SetFace("FACE", -1);
  SetFace("#F2", -1);
  EXPECT_EQ(FaceState.part_count, 2);
  EXPECT_EQ(FaceState.indent, 0);
  EXPECT_EQ(FaceName, "");
  EXPECT_EQ(SysVar[190], 19);
  EXPECT_GE(FaceState.part_graph, 0);
  // An undefined composite removes the old face.
  SetFace("FACE", -1);
  SetFace("#NONE", -1);
  EXPECT_EQ(FaceState.part_count, 0);
  EXPECT_EQ(FaceState.base_graph, -1);
  // A missing plain picture leaves no face.
  SetFace("FACE", -1);
  SetFace("NOPE", -1);
  EXPECT_EQ(FaceState.part_count, 0);
  // Without the indent flag the line keeps its length.
  config(0, 0, 0, 0, 0);
  SysVar[190] = 19;
  SetFace("FACE", -1);
  EXPECT_EQ(SysVar[190], 19);
}

TEST_F(FaceTest, ABadPitchOrAWideFaceStillLeavesOneCharacterPerLine) {
  config(0, 0, 0, 0, 1);
  EngineConfig.TextWindowLayout[0] = 0;  // a pitch of 0 from the settings file
  SetFace("FACE", -1);
  EXPECT_EQ(SysVar[190], 200 - 30 - 1);
  EngineConfig.TextWindowLayout[0] = 10;
  EngineConfig.TextWindowLayout[8] = 20;  // narrower than the face
  SetFace("FACE", -1);
  EXPECT_EQ(SysVar[190], 1);
  SetFace("", -1);
  EXPECT_EQ(SysVar[190], 1);
}

TEST_F(ObjectTest, ClearSpritesEmptiesTheCachesAndKeepsTheNames) {
  SpriteDefinitions = {"#A", "GIRL", "STAR,1,1"};
  SysVar[S_SpriteLayoutX + 1] = 80;
  SysVar[S_SpriteLayoutX + 2] = 240;
  SpriteCount = 2;
  SpriteNames[0] = "#A";
  SpriteNames[1] = "GIRL";
  SysVar[S_SpriteDefaultAlpha] = SysVar[S_SpriteDefaultAlpha + 1] = 255;
  SetSprites(-1);
  frame();
  EXPECT_EQ(at(80, 200), kRed);
  EXPECT_EQ(at(240, 200), kRed);
  const int32_t list0 = SpritePartList[0][0];
  ClearSprites(-1);
  EXPECT_EQ(SpriteCount, 0);
  EXPECT_EQ(SpriteNames[0], "#A");
  EXPECT_EQ(SpritePartList[0][0], list0);
  for (const GraphCacheSlot& s : SpriteGraphCache) EXPECT_EQ(s.graph, -1);
  for (const GraphCacheSlot& s : SpritePartCache) EXPECT_EQ(s.graph, -1);
  frame();
  EXPECT_EQ(at(80, 200), 0u);
  EXPECT_EQ(at(240, 200), 0u);
  // SPR again rebuilds from the names.
  SpriteCount = 2;
  SetSprites(-1);
  frame();
  EXPECT_EQ(at(80, 200), kRed);
}

}  // namespace

namespace {

using namespace scenefix;

TEST_F(ObjectTest, ALostDeviceRebuildsSpritesObjectsAndTheFace) {
  SpriteDefinitions = {"#A", "GIRL", "MOUTH,10,20"};
  EngineConfig.FaceState[1] = 1;
  WindowImageSize = {300, 60};
  SysVar[185] = 150;
  SysVar[S_TextWindowShown] = 1;
  SysVar[S_SpriteLayoutX + 1] = 80;
  SysVar[S_SpriteLayoutX + 2] = 240;
  SysVar[S_SpriteDefaultAlpha] = SysVar[S_SpriteDefaultAlpha + 1] = 255;
  SpriteCount = 2;
  SpriteNames[0] = "#A";
  SpriteNames[1] = "GIRL";
  SetSprites(-1);
  AnimateSprite(2, 1, 0, 12, -7);  // a slide offset the rebuild must keep
  SetObject(5, "STAR", 200, 30);
  SetFace("FACE", -1);
  frame();
  const uint64_t before = headless_frame_hash();
  EXPECT_EQ(at(240 + 12, 200 - 7), 0xFF0000u);
  headless_simulate_device_loss();
  frame();  // the probe fails; the graphs are rebuilt at the present
  frame();
  EXPECT_EQ(headless_frame_hash(), before);
  // Free sprites come back the same way; the standing sprites are not among them (their slots
  // keep their names for SPR to bring them back).
  SetFreeSprite(2, "GIRL", 100, 0);
  EXPECT_EQ(SpriteNames[1], "GIRL");
  EXPECT_EQ(FreeSpritePlaced[1], 0);
  SetFreeSprite(30, "FACE", 250, -100);
  frame();
  const uint64_t free_before = headless_frame_hash();
  headless_simulate_device_loss();
  frame();
  frame();
  EXPECT_EQ(headless_frame_hash(), free_before);
}

}  // namespace
