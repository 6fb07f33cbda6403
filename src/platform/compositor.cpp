// The back buffer, the present hand-off and the choice of SIMD inner loops.
#include "platform/compositor.h"

#include <cstring>
#include <utility>
#include <vector>

#include "platform/compositor_internal.h"

namespace {
int g_width = 640, g_height = 480;
std::vector<uint32_t> g_back;  // the back buffer; allocated on first use
std::vector<uint32_t> g_last;  // the last presented frame, once something was drawn after it
bool g_clean = false;          // nothing drawn since the last present
bool g_last_valid = false;     // g_last holds the last presented frame
int g_level = -1;              // SIMD level in use, -1 = not chosen yet

constexpr uint32_t kBlack = 0xff000000u;

void ensure_back_buffer() {
  size_t n = size_t(g_width) * size_t(g_height);
  if (g_back.size() != n) g_back.assign(n, kBlack);
}

int detect_best_level() {
#if defined(__x86_64__) && defined(__GNUC__)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) return 2;
  return 1;
#else
  return 0;
#endif
}
}  // namespace

int compositor_set_back_buffer_size(int width, int height) {
  if (width < 1 || height < 1 || width > 16384 || height > 16384) return -1;
  g_width = width;
  g_height = height;
  g_back.assign(size_t(width) * size_t(height), kBlack);
  g_last.clear();
  g_last.shrink_to_fit();
  g_clean = false;
  g_last_valid = false;
  return 0;
}

BackBufferView get_back_buffer() {
  ensure_back_buffer();
  BackBufferView v;
  v.pixels = reinterpret_cast<uint8_t*>(g_back.data());
  v.width = g_width;
  v.height = g_height;
  v.pitch = g_width * 4;
  return v;
}

void compositor_frame_presented() {
  ensure_back_buffer();
  g_clean = true;
}

uint32_t* compositor_target(bool clearing) {
  ensure_back_buffer();
  if (g_clean) {
    if (clearing) {
      // The presented frame moves to g_last; the draw overwrites the whole back buffer anyway.
      std::swap(g_back, g_last);
      if (g_back.size() != g_last.size()) g_back.assign(g_last.size(), kBlack);
    } else {
      g_last = g_back;
    }
    g_clean = false;
    g_last_valid = true;
  }
  return g_back.data();
}

const uint32_t* compositor_capture_source() {
  ensure_back_buffer();
  if (g_clean || !g_last_valid) return g_back.data();
  return g_last.data();
}

void compositor_size(int* w, int* h) {
  *w = g_width;
  *h = g_height;
}

int compositor_best_simd_level() {
  static int best = detect_best_level();
  return best;
}

int compositor_simd_level() {
  if (g_level < 0) g_level = compositor_best_simd_level();
  return g_level;
}

int compositor_set_simd_level(int level) {
  int best = compositor_best_simd_level();
  g_level = level < 0 ? 0 : (level > best ? best : level);
  return g_level;
}

const CompositorKernels& compositor_kernels() {
  switch (compositor_simd_level()) {
    case 2: return kAvx2Kernels;
    case 1: return kSse2Kernels;
    default: return kScalarKernels;
  }
}

void reset_compositor() {
  g_width = 640;
  g_height = 480;
  std::vector<uint32_t>().swap(g_back);
  std::vector<uint32_t>().swap(g_last);
  g_clean = false;
  g_last_valid = false;
  g_level = -1;
}
