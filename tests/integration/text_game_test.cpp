// A small game with a text window run by varo-headless: a text line types into the window over
// several frames, the name plate shows the speaker, the click-wait icon appears at the page end,
// a scripted click shows the next page, and a second run gives the same frames.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "config_writer.h"
#include "kit_archive_writer.h"
#include "platform/image_decode.h"
#include "support/test_support.h"

namespace {

const std::string kHeadless = std::string(VARO_BINARY_DIR) + "/src/varo-headless";
const std::string kTool = std::string(VARO_BINARY_DIR) + "/tools/varo-tool";

int run(const std::string& dir, const std::string& cmd) {
  int rc = std::system(("cd '" + dir + "' && " + cmd + " >.out 2>.err").c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

std::string png_of(int w, int h, uint32_t argb) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
  for (size_t i = 0; i < px.size(); i += 4) {
    px[i] = static_cast<uint8_t>(argb);
    px[i + 1] = static_cast<uint8_t>(argb >> 8);
    px[i + 2] = static_cast<uint8_t>(argb >> 16);
    px[i + 3] = static_cast<uint8_t>(argb >> 24);
  }
  std::vector<uint8_t> out;
  encode_png(px.data(), w, h, w * 4, true, &out);
  return std::string(out.begin(), out.end());
}

const std::string kTwoPages = "@BG S448,0\n"
                              ">\x91\xbe\x98\x59\n"                                  // 太郎
                              "\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd\x81\x41\x90\xa2\x8a\x45\x81\x42\n"  // こんにちは、世界。
                              "\x8e\x9f\x82\xcc\x83\x79\x81\x5b\x83\x57\x81\x42\n"  // 次のページ。
                              "@LOOP V10<1000\n{\n!V10=V10+1\n@VSYNC\n}\n";

// Window at (10, 150), 300 x 80, white; text area at offset (10, 4); name plate at (20, 130),
// light grey; a red two-frame click-wait strip at (270, 60) in the window. The script is built
// with build_options.
std::string make_game(const std::string& script = kTwoPages, const std::string& build_options = "") {
  const std::string dir = testsupport::make_temp_dir("textgame");
  std::string bytes, error;
  EXPECT_TRUE(vtool::BuildConfigFile("GameName = textgame\n"
                                     "WindowTitle = textgame\n"
                                     "RegistryMakerKey = TextGame\n"
                                     "RegistrySection = TG\n"
                                     "ScreenWidth = 320\n"
                                     "ScreenHeight = 240\n"
                                     "MessageFontKind = 1\n"
                                     "MessageFontBaseSize = 16\n"
                                     "TextWindowLayout = 20,24,14,3,300,80,10,150,280,72,10,4\n"
                                     "NamePlateOffset = 10,-20\n"
                                     "NamePlateImageSize = 120,20\n"
                                     "NamePlateTextOffset = 4,0\n"
                                     "ClickWaitIconConfig = 0,2,8,270,60\n",
                                     bytes, error))
      << error;
  testsupport::write_file(dir + "/_CONFIG.VRO", bytes);
  EXPECT_TRUE(vtool::write_kit_archive({{"sys_tw.png", png_of(300, 80, 0xFFFFFFFF)},
                                        {"sys_np.png", png_of(120, 20, 0xFFC0C0C0)},
                                        {"sys_clickw.png", png_of(32, 16, 0xFFFF0000)}},
                                       {}, bytes));
  testsupport::write_file(dir + "/vr_pg.vro", bytes);
  testsupport::write_file(dir + "/_start.S", script);
  EXPECT_EQ(run(dir, "'" + kTool + "' build " + build_options + " -o vr_scr.vro _start.S"), 0);
  testsupport::write_file(dir + "/input.txt", "100 click 160 100\n");
  return dir;
}

DecodedImage shot(const std::string& dir, int frame) {
  std::string png;
  DecodedImage img;
  EXPECT_TRUE(testsupport::read_file(dir + "/f" + std::to_string(frame) + ".png", png)) << frame;
  EXPECT_TRUE(decode_png(png.data(), png.size(), &img)) << frame;
  return img;
}

uint32_t colour(const DecodedImage& img, int x, int y) {
  const uint8_t* p = &img.bgra[(static_cast<size_t>(y) * img.width + x) * 4];
  return static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
}

// Pixels of a rectangle that differ from the given background colour.
int marked(const DecodedImage& img, int x0, int y0, int x1, int y1, uint32_t background) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += colour(img, x, y) != background;
  return n;
}

}  // namespace

TEST(TextGame, TypesNamesWaitsAndTurnsThePage) {
  const std::string dir = make_game();
  const int frames[] = {3, 8, 90, 130};
  std::string shots;
  for (int f : frames) shots += " --shot " + std::to_string(f) + ":f" + std::to_string(f) + ".png";
  const std::string cmd = "'" + kHeadless + "' --frames 140 --display 320x240 --hash --input input.txt" + shots;
  ASSERT_EQ(run(dir, cmd), 0);

  // The text area of the window: (20, 154) - (300, 226).
  DecodedImage early = shot(dir, 3), later = shot(dir, 8), end = shot(dir, 90), next = shot(dir, 130);
  // The window is drawn at the player's window opacity: its own colour is taken from a corner.
  const uint32_t window = colour(end, 300, 228);
  const uint32_t plate = colour(end, 136, 132);
  int n3 = marked(early, 20, 154, 300, 226, window);
  int n8 = marked(later, 20, 154, 300, 226, window);
  int n90 = marked(end, 20, 154, 300, 226, window);
  EXPECT_LT(n3, n8);
  EXPECT_LT(n8, n90);
  EXPECT_GT(n90, 300);
  // The name plate carries the speaker's name.
  EXPECT_GT(marked(end, 24, 131, 120, 149, plate), 20);
  // The click-wait icon at the page end, not while typing.
  EXPECT_EQ(colour(end, 10 + 270 + 4, 150 + 60 + 4), 0xFF0000u);
  EXPECT_NE(colour(early, 10 + 270 + 4, 150 + 60 + 4), 0xFF0000u);
  // After the click the next page shows other text.
  int n130 = marked(next, 20, 154, 300, 226, window);
  EXPECT_GT(n130, 100);
  EXPECT_NE(n130, n90);

  // The same run gives the same frames.
  std::string first, second;
  ASSERT_TRUE(testsupport::read_file(dir + "/.out", first));
  // The first run wrote its system save file (the text it read): the second starts without it.
  std::filesystem::remove_all(dir + "/save");
  ASSERT_EQ(run(dir, cmd), 0);
  ASSERT_TRUE(testsupport::read_file(dir + "/.out", second));
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(first, second);
  std::filesystem::remove_all(dir);  // the game folder holds a 30 MB glyph atlas
}

// The kanji of the IBM-extension rows are drawn: the compiler writes them with their codes in the
// NEC-selected rows, which have glyph cells. One character a page, from a UTF-8 source.
TEST(TextGame, IbmRowKanjiAreDrawn) {
  const std::string dir = make_game("@BG S448,0\n髙\n﨑\n纊\nⅰ\n@LOOP V10<1000\n{\n!V10=V10+1\n@VSYNC\n}\n", "--utf8");
  testsupport::write_file(dir + "/input.txt", "60 click 160 100\n120 click 160 100\n180 click 160 100\n");
  const int frames[] = {50, 110, 170, 230};
  std::string shots;
  for (int f : frames) shots += " --shot " + std::to_string(f) + ":f" + std::to_string(f) + ".png";
  ASSERT_EQ(run(dir, "'" + kHeadless + "' --frames 240 --display 320x240 --input input.txt" + shots), 0);
  for (int f : frames) {
    SCOPED_TRACE(f);
    const DecodedImage page = shot(dir, f);
    // The text area left of the click-wait icon.
    EXPECT_GT(marked(page, 20, 154, 270, 226, colour(page, 300, 228)), 20);
  }
  std::filesystem::remove_all(dir);
}
