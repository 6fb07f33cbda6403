#pragma once
// Colours of the demo's own pictures, as the end-to-end checks probe the frames for them.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "demo_art.h"
#include "demo_palette.h"

namespace demotest {

// 0xRRGGBB of a palette colour.
inline uint32_t rgb(demo::Rgb c) { return (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b; }

// fg over bg at alpha a (0..255), rounded as the compositor rounds.
inline uint32_t blend(uint32_t bg, uint32_t fg, double a) {
  uint32_t out = 0;
  for (int sh : {16, 8, 0}) {
    double b = (bg >> sh) & 0xFF, f = (fg >> sh) & 0xFF;
    out |= static_cast<uint32_t>(b + (f - b) * a / 255.0 + 0.5) << sh;
  }
  return out;
}

// A picture the demo's generator draws, by name.
inline const demo::Picture& picture(const std::string& name) {
  static const std::vector<demo::Picture> pictures = demo::MakeDemoPictures();
  for (const auto& p : pictures)
    if (p.name == name) return p;
  static const demo::Picture none;
  ADD_FAILURE() << "no picture " << name;
  return none;
}

// Colour and alpha of a generator picture at x, y (0 and alpha 0 outside it).
inline uint32_t pic(const std::string& name, int x, int y, int* alpha = nullptr) {
  const demo::Picture& p = picture(name);
  if (alpha) *alpha = 0;
  if (x < 0 || y < 0 || x >= p.width || y >= p.height) return 0;
  const uint8_t* px = &p.bgra[(static_cast<size_t>(y) * p.width + x) * 4];
  if (alpha) *alpha = px[3];
  return (uint32_t{px[2]} << 16) | (uint32_t{px[1]} << 8) | px[0];
}

}  // namespace demotest
