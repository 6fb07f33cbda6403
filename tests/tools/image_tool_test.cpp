#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "graphics/vro_image.h"
#include "platform/image_decode.h"
#include "support/test_support.h"
#include "tool_pict_commands.h"

namespace {
int run(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  return vtool::RunImageCommand(static_cast<int>(argv.size()), argv.data());
}
}  // namespace

TEST(ImageTool, EncodesAPngThatDecodesToTheSamePixelsAndTheSameBytesEachRun) {
  const std::string dir = testsupport::make_temp_dir("imgtool");
  const int w = 37, h = 21;
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
  for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>((i * 7) ^ (i / 148));
  std::vector<uint8_t> png;
  ASSERT_TRUE(encode_png(px.data(), w, h, w * 4, true, &png));
  ASSERT_TRUE(testsupport::write_file(dir + "/in.png", std::string(png.begin(), png.end())));
  ASSERT_EQ(run({dir + "/in.png", "-o", dir + "/a.vro"}), 0);
  ASSERT_EQ(run({dir + "/in.png", "-o", dir + "/b.vro"}), 0);
  std::string a, b;
  ASSERT_TRUE(testsupport::read_file(dir + "/a.vro", a));
  ASSERT_TRUE(testsupport::read_file(dir + "/b.vro", b));
  EXPECT_EQ(a, b);
  int dw, dh;
  std::vector<uint8_t> out;
  ASSERT_TRUE(DecodeVroImagePixels(reinterpret_cast<const uint8_t*>(a.data()), a.size(), dw, dh, out));
  EXPECT_EQ(dw, w);
  EXPECT_EQ(dh, h);
  EXPECT_EQ(out, px);
  ASSERT_TRUE(testsupport::write_file(dir + "/bad.png", "not a picture"));
  EXPECT_NE(run({dir + "/bad.png", "-o", dir + "/c.vro"}), 0);
  EXPECT_NE(run({dir + "/missing.png", "-o", dir + "/c.vro"}), 0);
  EXPECT_NE(run({dir + "/in.png"}), 0);
}
