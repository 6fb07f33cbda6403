// Seeds of the picture targets: pictures in the engine's format from its encoder.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/seeds/seed_writers.h"
#include "vro_image_encoder.h"

namespace {

// B, G, R, A pixels: a gradient with a flat band, so every stage has something to do.
std::vector<uint8_t> test_pixels(int w, int h) {
  std::vector<uint8_t> p(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* q = &p[(static_cast<size_t>(y) * w + x) * 4];
      bool flat = y >= h / 2;
      q[0] = flat ? 40 : static_cast<uint8_t>(x * 16);
      q[1] = flat ? 80 : static_cast<uint8_t>(y * 16);
      q[2] = static_cast<uint8_t>(x * y);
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
  const Case sizes[] = {{12, 10}, {1, 1}, {0, 0}};
  for (const Case& c : sizes) {
    std::vector<uint8_t> px = test_pixels(c.w, c.h);
    for (uint8_t flags : {0x00, 0x40, 0x80, 0xC0}) {
      std::string pic = vtool::encode_vro_image(px.data(), c.w, c.h, flags);
      if (pic.empty()) continue;
      char name[64];
      std::snprintf(name, sizeof name, "%dx%d-flags%02x", c.w, c.h, flags);
      seeds.push_back({name, pic});
    }
  }
  return seeds;
}
