#pragma once
// The built-in heart picture (B, G, R, A pixels, rows top-down, HeartBitmapSize square).
#include <cstdint>

constexpr int HeartBitmapSize = 64;
const uint32_t* heart_bitmap_pixels();
