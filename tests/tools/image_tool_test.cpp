#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/arg_fields.h"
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

namespace {

void put_be32(std::string& s, uint32_t v) {
  for (int k = 3; k >= 0; --k) s.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
}

// A whole PNG of w x h grey RGB pixels, its picture data in stored (uncompressed) deflate blocks.
// rows: how many rows of it to keep (fewer: a file whose header alone tells its size).
std::string stored_png(uint32_t w, uint32_t h, uint32_t rows) {
  std::string raw;
  for (uint32_t y = 0; y < rows; ++y) raw += '\0' + std::string(static_cast<size_t>(w) * 3, '\x80');
  std::string z = "\x78\x01";
  for (size_t at = 0; at < raw.size() || at == 0; at += 65535) {
    const size_t n = std::min<size_t>(65535, raw.size() - at);
    z += static_cast<char>(at + n >= raw.size() ? 1 : 0);
    z += static_cast<char>(n & 0xFF), z += static_cast<char>(n >> 8);
    z += static_cast<char>(~n & 0xFF), z += static_cast<char>((~n >> 8) & 0xFF);
    z += raw.substr(at, n);
  }
  uint32_t a = 1, b = 0;
  for (unsigned char c : raw) a = (a + c) % 65521, b = (b + a) % 65521;
  put_be32(z, b << 16 | a);
  std::string png = "\x89PNG\r\n\x1a\n";
  const auto chunk = [&](const std::string& type, const std::string& data) {
    put_be32(png, static_cast<uint32_t>(data.size()));
    png += type + data;
    const std::string crc_of = type + data;
    put_be32(png, ~Crc32Update(crc_of.data(), crc_of.size(), 0xFFFFFFFFu));
  };
  std::string ihdr;
  put_be32(ihdr, w);
  put_be32(ihdr, h);
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB
  chunk("IHDR", ihdr);
  chunk("IDAT", z);
  chunk("IEND", "");
  return png;
}

// A 24-bit BMP of w x h grey pixels.
std::string bmp(uint32_t w, int32_t h) {
  const uint32_t pitch = (w * 3 + 3) / 4 * 4, rows = static_cast<uint32_t>(h < 0 ? -h : h);
  std::string s = "BM";
  const auto le32 = [&](uint32_t v) {
    for (int k = 0; k < 4; ++k) s.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
  };
  le32(54 + pitch * rows), le32(0), le32(54), le32(40), le32(w), le32(static_cast<uint32_t>(h));
  s += std::string("\x01\x00\x18\x00", 4);  // one plane, 24 bits
  le32(0), le32(pitch * rows), le32(2835), le32(2835), le32(0), le32(0);
  return s + std::string(static_cast<size_t>(pitch) * rows, '\x80');
}

// An 8 x 8 JPEG whose frame header then says w x h.
std::string jpeg_saying(uint16_t w, uint16_t h) {
  std::vector<uint8_t> px(8 * 8 * 4, 0x80), out;
  if (!encode_jpeg(px.data(), 8, 8, 32, 90, false, false, &out)) return std::string();
  std::string s(out.begin(), out.end());
  const size_t sof = s.find("\xFF\xC0");
  if (sof == std::string::npos) return std::string();
  s[sof + 5] = static_cast<char>(h >> 8), s[sof + 6] = static_cast<char>(h & 0xFF);
  s[sof + 7] = static_cast<char>(w >> 8), s[sof + 8] = static_cast<char>(w & 0xFF);
  return s;
}

}  // namespace

// A picture larger than the engine's pictures can be is refused with its size and the limits
// (16384 pixels a side, 33554432 in all); a picture the decoders cannot read at all is said to be
// none the tool reads. The output file is left as it was.
TEST(ImageTool, APictureTooLargeForTheEngineIsRefusedWithItsSizeAndTheLimits) {
  const std::string dir = testsupport::make_temp_dir("imgtool");
  const std::string limits = " pixels: the engine's pictures have at most 16384 pixels a side and 33554432 pixels in all\n";
  const struct {
    const char* name;
    std::string bytes;
    std::string err;  // empty: written
  } rows[] = {
      {"wide.png", stored_png(20000, 1, 1), "image: wide.png is 20000 x 1" + limits},
      {"tall.png", stored_png(1, 20000, 20000), "image: tall.png is 1 x 20000" + limits},
      // Within the sides, past the pixels (the header alone tells it: its rows are left out).
      {"square.png", stored_png(6000, 6000, 1), "image: square.png is 6000 x 6000" + limits},
      {"wide.bmp", bmp(20000, 1), "image: wide.bmp is 20000 x 1" + limits},
      {"tall.bmp", bmp(3, -17000), "image: tall.bmp is 3 x 17000" + limits},
      {"wide.jpg", jpeg_saying(20000, 8), "image: wide.jpg is 20000 x 8" + limits},
      {"widest.png", stored_png(16384, 1, 1), ""},
      {"bmp.bmp", bmp(5, -3), ""},
      {"cut.png", stored_png(4, 4, 4).substr(0, 60), "image: cut.png is not a picture this tool reads\n"},
      {"text.png", "not a picture", "image: text.png is not a picture this tool reads\n"},
  };
  const std::string tool = "'" + std::string(VARO_BINARY_DIR) + "/tools/varo-tool' ";
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_FALSE(row.bytes.empty());
    ASSERT_TRUE(testsupport::write_file(dir + "/" + row.name, row.bytes));
    ASSERT_TRUE(testsupport::write_file(dir + "/OUT", "an older picture"));
    const int status = testsupport::shell_in(dir, tool + "image " + row.name + " -o OUT");
    EXPECT_EQ(testsupport::read_or_empty(dir + "/.err"), row.err);
    EXPECT_EQ(status, row.err.empty() ? 0 : 1);
    if (row.err.empty()) {
      EXPECT_NE(testsupport::read_or_empty(dir + "/OUT"), "an older picture");
    } else {
      EXPECT_EQ(testsupport::read_or_empty(dir + "/OUT"), "an older picture");
    }
  }
}
