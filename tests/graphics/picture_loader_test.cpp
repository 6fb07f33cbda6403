/*
 * Checks how a picture name is turned into a soft image across the game's folders and archives,
 * which names count as existing, how names are upper-cased, and that an image survives a BMP round
 * trip. Each test fills a picfix::Game, calls apply, and only then queries the loader. The helpers
 * reduce a picture to its first pixel, so a table can tell by colour which source won.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "graphics/picture_loader.h"
#include "graphics/sprite_definitions.h"
#include "picture_fixtures.h"
#include "platform/soft_image.h"

namespace {

// Colour of the first pixel as 0xAARRGGBB, 0 when there is no picture.
uint32_t colour_of(int image) {
  if (image < 0) return 0;
  uint32_t v;
  std::memcpy(&v, get_soft_image_pixels(image), 4);
  return v;
}

uint32_t load(const std::string& name) {
  const int img = LoadImageByName(name);
  const uint32_t c = colour_of(img);
  // Freeing here lets the case loops load many names without keeping one image per case.
  delete_soft_image(img);
  return c;
}

}  // namespace

TEST(PictureLoader, PriorityOfFoldersAndArchives) {
  picfix::Game g;
  g.png_in_archive(0, "BOTH.png", picfix::png(2, 2, 0xFF0000AA));
  g.vro_member(9, "BOTH", picfix::vro(2, 2, 0xFF0000BB));
  g.png_in_archive(0, "LOW.png", picfix::png(2, 2, 0xFF000001));
  g.png_in_archive(3, "LOW.png", picfix::png(2, 2, 0xFF000003));
  g.vro_member(0, "ARC", picfix::vro(3, 1, 0xFF000010));
  g.vro_member(4, "ARC", picfix::vro(3, 1, 0xFF000014));
  g.vro_member(0, "ONLYLOW", picfix::vro(3, 1, 0x80102030));
  g.png_in_folder(5, "NOFLAG.png", picfix::png(2, 2, 0xFF000005));  // folder 5 has no archive file
  g.png_in_folder(0, "Plain.PNG", picfix::png(1, 1, 0xFF00CC00));  // beside vr_pg.vro
  g.apply();
  struct Case { const char* name; uint32_t colour; };
  // With the setup above, a PNG beats an archive member even from a lower archive (both), and a
  // higher archive beats a lower one (low, arc). Names match in any case, a folder without its
  // archive file is not searched, and names that climb out of the folder or start at the root find
  // nothing.
  const Case cases[] = {
      {"both", 0xFF0000AA},    {"low", 0xFF000003},  {"arc", 0xFF000014}, {"OnlyLow", 0x80102030},
      {"noflag", 0},           {"plain", 0xFF00CC00}, {"nothing", 0},     {"..\\vr_pg\\plain", 0},
      {"\\etc\\passwd", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(load(c.name), c.colour) << c.name;
  // Loaded again to check that an archive member keeps its 3 x 1 size and comes back as ARGB.
  const int arc = LoadImageByName("arc");
  int w, h;
  get_soft_image_size(arc, &w, &h);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 1);
  EXPECT_EQ(get_soft_image_format(arc), kSoftImageArgb);
}

TEST(PictureLoader, NothingPresentGivesNoPicture) {
  picfix::Game g;
  g.png_in_folder(0, "A.png", picfix::png(1, 1, 0xFFFFFFFF));  // no vr_pg.vro: not searched
  g.apply();
  EXPECT_EQ(LoadImageByName("A"), -1);
  EXPECT_EQ(ImageExists("A"), 0);
}

// Archive 0 holds a good PIC, yet the bad member in archive 1 makes the load fail; a member cut to
// 18 bytes of a 40 x 40 picture fails as well.
TEST(PictureLoader, AMalformedMemberHidesLowerArchives) {
  picfix::Game g;
  g.vro_member(0, "PIC", picfix::vro(1, 1, 0xFF123456));
  g.vro_member(1, "PIC", std::string("\x00\x00\x00\x03garbage-header", 18));
  g.vro_member(2, "CUT", picfix::vro(40, 40, 0xFF123456).substr(0, 18));
  g.apply();
  EXPECT_EQ(LoadImageByName("PIC"), -1);
  EXPECT_EQ(LoadImageByName("CUT"), -1);
}

TEST(PictureLoader, ImageExistsTable) {
  picfix::Game g;
  g.png_in_archive(0, "PNGPIC.png", picfix::png(1, 1, 0xFF000000));
  g.vro_member(0, "MEMBER", picfix::vro(1, 1, 0xFF000000));
  g.apply();
  SpriteDefinitions = {"#FIRST", "x"};
  BgDefinitions = {"#BGDEF", "y"};
  struct Case { const char* name; int exists; };
  // Names starting with # are found in either definition list regardless of case; four-character
  // names starting with S exist without any file, while three or five characters do not.
  const Case cases[] = {{"", 0},        {"#first", 1}, {"#BGDEF", 1},  {"#UNDEFINED", 0}, {"SABC", 1},
                        {"sora", 1},    {"SAB", 0},    {"SABCD", 0},   {"pngpic", 1},     {"member", 1},
                        {"nothing", 0}};
  for (const Case& c : cases) EXPECT_EQ(ImageExists(c.name), c.exists) << c.name;
}

TEST(PictureLoader, PictureNamesAreUpperCased) {
  EXPECT_EQ(MapPictureName(1, "room_a"), "ROOM_A");
  EXPECT_EQ(MapPictureName(2, ""), "");
  // The byte pair 0x83 0x5C passes through unchanged; only the single-byte a after it is raised.
  EXPECT_EQ(MapPictureName(3, "\x83\x5c" "a"), "\x83\x5c" "A");
}

TEST(PictureLoader, BmpExport) {
  picfix::Game g;
  const int img = make_soft_image_argb(3, 2);
  std::memcpy(get_soft_image_pixels(img), "\x01\x02\x03\x04", 4);
  ASSERT_EQ(SaveSoftImageAsBmp("out.bmp", img), 0);
  std::string bytes;
  ASSERT_TRUE(testsupport::read_file(g.dir + "/out.bmp", bytes));
  const int back = load_soft_image_from_memory(bytes.data(), bytes.size());
  ASSERT_GE(back, 0);
  EXPECT_EQ(colour_of(back), 0x04030201u);
}
