// The sprite scene of the demo (s09_futari.s) played headless from a dropped source file, with
// frame checks at the frames the sprite and object commands make exact: a fade of n steps shows
// step i on the i-th frame after the command starts, at opacity (i + 1) x 255 / n. And the
// new-game reset in a game of its own: the variable dump after GAMEINIT is exactly that of a game
// that never set a variable, save for the persistent E flags and G settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "config_writer.h"
#include "demo_art.h"
#include "demo_palette.h"
#include "integration/demo_pixels.h"
#include "integration/demo_support.h"
#include "support/test_support.h"

namespace {

using demotest::rgb;
using demotest::blend;
using demotest::picture;
using demotest::pic;
using demotest::Shot;



// The room with a picture over it: the picture's pixel (sx, sy) at screen (x, y), drawn at
// opacity o times its own alpha.
uint32_t over_room(int x, int y, const std::string& name, int sx, int sy, int o) {
  int a = 0;
  const uint32_t c = pic(name, sx, sy, &a);
  return blend(pic("BG_HEYA", x, y), c, a * o / 255.0);
}

struct Probe {
  std::string what;
  int x, y;
  uint32_t expect;
  int tol = 3;
};
struct FrameCheck {
  int frame;
  std::string what;
  std::vector<Probe> probes;
};

// Sprites stand with their bottom on the screen's bottom: 500 pixels high, top at y 268.
constexpr int kTop = demo::kScreenH - demo::kCharH;
// A probe point of a body: on the dress or coat at body (150, 275), just below the collar, screen
// y 543 (above the name plate, which covers y 548..584 at x 30..229).
constexpr int kBodyX = 150, kBodyY = 275;
// Where the 300-pixel-wide standing sprites stand on a 1024-wide screen: one centred at 512, two
// at 312 and 712 (their left edges here).
constexpr int kOneLeft = 512 - 150, kTwoLeft = 312 - 150, kTwoRight = 712 - 150;
// A point of the room at a body's head height.
constexpr int kHeadY = kTop + 200;
// The face picture of the window: x 24, its bottom 27 pixels above the window's bottom edge.
constexpr int kFaceTop = demo::kWindowY + demo::kWindowH - 27 - demo::kKaoSize;

// A standing or free sprite whose picture's left edge is at left: the point of the body.
Probe body(const std::string& what, const std::string& name, int left, int o) {
  const int x = left + kBodyX, y = kTop + kBodyY;
  return {what, x, y, over_room(x, y, name, kBodyX, kBodyY, o)};
}
Probe room(const std::string& what, int x, int y) { return {what, x, y, pic("BG_HEYA", x, y)}; }

std::vector<FrameCheck> checks() {
  using namespace demo;
  std::vector<FrameCheck> out;
  // The script is dropped at frame 5; a click at 150, 300, ... ends the page and the next page's
  // commands run two frames later (152, 302, ...).
  out.push_back({140, "page 1: #MINA1EMI alone in the middle (x 512)",
                 {body("Mina's dress", "CH_MINA_B1", kOneLeft, 255), room("room left of her", kOneLeft - 10, kTop + 300),
                  room("room right of her", kOneLeft + 310, kTop + 300),
                  {"smiling eyes of CH_MINA_EMI (skin at the eye's centre)", kOneLeft + kFaceX + 35, kTop + kFaceY + 30,
                   rgb(kSkin)}}});
  // IN_SPR 1,160,100,0: ten steps on frames 152..161, from x offset +100 to 0.
  for (int i : {0, 4, 9}) {
    const int a = (i + 1) * 255 / 10, left = kTwoRight + 100 - 10 * i;
    out.push_back({152 + i, "IN_SPR step " + std::to_string(i) + ": Haru at opacity " + std::to_string(a),
                   {body("Haru's coat", "CH_HARU_B1", left, a), body("Mina's dress (x 312)", "CH_MINA_B1", kTwoLeft, 255)}});
  }
  out.push_back({290, "page 2: both standing (x 312 and 712)",
                 {body("Mina", "CH_MINA_B1", kTwoLeft, 255), body("Haru", "CH_HARU_B1", kTwoRight, 255)}});
  out.push_back({440, "page 3: Mina changes to NAKI; Mina's face picture in the window",
                 {{"sad eye of CH_MINA_NAKI", kTwoLeft + kFaceX + 35, kTop + kFaceY + 30, rgb(Rgb{50, 35, 40})},
                  body("Haru still there", "CH_HARU_B1", kTwoRight, 255),
                  {"face picture KAO_MINA at (24, 635)", 24 + kKaoSkinX, kFaceTop + kKaoSkinY, rgb(kSkin)}}});
  // OUT_SPR 0,64,-100,0: four steps on 452..455 (x offset -25 a step, opacity 255, 191, 127, 63);
  // MOV_SPR 1,48,-150,0: three steps on 456..458 (x offset -50 a step).
  for (int i : {0, 2, 3}) {
    const int a = (4 - i) * 255 / 4;
    out.push_back({452 + i, "OUT_SPR step " + std::to_string(i), {body("Mina fading out", "CH_MINA_B1", kTwoLeft - 25 * i, a)}});
  }
  for (int j : {1, 2}) {
    out.push_back({456 + j, "MOV_SPR step " + std::to_string(j),
                   {body("Haru walking left", "CH_HARU_B1", kTwoRight - 50 * j, 255),
                    room("Mina gone", kTwoLeft + kBodyX - 60, kHeadY)}});
  }
  out.push_back({590, "page 4: #HARU1OKO alone in the middle, Haru's face picture",
                 {body("Haru", "CH_HARU_B1", kOneLeft, 255), room("no Mina", kTwoLeft + kBodyX - 60, kHeadY),
                  {"angry mouth of CH_HARU_OKO", kOneLeft + kFaceX + 60, kTop + kFaceY + 58, rgb(Rgb{170, 60, 70})},
                  {"face picture KAO_HARU", 24 + kKaoSkinX, kFaceTop + kKaoSkinY, rgb(kSkin)}}});
  // Page 5: the free sprite TACHI_MINA (centred at the x of CHAR, 250) at 64, 128, 192, 255 on
  // 602..605, moving left 20 a frame; OBJ_IN of the star from y -64 to 40 in four steps on
  // 605..608 (opacity 63, 127, 191, 255).
  for (int k = 0; k < 4; ++k) {
    const int a = k == 3 ? 255 : 64 * (k + 1);
    FrameCheck c{602 + k, "free sprite step " + std::to_string(k),
                 {body("TACHI_MINA", "TACHI_MINA", 100 - 20 * k, a), room("no Haru yet", 450, kTop + kBodyY)}};
    out.push_back(c);
  }
  for (int s : {1, 2, 3}) {
    const int y = -64 + 26 * s, a = (s + 1) * 255 / 4;
    out.push_back({605 + s, "OBJ_IN step " + std::to_string(s),
                   {{"star", 368 + 32, y + 40, over_room(368 + 32, y + 40, "OBJ_HOSHI", 32, 40, a)}}});
  }
  // CHAR 1 at (600, 80), 70 %: the picture would stand from y 348 (its centre at 598); zoomed it
  // is 210 x 350 around (600, 598), so picture (150, 60) is at (600, 465).
  const int zoomed_hair_y = kTop + 80 + 250 - 175 + 42;
  out.push_back({740, "page 5: the zoomed free sprite and the star in place",
                 {{"Haru's hair, zoomed", 600, zoomed_hair_y, rgb(kHaruHair), 8},
                  {"star at (368, 40)", 400, 80, rgb(kHoshi)},
                  body("TACHI_MINA at x 190", "TACHI_MINA", 40, 255)}});
  // OBJ_MOV 0,80,568,40: five steps on 752..756, 40 pixels a step.
  for (int i : {1, 3}) {
    out.push_back({752 + i, "OBJ_MOV step " + std::to_string(i),
                   {{"star", 368 + 40 * i + 32, 80, rgb(kHoshi)}, room("star left behind", 368 + 40 * i - 8, 80)}});
  }
  out.push_back({890, "page 6: Haru deleted (DEL_CHAR 1), the star at the right",
                 {room("no Haru", 600, zoomed_hair_y), {"star at (568, 40)", 600, 80, rgb(kHoshi)},
                  body("Mina stays", "TACHI_MINA", 40, 255)}});
  out.push_back({1040, "page 7: the scene cleared",
                 {room("no Mina", 190, kTop + kBodyY), room("no star", 600, 80), room("no Haru", 550, kTop + kBodyY)}});
  return out;
}

TEST(DemoScene, SpritesObjectsAndTheFaceAtExactFrames) {
  std::string why;
  ASSERT_TRUE(demotest::HeadlessRunsGames(&why)) << why;
  const std::vector<FrameCheck> all = checks();
  const demotest::GameCopy game;
  const std::string& dir = game.dir;
  std::string input = "5 drop scripts/s09_futari.s\n";
  for (int f = 150; f <= 900; f += 150) input += std::to_string(f) + " click 400 300\n";
  ASSERT_TRUE(testsupport::write_file(dir + "/scene-input.txt", input));
  std::vector<std::string> args = {"--frames", "1050", "--input", dir + "/scene-input.txt"};
  for (const auto& c : all)
    args.insert(args.end(), {"--shot", std::to_string(c.frame) + ":" + dir + "/scene-" + std::to_string(c.frame) + ".png"});
  demotest::RunResult r = demotest::Run(demotest::HeadlessProgram(), args, dir);
  ASSERT_FALSE(r.killed);
  ASSERT_EQ(r.status, 0) << r.err;
  for (const auto& c : all) {
    const std::string file = dir + "/scene-" + std::to_string(c.frame) + ".png";
    SCOPED_TRACE("frame " + std::to_string(c.frame) + ", " + c.what + " (" + file + ")");
    Shot s = demotest::LoadShot(file);
    ASSERT_TRUE(s.ok());
    for (const auto& p : c.probes) {
      const uint32_t got = s.at(p.x, p.y);
      EXPECT_TRUE(demotest::Near(got, p.expect, p.tol))
          << p.what << " at (" << p.x << ", " << p.y << "): " << demotest::Hex(got) << ", expected "
          << demotest::Hex(p.expect) << " +- " << p.tol;
    }
  }
  // The text beside a face starts after it: nothing light between the face (right edge 120) and
  // the indented text (136) on page 3, while page 1's text starts at the margin (40).
  Shot face = demotest::LoadShot(dir + "/scene-440.png");
  Shot plain = demotest::LoadShot(dir + "/scene-140.png");
  ASSERT_TRUE(face.ok() && plain.ok());
  EXPECT_EQ(demotest::CountLightPixels(face, 121, demo::kTextY, 14, 60, 200), 0);
  EXPECT_GT(demotest::CountLightPixels(face, 136, demo::kTextY, 600, 60, 200), 100);
  EXPECT_GT(demotest::CountLightPixels(plain, 40, demo::kTextY, 80, 30, 200), 20);
}

// ---- the new-game reset, seen through the variable dump

const std::string kHeadless = std::string(VARO_BINARY_DIR) + "/src/varo-headless";
const std::string kTool = std::string(VARO_BINARY_DIR) + "/tools/varo-tool";

std::set<std::string> dump_of(const std::string& source) {
  const std::string dir = testsupport::make_temp_dir("newgame");
  std::string bytes, error;
  EXPECT_TRUE(vtool::BuildConfigFile("GameName = newgame\nWindowTitle = newgame\n"
                                     "TextWindowLayout = 24,30,29,4,780,150,10,440,720,120,30,15\n"
                                     "NamePlateOffset = 20,-40\n"
                                     "TextColourDefaults = 0xFFFFFF,0xA0C8FF,0xFFFFFF,0xFFFF00,0xFFFFFF,0xFFFF00,0xFFFFFF,0xFFFF00\n",
                                     bytes, error))
      << error;
  EXPECT_TRUE(testsupport::write_file(dir + "/_CONFIG.VRO", bytes));
  EXPECT_TRUE(testsupport::write_file(dir + "/_start.S", source));
  demotest::RunResult r = demotest::Run(kTool, {"build", "-o", "vr_scr.vro", "_start.S"}, dir);
  EXPECT_EQ(r.status, 0) << r.err;
  r = demotest::Run(kHeadless, {"--frames", "20", "--dump-vars", dir + "/vars.txt"}, dir);
  EXPECT_EQ(r.status, 0) << r.err;
  std::string vars;
  EXPECT_TRUE(testsupport::read_file(dir + "/vars.txt", vars));
  // S802 holds the interpreter's position in the script, which differs between the scripts.
  std::set<std::string> lines;
  std::istringstream in(vars);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("S802 ", 0) != 0) lines.insert(line);
  return lines;
}

TEST(NewGame, GameInitLeavesExactlyTheStateOfANewGame) {
  // Pictures that do not exist draw nothing and the script goes on to set the variables.
  const std::string set_everything = "@SPR NOPE,#NOPE,0\n@IN_SPR 0,32,10,0\n@CHAR 3,NOPE,1,1\n@OBJ_SET 1,NOPE,1,1\n@FACE NOPE,0\n"
                                     "!V1=5\n!V9999=-2\n!F5=1\n!E7=1\n!D2=-9\n!R3=4\n!S500=3\n!S999=1\n!L12=8\n!G20=6\n";
  const std::set<std::string> fresh = dump_of("@GAMEINIT\n");
  const std::set<std::string> before = dump_of(set_everything);
  const std::set<std::string> after = dump_of(set_everything + "@GAMEINIT\n");
  // Before: everything the script set is there.
  for (const char* line : {"V1 5", "V9999 -2", "F5 1", "E7 1", "D2 -9", "R3 4", "S500 3", "S999 1", "L12 8", "G20 6"})
    EXPECT_TRUE(before.count(line)) << line;
  // After: a new game's state plus the persistent E flag and G setting.
  std::set<std::string> expect = fresh;
  for (auto it = expect.begin(); it != expect.end();)  // G20 keeps the script's value, not the default
    it = it->rfind("G20 ", 0) == 0 ? expect.erase(it) : std::next(it);
  expect.insert("E7 1");
  for (auto it = expect.begin(); it != expect.end();) it = it->rfind("G20 ", 0) == 0 ? expect.erase(it) : std::next(it);
  expect.insert("G20 6");
  for (const std::string& line : after) EXPECT_TRUE(expect.count(line)) << "left after GAMEINIT: " << line;
  for (const std::string& line : expect) EXPECT_TRUE(after.count(line)) << "missing after GAMEINIT: " << line;
  // A new game's own cells: the text colours, the window geometry, the standing positions.
  for (const char* line : {"S7 1", "S30 -1", "S31 -6240001", "S33 -256", "S184 10", "S185 440", "S188 720", "S190 29",
                           "S192 24", "S195 -40", "S70 400", "S71 250", "S72 550", "S170 255", "S174 255"})
    EXPECT_TRUE(after.count(line)) << line;
}

}  // namespace
