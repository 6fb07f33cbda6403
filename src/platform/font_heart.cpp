// The heart picture that stands in for the diamond glyph when a game asks for it: our own
// 64 x 64 drawing, white on black, made once from the heart curve with 4 x 4 supersampling.
#include "platform/font_heart.h"

#include <cstddef>
#include <vector>

const uint32_t* heart_bitmap_pixels() {
  static const std::vector<uint32_t> pixels = [] {
    std::vector<uint32_t> p(HeartBitmapSize * HeartBitmapSize, 0xFF000000u);
    for (int y = 0; y < HeartBitmapSize; ++y) {
      for (int x = 0; x < HeartBitmapSize; ++x) {
        int inside = 0;
        for (int sy = 0; sy < 4; ++sy) {
          for (int sx = 0; sx < 4; ++sx) {
            // Map the pixel into [-1.3, 1.3] x [-1.2, 1.4], y upwards.
            double fx = ((x + (sx + 0.5) / 4.0) / HeartBitmapSize) * 2.6 - 1.3;
            double fy = 1.25 - ((y + (sy + 0.5) / 4.0) / HeartBitmapSize) * 2.6;
            double a = fx * fx + fy * fy - 1.0;
            if (a * a * a - fx * fx * fy * fy * fy <= 0.0) ++inside;
          }
        }
        uint32_t v = static_cast<uint32_t>(inside * 255 / 16);
        p[static_cast<size_t>(y) * HeartBitmapSize + x] = 0xFF000000u | v << 16 | v << 8 | v;
      }
    }
    return p;
  }();
  return pixels.data();
}
