// Seeds of the picture targets: pictures in the engine's format from its encoder.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "fuzz/seeds/seed_writers.h"
#include "platform/image_decode.h"
#include "platform/soft_image.h"
#include "tool_common.h"
#include "vro_image_encoder.h"

namespace {

// B, G, R, A pixels: a gradient with a flat band, so every stage has something to do.
std::vector<uint8_t> test_pixels(int w, int h) {
  // The buffer is w * h * 4 bytes, so a 0 x 0 size gives an empty buffer.
  std::vector<uint8_t> p(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* q = &p[(static_cast<size_t>(y) * w + x) * 4];
      // The top half holds gradients, while the bottom half has fixed blue and green (40, 80). Red
      // is x * y cut to 8 bits.
      bool flat = y >= h / 2;
      q[0] = flat ? 40 : static_cast<uint8_t>(x * 16);
      q[1] = flat ? 80 : static_cast<uint8_t>(y * 16);
      q[2] = static_cast<uint8_t>(x * y);
      // Column 0 is fully transparent and the rest opaque, so each picture has both alpha values.
      q[3] = x == 0 ? 0 : 255;
    }
  return p;
}

}  // namespace

std::vector<Seed> make_vro_image_seeds() {
  std::vector<Seed> seeds;
  struct Case {
    int w, h;
  };
  // The sizes include a single pixel and an empty picture.
  const Case sizes[] = {{12, 10}, {1, 1}, {0, 0}};
  for (const Case& c : sizes) {
    std::vector<uint8_t> px = test_pixels(c.w, c.h);
    // Each size is encoded with four flag values. Seed names look like "12x10-flags40".
    for (uint8_t flags : {0x00, 0x40, 0x80, 0xC0}) {
      std::string pic = vtool::encode_vro_image(px.data(), c.w, c.h, flags);
      // An empty result from the encoder is not kept.
      if (pic.empty()) continue;
      char name[64];
      std::snprintf(name, sizeof name, "%dx%d-flags%02x", c.w, c.h, flags);
      seeds.push_back({name, pic});
    }
  }
  return seeds;
}

// PNG seeds from the platform's PNG writer, with and without alpha.
std::vector<Seed> make_png_seeds() {
  std::vector<Seed> seeds;
  std::vector<uint8_t> px = test_pixels(12, 10);
  for (bool alpha : {true, false}) {
    std::vector<uint8_t> out;
    // The row stride is 12 * 4 bytes, matching the tightly packed test pixels.
    if (encode_png(px.data(), 12, 10, 12 * 4, alpha, &out))
      seeds.push_back({alpha ? "rgba" : "rgb", std::string(out.begin(), out.end())});
  }
  // A separate 1 x 1 picture with alpha covers the smallest size.
  std::vector<uint8_t> one = test_pixels(1, 1), out;
  if (encode_png(one.data(), 1, 1, 4, true, &out)) seeds.push_back({"1x1", std::string(out.begin(), out.end())});
  return seeds;
}

namespace {

bool encode_jpeg(const std::vector<uint8_t>& bgra, int w, int h, bool grey, bool progressive, std::string& out) {
  std::vector<uint8_t> bytes;
  // The "::" calls the platform encoder at global scope rather than this wrapper of the same name.
  // Quality is 85 and the stride is w * 4.
  if (!::encode_jpeg(bgra.data(), w, h, w * 4, 85, grey, progressive, &bytes)) return false;
  out.assign(bytes.begin(), bytes.end());
  return true;
}

}  // namespace

// JPEG seeds written with libjpeg: baseline colour, progressive, greyscale.
std::vector<Seed> make_jpeg_seeds() {
  std::vector<Seed> seeds;
  std::vector<uint8_t> px = test_pixels(16, 12);
  struct Case {
    const char* name;
    bool grey, progressive;
  };
  for (const Case& c : {Case{"baseline", false, false}, Case{"progressive", false, true}, Case{"grey", true, false}}) {
    std::string out;
    if (encode_jpeg(px, 16, 12, c.grey, c.progressive, out)) seeds.push_back({c.name, out});
  }
  return seeds;
}

// BMP seeds from the soft-image BMP writer (32-bit, alpha kept).
std::vector<Seed> make_bmp_seeds() {
  std::vector<Seed> seeds;
  char dir[] = "/tmp/varo-seeds-XXXXXX";
  if (!mkdtemp(dir)) return seeds;
  struct Case {
    const char* name;
    int w, h;
  };
  for (const Case& c : {Case{"12x10", 12, 10}, Case{"1x1", 1, 1}, Case{"3x5", 3, 5}}) {
    // The soft image's pitch can differ from w * 4, so rows are copied one at a time.
    int image = make_soft_image_argb(c.w, c.h);
    if (image == -1) continue;
    std::vector<uint8_t> px = test_pixels(c.w, c.h);
    uint8_t* dst = get_soft_image_pixels(image);
    int pitch = get_soft_image_pitch(image);
    for (int y = 0; y < c.h; ++y) std::memcpy(dst + static_cast<size_t>(y) * pitch, &px[static_cast<size_t>(y) * c.w * 4], c.w * 4);
    std::string path = std::string(dir) + "/seed.bmp", bytes;
    // A seed is kept only if both the save and the read-back succeed. The file is removed and the
    // image deleted in every case.
    if (save_soft_image_as_bmp(path, image) == 0 && vtool::read_whole_file(path, bytes)) seeds.push_back({c.name, bytes});
    std::remove(path.c_str());
    delete_soft_image(image);
  }
  rmdir(dir);
  return seeds;
}
