#pragma once
// Internal to the drawing half of the platform layer: the tables behind soft images and graphs.
// Engine code uses soft_image.h and graph.h only.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/soft_image.h"

struct SoftImageData {
  int width = 0;
  int height = 0;
  int format = kSoftImageArgb;
  std::vector<uint8_t> pixels;   // pitch width * 4, or width for palette images
  uint32_t palette[256] = {};    // 0xAARRGGBB
};

// The live image of a handle, nullptr for -1, a deleted or an unknown handle.
SoftImageData* soft_image_data(int image);

// Checks a picture size against the layer's limits.
inline bool image_size_ok(int w, int h) {
  return w >= 1 && h >= 1 && w <= kMaxImageSide && h <= kMaxImageSide &&
         int64_t(w) * int64_t(h) <= kMaxImagePixels;
}
