// Map choices: the "_MAP" reader, areas and their items, hover looks and fades, four-state
// areas, objects, the end of a map (baked look, the background that stays) and bad data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "choice_fixtures.h"
#include "graphics/background.h"
#include "script/script_cells.h"

namespace {

using choicefix::Game;
using choicefix::Pic;

// Blends of the CPU routines round down by one level.
bool near(uint32_t a, uint32_t b) {
  // Compares only the low three bytes, the red, green and blue of an ARGB value, and ignores
  // alpha; each may differ by up to 2, so 0x00BE00 passes against 0x00C000 (difference -2) and
  // 0x00BD00 does not.
  for (int s = 0; s < 24; s += 8) {
    const int d = static_cast<int>((a >> s) & 0xFF) - static_cast<int>((b >> s) & 0xFF);
    if (d > 2 || d < -2) return false;
  }
  return true;
}

// A failed parse marks the test failed but still returns the default-built definition, so the
// checks after it go on running.
MapDefinition parse(const std::vector<std::string>& lines, const std::string& name = "M") {
  MapDefinition d;
  EXPECT_TRUE(ParseMapDefinition(lines, name, d)) << name;
  return d;
}

}  // namespace

// The name is found regardless of case ("a" finds ":A"), and the blank line inside B does not end
// it; the section with only its colon line (C) parses with no areas.
TEST(MapDefinitionReader, ADefinitionEndsAtTheNextColonLine) {
  const std::vector<std::string> lines = {"#RULE_MAP_OLD", ":A", "TYPE:2", "1,2,3,4", ":B", "5,6,7,8", "", ":C"};
  MapDefinition a = parse(lines, "a");
  EXPECT_EQ(a.type, 2);
  ASSERT_EQ(a.areas.size(), 1u);
  EXPECT_EQ(a.areas[0].x2, 3);
  MapDefinition b = parse(lines, "B");
  EXPECT_EQ(b.type, 0) << "the type starts at 0 in every definition";
  ASSERT_EQ(b.areas.size(), 1u);
  EXPECT_EQ(b.areas[0].mark, "5");
  MapDefinition c = parse(lines, "C");
  EXPECT_TRUE(c.areas.empty());
  MapDefinition none;
  // An absent name and an empty source both report failure.
  EXPECT_FALSE(ParseMapDefinition(lines, "D", none));
  EXPECT_FALSE(ParseMapDefinition({}, "A", none));
}

TEST(MapDefinitionReader, PictureLinesByType) {
  struct Case {
    std::vector<std::string> lines;
    std::string base, hover, third;
    int transition;
    bool fade_all;
  };
  // For type 0 a lone numeric third field is the transition, not a picture, while with four fields
  // the third is a picture even when it is "0"; a transition of 0 becomes the default, which is 1
  // here and 4 for type 2. The fourth field of type 2 sets fade_all ("F" and "XFX" alike).
  // Lowercase lines are read as uppercase, and GPARTS replaces the base with its first field and
  // clears the hover picture.
  const Case cases[] = {
      {{":M", "GRA:B,H,T"}, "B", "H", "T", 1, false},
      {{":M", "GRA:B,H,5"}, "B", "H", "", 5, false},
      {{":M", "GRA:B,H,T,7"}, "B", "H", "T", 7, false},
      {{":M", "GRA:B,H,0,0"}, "B", "H", "0", 1, false},
      {{":M", "TYPE:1", "GRA:B,H,3,9"}, "B", "H", "", 9, false},
      {{":M", "TYPE:2", "GRA:B,H,T,F,0"}, "B", "H", "T", 4, true},
      {{":M", "TYPE:2", "GRA:B,H,T,XFX,3"}, "B", "H", "T", 3, true},
      {{":M", "TYPE:2", "GRA:B,H,T"}, "B", "H", "T", 4, false},
      {{":M", "TYPE:3", "GRA:B,6"}, "B", "", "", 6, false},
      {{":M", "TYPE:4", "GRA:B"}, "B", "", "", 1, false},
      {{":M", "gra:b,h"}, "B", "H", "", 1, false},
      {{":M", "GRA:B,H", "GPARTS:G,P1,P2"}, "G", "", "", 1, false},
  };
  for (const Case& c : cases) {
    // Labels each failure with the GRA or GPARTS line that produced it.
    SCOPED_TRACE(c.lines.back());
    MapDefinition d = parse(c.lines);
    EXPECT_EQ(d.base, c.base);
    EXPECT_EQ(d.hover, c.hover);
    EXPECT_EQ(d.third, c.third);
    EXPECT_EQ(d.transition, c.transition);
    EXPECT_EQ(d.fade_all, c.fade_all);
  }
}

TEST(MapDefinitionReader, PartsObjectsAndAreaFields) {
  // Parts are numbered from 1, so parts[1] is the field after the base; "D" after the empty field
  // is dropped.
  MapDefinition p = parse({":M", "GPARTS:G,A,B,,D"});
  EXPECT_EQ(p.parts[1], "A");
  EXPECT_EQ(p.parts[2], "B");
  EXPECT_EQ(p.parts[3], "") << "the list stops at the first empty field";
  EXPECT_EQ(p.parts[4], "");

  MapDefinition o = parse({":M", "OBJ:V1=2,PIC,10,-4"});
  ASSERT_EQ(o.objects.size(), 1u);
  EXPECT_EQ(o.objects[0].condition, "V1=2");
  EXPECT_EQ(o.objects[0].picture, "PIC");
  EXPECT_EQ(o.objects[0].x, 10);
  EXPECT_EQ(o.objects[0].y, -4);

  // Type-0 area lines are mark, x1, y1, x2, y2 and an optional hover position; a missing hover_y
  // falls back to y1, as in the third line where hover is (9, 2).
  MapDefinition t0 = parse({":M", "*,1,2,3,4", "0,5,6,7,8,0,0", "X,1,2,3,4,9"});
  ASSERT_EQ(t0.areas.size(), 3u);
  EXPECT_EQ(t0.areas[0].hover_x, 1) << "a missing hover position is the corner";
  EXPECT_EQ(t0.areas[0].hover_y, 2);
  EXPECT_EQ(t0.areas[1].hover_x, 0) << "an explicit 0 stays";
  EXPECT_EQ(t0.areas[1].hover_y, 0);
  EXPECT_EQ(t0.areas[2].hover_x, 9);
  EXPECT_EQ(t0.areas[2].hover_y, 2);

  // Type-1 lines are x, y, part, then hover x, hover y, hover part.
  MapDefinition t1 = parse({":M", "TYPE:1", "10,20,3,30,40,4"});
  ASSERT_EQ(t1.areas.size(), 1u);
  EXPECT_EQ(t1.areas[0].x, 10);
  EXPECT_EQ(t1.areas[0].part, 3);
  EXPECT_EQ(t1.areas[0].hover_x, 30);
  EXPECT_EQ(t1.areas[0].hover_part, 4);

  // Type-3 lines keep an empty picture field as an empty slot, so "X" stays in the fourth slot.
  MapDefinition t3 = parse({":M", "TYPE:3", "10,20,N,H,,X"});
  ASSERT_EQ(t3.areas.size(), 1u);
  EXPECT_EQ(t3.areas[0].pictures[0], "N");
  EXPECT_EQ(t3.areas[0].pictures[1], "H");
  EXPECT_EQ(t3.areas[0].pictures[2], "");
  EXPECT_EQ(t3.areas[0].pictures[3], "X");

  // Decimal and "$" hex values beyond the limit are clamped to plus or minus kMapCoordLimit;
  // -99999999 for hover_x also clamps, so the limit is below that magnitude.
  MapDefinition huge = parse({":M", "*,-2147483648,0,2147483647,$7FFFFFFF,-99999999,5"});
  ASSERT_EQ(huge.areas.size(), 1u);
  EXPECT_EQ(huge.areas[0].x1, -kMapCoordLimit) << "positions are clamped";
  EXPECT_EQ(huge.areas[0].x2, kMapCoordLimit);
  EXPECT_EQ(huge.areas[0].y2, kMapCoordLimit);
  EXPECT_EQ(huge.areas[0].hover_x, -kMapCoordLimit);
  EXPECT_TRUE(parse({":M", "TYPE:4", "1,2,3,4"}).areas.empty()) << "a bare map has no areas";
  // A TYPE outside 0..4 becomes 4, the bare type with no areas.
  EXPECT_EQ(parse({":M", "TYPE:9"}).type, 4);
  EXPECT_EQ(parse({":M", "TYPE:-1"}).type, 4);
  std::vector<std::string> many = {":M"};
  for (int i = 0; i < 40; ++i) many.push_back("*,1,1,2,2");
  EXPECT_EQ(parse(many).areas.size(), static_cast<size_t>(kMapAreaMax));
}

namespace {

// Each picture is width, height and one ARGB fill colour, so any pixel read back names the picture
// drawn there.
const std::map<std::string, Pic> kPictures = {
    {"BASE", {320, 240, 0xFF101010}},  {"HOVER", {320, 240, 0xFF00C000}}, {"THIRD", {320, 240, 0xFF0000C0}},
    {"PART1", {40, 30, 0xFFC00000}},   {"PART2", {20, 20, 0xFFC0C000}},   {"NORM", {50, 40, 0xFF404040}},
    {"HOV", {50, 40, 0xFF808080}},     {"DEC", {50, 40, 0xFFE0E0E0}},     {"GREY", {50, 40, 0xFF606060}},
    {"STAR", {10, 10, 0xFFFFFFFF}},    {"BGSCENE", {320, 240, 0xFF302010}},
};

// One definition per test below; their coordinates are set against the 320x240 base and the part
// sizes above.
const char kMap[] =
    "#RULE_MAP_OLD\n"
    ":FADE\n"
    "TYPE:0\n"
    "GRA:BASE,HOVER\n"
    "*,10,10,60,50\n"
    "0,100,10,150,50,200,100\n"
    "0,10,100,60,140\n"
    ":PARTS\n"
    "TYPE:1\n"
    "GPARTS:BASE,PART1,PART2\n"
    "10,10,1,12,12,2\n"
    "100,10,0,0,0,0\n"
    "200,10,30,0,0,-1\n"
    ":COPY\n"
    "TYPE:2\n"
    "GRA:BASE,HOVER,THIRD,F\n"
    "10,10,60,50\n"
    "300,200,400,300\n"
    "-50,-50,-10,-10\n"
    ":FOUR\n"
    "TYPE:3\n"
    "GRA:BASE\n"
    "10,10,NORM,HOV,DEC,GREY\n"
    "100,10,NORM,HOV,,GREY\n"
    "200,10,NORM,HOV,DEC,GREY\n"
    ":OBJ\n"
    "TYPE:0\n"
    "GRA:BASE,HOVER\n"
    "OBJ:V7=1,STAR,5,5\n"
    "OBJ:V7=2,STAR,30,5\n"
    "*,100,100,150,150\n"
    ":OVER\n"
    "TYPE:3\n"
    "10,10,NORM,HOV,,\n"
    ":HUGE\n"
    "TYPE:0\n"
    "GRA:BASE,HOVER\n"
    "*,-2147483648,-5,2147483647,$7FFFFFFF,-99999999,2000000000\n"
    "*,300,200,100,100,310,230\n"
    ":BARE\n"
    "TYPE:4\n"
    "GRA:BASE\n";

// Three items whose bodies set V2, V3, V4 and join at V9; V1 counts runs of the top.
std::string script(const std::string& map, const std::string& items =
                                               "<A\n!V2=1\n<B\n!V3=1\n<C\n!V4=1\n") {
  // The script then waits in a loop, so that script play (game mode 1) goes on.
  return "!V1=V1+1\n@CLICKMAP " + map + "\n{\n" + items + "}\n!V9=V9+1\n@LOOP V0=0\n{\n@VSYNC\n}\n";
}

// The prelude is placed before the map script so variables it sets are in place when the block is
// read; open requires GameMode 3, the wait at a choice.
struct MapChoices : ::testing::Test {
  Game game;
  void open(const std::string& source, const std::string& prelude = "") {
    std::string problem;
    ASSERT_TRUE(game.make({{"_start", prelude + source}, {"_MAP", kMap}}, kPictures, &problem)) << problem;
    ASSERT_TRUE(game.start("_start"));
    ASSERT_TRUE(game.until_choice());
    ASSERT_EQ(GameMode, 3);
  }
  // Three frames give the decision time to finish and the script time to run past the block.
  void pick_and_finish(int x, int y) {
    game.click(x, y);
    game.frames(3);
  }
};

}  // namespace

TEST_F(MapChoices, AreasFollowTheShownItemsAndAClickTakesThatItem) {
  // The second item is hidden: the third area line becomes the second area.
  open(script("FADE", "<A\n!V2=1\n<(V1=5)B\n!V3=1\n<C\n!V4=1\n"));
  // V1 is 1 on the first run, so "(V1=5)" hides B; C keeps the third area line, the rectangle at
  // (10,100).
  ASSERT_EQ(ShownChoiceCount, 2);
  EXPECT_EQ(ChoiceRects[1].x1, 10);
  EXPECT_EQ(ChoiceRects[1].y1, 100);
  // (20,110) lies in that rectangle, so C's body runs; V9 and V1 at 1 show the script went on once
  // past the block.
  pick_and_finish(20, 110);
  EXPECT_EQ(GetVariable(4), 1);
  EXPECT_EQ(GetVariable(2) + GetVariable(3), 0);
  EXPECT_EQ(GetVariable(9), 1);
  EXPECT_EQ(GetVariable(1), 1);
}

TEST_F(MapChoices, MoreAreaLinesThanItemsMakeNoExtraAreas) {
  open(script("FADE", "<A\n!V2=1\n<B\n!V3=1\n"));
  EXPECT_EQ(ShownChoiceCount, 2);
  // With only two items the third line makes no area, so the click decides nothing and the choice
  // stays open.
  game.click(20, 110);  // the third line's place
  EXPECT_EQ(GameMode, 3);
}

TEST_F(MapChoices, TheHoverLookShowsAndFadesByTheAreasMark) {
  open(script("FADE"));
  game.frame();
  EXPECT_EQ(game.at(20, 20), 0x101010u) << "the base";
  game.move(20, 20);  // area 1, marked "*": fades slowly
  EXPECT_EQ(HoveredChoice, 1);
  game.frame();
  EXPECT_EQ(game.at(20, 20), 0x00C000u) << "the hover picture at the same place";
  // The hover picture is one colour, so reading it from (200,100) shows the same green.
  game.move(110, 20);  // area 2: hover from (200, 100) of the hover picture, no fade
  game.frame();
  EXPECT_EQ(game.at(110, 20), 0x00C000u);
  const uint32_t fading = game.at(20, 20);
  EXPECT_NE(fading, 0x101010u) << "area 1 still fades";
  // Counts the frame after the move to area 2 as the first, so the loop stops when area 1's alpha
  // reaches 0.
  int frames = 1;
  while (MapAreaAlpha[0] > 0 && frames < 40) {
    game.frame();
    ++frames;
  }
  EXPECT_EQ(frames, 16) << "a marked area fades out over 16 frames";
  game.move(5, 200);  // nothing
  EXPECT_EQ(HoveredChoice, 0);
  game.frame();
  EXPECT_EQ(MapAreaAlpha[1], 0) << "an unmarked area disappears after one frame";
  game.frame();
  EXPECT_EQ(game.at(110, 20), 0x101010u);
  EXPECT_EQ(game.at(20, 20), 0x101010u);
}

TEST_F(MapChoices, TheDecidedLookStaysAsTheBackgroundAlsoAfterALostDevice) {
  open(script("FADE"));
  game.move(110, 20);
  game.frame();
  // The hover graph's handle is kept to check after the decision that it was released.
  const int hover_graph = MapChoiceGraphs.hover;
  ASSERT_TRUE(is_graph_valid(hover_graph));
  pick_and_finish(110, 20);
  EXPECT_EQ(GetVariable(3), 1);
  EXPECT_FALSE(is_graph_valid(hover_graph)) << "the map's graphs are released";
  EXPECT_EQ(MapChoiceImages.base, -1);
  EXPECT_EQ(MapChoiceImages.hover, -1);
  // near() is used because the decided look is blended into the background by the CPU routines.
  EXPECT_TRUE(near(game.at(110, 20), 0x00C000u)) << "the decided area's look is part of the background";
  EXPECT_EQ(game.at(20, 20), 0x101010u);
  // After the simulated loss two frames rebuild the graphs; the decided look must come from the
  // baked background, and an untouched place still shows the base.
  headless_simulate_device_loss();
  game.frames(2);
  EXPECT_TRUE(near(game.at(110, 20), 0x00C000u)) << "the map comes back after the graphs were lost";
  EXPECT_EQ(game.at(300, 200), 0x101010u);
}

TEST_F(MapChoices, PartPicturesWithBadPartNumbersAreSkipped) {
  // Area 1 is PART1 (40x30) at (10,10), so its rectangle ends at (50,40); its hover is PART2 at
  // (12,12).
  open(script("PARTS"));
  ASSERT_EQ(ShownChoiceCount, 3);
  game.frame();
  EXPECT_EQ(game.at(15, 15), 0xC00000u) << "part 1 at its place";
  EXPECT_EQ(ChoiceRects[0].x2, 50);
  EXPECT_EQ(ChoiceRects[0].y2, 40);
  // Parts 0 and 30 give areas without a picture that cannot be taken.
  EXPECT_EQ(ChoiceRects[1].x2, ChoiceRects[1].x1);
  EXPECT_EQ(ChoiceRects[2].x2, ChoiceRects[2].x1);
  // (105,15) is in area 2, whose part number 0 gave no picture, so nothing is taken.
  game.click(105, 15);
  EXPECT_EQ(GameMode, 3);
  game.move(15, 15);
  game.frame();
  EXPECT_EQ(game.at(14, 14), 0xC0C000u) << "the hover part at its own position";
  // Every type blinks: the decision completes without a second click.
  SysVar[S_ChoiceBlink] = 1;
  game.click(15, 15);
  game.frames(19);
  EXPECT_EQ(GameMode, 3);
  game.frames(4);
  EXPECT_EQ(GetVariable(2), 1);
  EXPECT_TRUE(near(game.at(14, 14), 0xC0C000u)) << "the part pictures stay on the background";
}

TEST_F(MapChoices, CopiedAreasAreClippedToThePictures) {
  // Area 2 runs past the 320x240 pictures and area 3 lies wholly at negative positions; only the
  // part inside the picture is copied, and (100,100), in no area, keeps the base.
  open(script("COPY"));
  game.frame();
  EXPECT_EQ(game.at(20, 20), 0x0000C0u) << "the third picture's area copied into the base";
  EXPECT_EQ(game.at(305, 205), 0x0000C0u) << "the part of an area inside the picture";
  EXPECT_EQ(game.at(100, 100), 0x101010u);
  game.move(20, 20);
  game.frame();
  EXPECT_EQ(game.at(20, 20), 0x00C000u);
}

TEST_F(MapChoices, FourStateAreasStandForTheItemsInSourceOrder) {
  // Item 1 hidden: area 1 is greyed and cannot be hovered; area 2 takes item 2's body, area 3
  // item 3's, although the shown items are numbered 1 and 2.
  open(script("FOUR", "<(V1=5)A\n!V2=1\n<B\n!V3=1\n<C\n!V4=1\n"));
  // All three places are shown although only two items are visible, since four-state areas stand
  // for items by source position.
  ASSERT_EQ(ShownChoiceCount, 3);
  game.frame();
  EXPECT_EQ(game.at(20, 20), 0x606060u) << "the disabled picture";
  EXPECT_EQ(game.at(110, 20), 0x404040u);
  game.move(20, 20);
  EXPECT_EQ(HoveredChoice, 0);
  game.click(20, 20);
  EXPECT_EQ(GameMode, 3);
  game.move(210, 20);
  game.frame();
  EXPECT_EQ(game.at(210, 20), 0x808080u) << "the hover picture";
  // Blinking holds the decision for frames, so the decided picture can be read before the body
  // runs.
  SysVar[S_ChoiceBlink] = 1;
  game.click(210, 20);
  game.frame();
  EXPECT_EQ(game.at(210, 20), 0xE0E0E0u) << "the decided picture";
  game.frames(25);
  EXPECT_EQ(GetVariable(4), 1);
  EXPECT_EQ(GetVariable(3), 0);
  EXPECT_EQ(GetVariable(9), 1);
}

TEST_F(MapChoices, AFourStateAreaAfterACancelItemTakesItsOwnItem) {
  // The cancel item still counts as the second item, so the third area stays with C.
  open(script("FOUR", "<A\n!V2=1\n<CANCEL\n!V5=1\n<C\n!V4=1\n"));
  game.click(210, 20);
  game.frames(3);
  EXPECT_EQ(GetVariable(4), 1);
  EXPECT_EQ(GetVariable(2) + GetVariable(5), 0);
}

TEST_F(MapChoices, KeysSkipAreasThatCannotBeTaken) {
  open(script("FOUR", "<(V1=5)A\n!V2=1\n<B\n!V3=1\n<C\n!V4=1\n"));
  // Key 208 moves the hover forward past the disabled area 1 and wraps from 3 back to 2; key 28
  // then takes area 2, item B.
  OnKeyDown(208);
  EXPECT_EQ(HoveredChoice, 2);
  OnKeyDown(208);
  EXPECT_EQ(HoveredChoice, 3);
  OnKeyDown(208);
  EXPECT_EQ(HoveredChoice, 2);
  OnKeyDown(28);
  game.frames(3);
  EXPECT_EQ(GetVariable(3), 1);
}

TEST_F(MapChoices, ObjectsAreBlendedIntoTheBaseByTheirConditions) {
  // V7=1 makes only the first OBJ line true; the STAR is blended, so its white is checked with
  // near().
  open(script("OBJ"), "!V7=1\n");
  game.frame();
  EXPECT_TRUE(near(game.at(6, 6), 0xFFFFFFu)) << "the true condition's picture";
  EXPECT_EQ(game.at(31, 6), 0x101010u) << "the false condition leaves the base";
}

TEST_F(MapChoices, AMapWithoutABaseLiesOverTheScene) {
  // OVER has no GRA line, so the map is drawn over the scene set by @BG; (300,200) shows the scene
  // and (20,20) area 1's normal picture.
  open(script("OVER"), "@BG BGSCENE,0\n");
  EXPECT_EQ(MapOverScene, 1);
  game.frame();
  EXPECT_EQ(game.at(300, 200), 0x302010u) << "the scene shows under the map";
  EXPECT_EQ(game.at(20, 20), 0x404040u);
}

TEST_F(MapChoices, ABareMapOpensOnlyWithACancelItem) {
  {
    // BARE has no areas and these items no cancel item, so the map does not open and the script
    // runs straight past the block.
    std::string problem;
    ASSERT_TRUE(game.make({{"_start", script("BARE")}, {"_MAP", kMap}}, kPictures, &problem)) << problem;
    ASSERT_TRUE(game.start("_start"));
    game.frames(3);
    EXPECT_NE(GameMode, 3) << "nothing could end it";
    EXPECT_EQ(GetVariable(9), 1);
    EXPECT_EQ(GetVariable(1), 1);
  }
}

TEST_F(MapChoices, ABareMapWithACancelItemEndsByARightClick) {
  // The lowercase "cancel" item is still taken by a right click, and its body runs.
  open(script("BARE", "<A\n!V2=1\n<cancel\n!V5=1\n"));
  game.frame();
  EXPECT_EQ(game.at(100, 100), 0x101010u);
  game.click(100, 100, 2);
  game.frames(3);
  EXPECT_EQ(GetVariable(5), 1);
  EXPECT_EQ(GetVariable(9), 1);
}

// The error count rises by one, the message names the definition, and the block is skipped.
TEST_F(MapChoices, AMissingDefinitionIsReportedAndTheScriptGoesOn) {
  std::string problem;
  ASSERT_TRUE(game.make({{"_start", script("NOWHERE")}, {"_MAP", kMap}}, kPictures, &problem)) << problem;
  ASSERT_TRUE(game.start("_start"));
  const int errors = ScriptErrorCount;
  game.frame();
  EXPECT_EQ(ScriptErrorCount, errors + 1);
  EXPECT_EQ(LastScriptError, "CMAP NOWHERE" + utf8_to_sjis("がない"));
  EXPECT_EQ(GetVariable(9), 1);
  EXPECT_EQ(GetVariable(1), 1);
}

TEST_F(MapChoices, AMapInsideASubScriptLeavesTheSubScriptInPlace) {
  std::string problem;
  ASSERT_TRUE(game.make({{"_start", "@CALL2 SUB\n!V8=1\n@STOP\n"}, {"SUB", "@CLICKMAP FADE\n{\n<A\n!V2=1\n<B\n!V3=1\n<C\n!V4=1\n}\n!V9=V9+1\n@RETURN\n"}, {"_MAP", kMap}},
                        kPictures, &problem))
      << problem;
  ASSERT_TRUE(game.start("_start"));
  ASSERT_TRUE(game.until_choice());
  // While waiting at the choice the sub-script is the one running, at position 1 of ScriptNames.
  EXPECT_EQ(ScriptNames[1], "SUB");
  pick_and_finish(110, 20);
  game.frames(3);
  EXPECT_EQ(GetVariable(3), 1);
  EXPECT_EQ(GetVariable(9), 1);
  EXPECT_EQ(GetVariable(8), 1) << "the main script goes on after the sub-script";
}

// Rectangles and hover positions far outside the pictures: drawn, hovered, decided and baked
// into the base without a read or write outside a picture.
TEST_F(MapChoices, RectanglesOutsideThePicturesAreClipped) {
  // Area 1 clamps to cover the whole screen, and its hover position lies far outside the hover
  // picture, so hovering shows the base.
  open(script("HUGE"));
  game.move(160, 120);
  EXPECT_EQ(HoveredChoice, 1);
  game.frames(2);
  EXPECT_EQ(game.at(160, 120), 0x101010u) << "the hover look lies outside the hover picture";
  game.move(5, 5);
  // Twenty frames let any hover fade end before the decision.
  game.frames(20);
  pick_and_finish(160, 120);
  EXPECT_EQ(GetVariable(2), 1);
  EXPECT_EQ(game.at(160, 120), 0x101010u);
}

// A four-state map with more places than the block has items: the extra place stands for no
// item (what an earlier block left in the item table does not count) and cannot be taken.
TEST_F(MapChoices, FourStatePlacesBeyondTheItemsCannotBeTaken) {
  std::string problem;
  ASSERT_TRUE(game.make({{"_start", script("FOUR", "<A\n!V2=1\n<B\n!V3=1\n")}, {"_MAP", kMap}}, kPictures, &problem))
      << problem;
  // A value left set before the block must be cleared when this block opens.
  ChoiceEnabled[2] = 1;  // as an earlier block of three items leaves it
  ASSERT_TRUE(game.start("_start"));
  ASSERT_TRUE(game.until_choice());
  ASSERT_EQ(ShownChoiceCount, 3);
  EXPECT_EQ(ChoiceEnabled[2], 0);
  game.move(210, 20);
  EXPECT_EQ(HoveredChoice, 0);
  // The third place has no item, so neither hover nor click takes it; the second place takes B.
  game.click(210, 20);
  EXPECT_EQ(GameMode, 3);
  game.click(110, 20);
  game.frames(3);
  EXPECT_EQ(GetVariable(3), 1);
}
