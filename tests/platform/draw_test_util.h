#pragma once
// Small helpers of the compositor tests.
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/compositor.h"
#include "platform/graph.h"

namespace drawtest {

inline uint32_t argb(int a, int r, int g, int b) {
  return (uint32_t(a) << 24) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
}

// A graph with the given pixels (0xAARRGGBB, rows top-down).
inline int graph_with(int w, int h, const std::vector<uint32_t>& px) {
  int g = make_graph(w, h);
  if (g >= 0) std::memcpy(get_graph_pixels(g), px.data(), size_t(w) * h * 4);
  return g;
}
inline int solid_graph(int w, int h, uint32_t colour) {
  return graph_with(w, h, std::vector<uint32_t>(size_t(w) * h, colour));
}

inline uint32_t back_pixel(int x, int y) {
  BackBufferView v = get_back_buffer();
  uint32_t p;
  std::memcpy(&p, v.pixels + size_t(y) * v.pitch + size_t(x) * 4, 4);
  return p;
}

// Fills the whole back buffer with one colour (alpha 255) through the draw operations.
inline void fill_back(uint32_t rgb) {
  set_blend_mode(1, 255);
  BackBufferView v = get_back_buffer();
  draw_box(0, 0, v.width, v.height, rgb, 1);
}

inline std::vector<uint8_t> back_copy() {
  BackBufferView v = get_back_buffer();
  return std::vector<uint8_t>(v.pixels, v.pixels + size_t(v.pitch) * v.height);
}

}  // namespace drawtest
