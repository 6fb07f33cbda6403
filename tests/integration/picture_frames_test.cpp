// A small game run by varo-headless: backgrounds from every picture source, a solid colour, an
// overlay with alpha, a "#NAME" composite of "_bgset" and a zoomed and panned background, checked
// at their pixels in screenshots; the same run gives the same frames.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "config_writer.h"
#include "engine_archive_writer.h"
#include "kit_archive_writer.h"
#include "platform/image_decode.h"
#include "support/test_support.h"
#include "vro_image_encoder.h"

namespace {

const std::string kHeadless = std::string(VARO_BINARY_DIR) + "/src/varo-headless";
const std::string kTool = std::string(VARO_BINARY_DIR) + "/tools/varo-tool";
constexpr int kW = 160, kH = 120;

int run(const std::string& dir, const std::string& cmd) {
  int rc = std::system(("cd '" + dir + "' && " + cmd + " >.out 2>.err").c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// w x h BGRA pixels; colour_at(x, y) gives 0xAARRGGBB.
template <typename F>
std::vector<uint8_t> pixels(int w, int h, F colour_at) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t c = colour_at(x, y);
      uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
      p[0] = static_cast<uint8_t>(c);
      p[1] = static_cast<uint8_t>(c >> 8);
      p[2] = static_cast<uint8_t>(c >> 16);
      p[3] = static_cast<uint8_t>(c >> 24);
    }
  return px;
}

std::string png_of(int w, int h, uint32_t argb) {
  std::vector<uint8_t> out;
  encode_png(pixels(w, h, [&](int, int) { return argb; }).data(), w, h, w * 4, true, &out);
  return std::string(out.begin(), out.end());
}

std::string vro_of(const std::vector<uint8_t>& px, int w, int h) { return vtool::encode_vro_image_best(px.data(), w, h); }

uint32_t quadrant(int x, int y) {
  static const uint32_t q[4] = {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0};
  return q[(x >= kW / 2 ? 1 : 0) + (y >= kH / 2 ? 2 : 0)];
}

// Colour 0xRRGGBB of a pixel of a screenshot.
uint32_t pixel(const DecodedImage& img, int x, int y) {
  const uint8_t* p = &img.bgra[(static_cast<size_t>(y) * img.width + x) * 4];
  return static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
}

// The small game's folder with its pictures, _bgset ("#COMBO": BASE with PART at 10, 20) and the
// script _start.
std::string make_game_with(const std::string& start) {
  const std::string dir = testsupport::make_temp_dir("picgame");
  std::string bytes, error;
  EXPECT_TRUE(vtool::BuildConfigFile("GameName = picgame\nWindowTitle = picgame\nScreenWidth = 160\nScreenHeight = 120\n",
                                     bytes, error))
      << error;
  testsupport::write_file(dir + "/_CONFIG.VRO", bytes);
  // PNG pictures: one in the kit-format archive, one in the plain folder beside it.
  EXPECT_TRUE(vtool::write_kit_archive({{"ARCPNG.png", png_of(kW, kH, 0xFF112233)}}, {}, bytes));
  testsupport::write_file(dir + "/vr_pg.vro", bytes);
  std::system(("mkdir -p '" + dir + "/vr_pg'").c_str());
  testsupport::write_file(dir + "/vr_pg/DirPng.png", png_of(kW, kH, 0xFF445566));
  // Engine-format pictures.
  std::vector<vtool::ArchiveMemberInput> members = {
      {"VROBG", vro_of(pixels(kW, kH, [](int, int) { return 0xFF778899u; }), kW, kH), 0},
      {"BASE", vro_of(pixels(kW, kH, [](int, int) { return 0xFF000000u; }), kW, kH), 0},
      {"PART", vro_of(pixels(8, 8, [](int, int) { return 0xFFFF0000u; }), 8, 8), 0},
      {"QUAD", vro_of(pixels(kW, kH, quadrant), kW, kH), 0},
  };
  vtool::ArchiveLayout layout;
  layout.kind_digit = '1';
  EXPECT_TRUE(vtool::BuildEngineArchive(members, layout, bytes, error)) << error;
  testsupport::write_file(dir + "/vr_gra.vro", bytes);
  testsupport::write_file(dir + "/_start.S", start);
  testsupport::write_file(dir + "/_bgset.S", "#RULE_BG\n#COMBO\nBASE\nPART,10,20\n");
  EXPECT_EQ(run(dir, "'" + kTool + "' build -o vr_scr.vro _start.S _bgset.S"), 0);
  return dir;
}

std::string make_game() {
  // Scripts: each stage holds for ten frames (a background shows after one frame: transition 4).
  const char* stages[] = {"@BG arcpng,4",
                          "@BG dirpng,4",
                          "@BG vrobg,4",
                          "@BG sf80,4",
                          "@OVR s00f8,0",
                          "@OVR off,0\n@BG #combo,4",
                          "@BGZOOM 2000,0,40,30\n@BG quad,4",
                          "@BGZOOM 2000,32,120,90"};
  std::string start;
  int v = 10;
  for (const char* s : stages) {
    start += std::string(s) + "\n@LOOP V" + std::to_string(v) + "<10\n{\n!V" + std::to_string(v) + "=V" +
             std::to_string(v) + "+1\n@VSYNC\n}\n";
    ++v;
  }
  return make_game_with(start);
}

}  // namespace

TEST(PictureFrames, EverySourceFormAndZoomAtTheRightPixels) {
  const std::string dir = make_game();
  std::string shots;
  for (int stage = 0; stage < 8; ++stage)
    shots += " --shot " + std::to_string(stage * 11 + 7) + ":s" + std::to_string(stage) + ".png";
  ASSERT_EQ(run(dir, "'" + kHeadless + "' --frames 95 --display 160x120 --hash" + shots), 0);
  struct Check { int stage, x, y; uint32_t colour; };
  const Check checks[] = {
      {0, 5, 5, 0x112233},   {1, 80, 60, 0x445566}, {2, 159, 119, 0x778899}, {3, 0, 0, 0xF08000},
      {4, 3, 3, 0x784078},   // blue 0xF0 at alpha 0x80 over 0xF08000
      {5, 12, 22, 0xFF0000}, {5, 40, 40, 0x000000},
      {6, 2, 2, 0x102030},   {6, 157, 117, 0x102030},  // 200 % around (40, 30): the top-left quarter
      {7, 2, 2, 0xA0B0C0},   {7, 157, 117, 0xA0B0C0},  // panned to (120, 90): the bottom-right quarter
  };
  std::vector<DecodedImage> frames(8);
  for (int stage = 0; stage < 8; ++stage) {
    std::string png;
    ASSERT_TRUE(testsupport::read_file(dir + "/s" + std::to_string(stage) + ".png", png)) << stage;
    ASSERT_TRUE(decode_png(png.data(), png.size(), &frames[stage])) << stage;
  }
  for (const Check& c : checks)
    EXPECT_EQ(pixel(frames[c.stage], c.x, c.y), c.colour) << "stage " << c.stage << " at " << c.x << "," << c.y;
  // The same run gives the same frames.
  std::string first, second;
  ASSERT_TRUE(testsupport::read_file(dir + "/.out", first));
  ASSERT_EQ(run(dir, "'" + kHeadless + "' --frames 95 --display 160x120 --hash"), 0);
  ASSERT_TRUE(testsupport::read_file(dir + "/.out", second));
  EXPECT_EQ(first, second);
}

// A composite shown again after the picture cache was emptied (here by @TITLE, which names the
// save comment) keeps its layer parts in the zoomed picture: the background-part cache still holds
// the part by name, and its picture is taken through the picture cache again.
TEST(PictureFrames, AZoomedCompositeKeepsItsPartsAfterThePictureCacheWasEmptied) {
  const std::string dir = make_game_with(
      "@BG #combo,4\n@SLEEP 100\n@TITLE x\n@BGZOOM 1000,0,80,60\n@BG #combo,4\n@LOOP V10<10\n{\n!V10=V10+1\n@VSYNC\n}\n");
  ASSERT_EQ(run(dir, "'" + kHeadless + "' --frames 30 --display 160x120 --shot 25:zoomed.png"), 0);
  std::string png;
  DecodedImage shot;
  ASSERT_TRUE(testsupport::read_file(dir + "/zoomed.png", png));
  ASSERT_TRUE(decode_png(png.data(), png.size(), &shot));
  // The part is blended into the zoomed picture: 255 x 255 / 256 of its red.
  EXPECT_EQ(pixel(shot, 14, 24), 0xFE0000u) << "the part of the zoomed composite";
  EXPECT_EQ(pixel(shot, 40, 40), 0x000000u) << "its base";
}
