// The SIMD builds of the compositor give the same bytes as the scalar reference.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/compositor.h"
#include "platform/compositor_kernels.h"
#include "platform/graph.h"
#include "tests/platform/draw_test_util.h"

using namespace drawtest;

namespace {
std::vector<uint32_t> random_pixels(std::mt19937& rng, size_t n) {
  std::vector<uint32_t> v(n);
  for (auto& p : v) {
    p = rng();
    int kind = int(rng() % 4);  // plenty of fully transparent and fully opaque texels
    if (kind == 0) p &= 0x00ffffffu;
    if (kind == 1) p |= 0xff000000u;
  }
  return v;
}

BlendRowParams random_params(std::mt19937& rng) {
  BlendRowParams p;
  static const int params[] = {1, 128, 200, 254, 255, 255};
  p.param = (rng() % 3) ? params[rng() % 6] : int(1 + rng() % 255);
  p.trans = int(rng() % 2);
  p.has_bright = rng() % 2;
  for (int c = 0; c < 3; ++c) p.bright[c] = p.has_bright ? int(rng() % 256) : 255;
  if (p.has_bright && p.bright[0] == 255 && p.bright[1] == 255 && p.bright[2] == 255) p.bright[0] = 7;
  return p;
}
}  // namespace

TEST(CompositorSimd, KernelsMatchTheScalarReference) {
  const CompositorKernels* builds[] = {&kSse2Kernels, &kAvx2Kernels};
  int best = compositor_best_simd_level();
  std::mt19937 rng(12345);
  for (int round = 0; round < 3000; ++round) {
    int n = int(rng() % 70);
    auto src = random_pixels(rng, size_t(n) + 1);
    auto dst = random_pixels(rng, size_t(n) + 1);
    for (auto& d : dst) d |= 0xff000000u;
    std::vector<uint8_t> levels(size_t(n) + 8);
    for (auto& l : levels) l = uint8_t(rng());
    BlendRowParams p = random_params(rng);
    RuleRowParams r;
    r.border = int(rng() % 256);
    r.hard = rng() % 2;
    r.f = 1 << (rng() % 3);
    int wy = int(rng() % 256);
    std::vector<int32_t> index(static_cast<size_t>(n));
    std::vector<uint16_t> weight(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      index[i] = int32_t(rng() % uint32_t(n + 1));
      weight[i] = uint16_t(rng() % 256);
    }
    // Reference results.
    auto ref_blend = dst;
    kScalarKernels.blend_row(ref_blend.data(), src.data(), n, p);
    auto ref_rule = dst;
    kScalarKernels.rule_row(ref_rule.data(), src.data(), levels.data(), n, p, r);
    std::vector<uint16_t> ref_v(size_t(n + 1) * 4 + 8);
    kScalarKernels.lerp_rows(ref_v.data(), src.data(), dst.data(), n + 1, wy);
    std::vector<uint32_t> ref_cols(static_cast<size_t>(n));
    kScalarKernels.lerp_cols(ref_cols.data(), ref_v.data(), index.data(), weight.data(), n);
    for (int b = 0; b < best && b < 2; ++b) {
      const CompositorKernels& k = *builds[b];
      auto out = dst;
      k.blend_row(out.data(), src.data(), n, p);
      ASSERT_EQ(out, ref_blend) << "blend, build " << b << " round " << round;
      out = dst;
      k.rule_row(out.data(), src.data(), levels.data(), n, p, r);
      ASSERT_EQ(out, ref_rule) << "rule, build " << b << " round " << round;
      std::vector<uint16_t> v(ref_v.size());
      k.lerp_rows(v.data(), src.data(), dst.data(), n + 1, wy);
      ASSERT_EQ(v, ref_v) << "rows, build " << b << " round " << round;
      std::vector<uint32_t> cols(static_cast<size_t>(n));
      k.lerp_cols(cols.data(), ref_v.data(), index.data(), weight.data(), n);
      ASSERT_EQ(cols, ref_cols) << "cols, build " << b << " round " << round;
      {
        // Samples of a random picture at positions inside, at and beyond every edge.
        int pw = 1 + int(rng() % 9), ph = 1 + int(rng() % 9);
        auto pic = random_pixels(rng, size_t(pw) * ph);
        int64_t u = int64_t(rng() % (uint32_t(pw + 4) << 16)) - (int64_t(2) << 16);
        int64_t v = int64_t(rng() % (uint32_t(ph + 4) << 16)) - (int64_t(2) << 16);
        int64_t du = int64_t(rng() % 0x30000) - 0x18000, dv = int64_t(rng() % 0x30000) - 0x18000;
        std::vector<uint32_t> got(static_cast<size_t>(n)), want(static_cast<size_t>(n));
        kScalarKernels.sample_row(want.data(), pic.data(), pw, ph, u, v, du, dv, n);
        k.sample_row(got.data(), pic.data(), pw, ph, u, v, du, dv, n);
        ASSERT_EQ(got, want) << "samples, build " << b << " round " << round;
      }
      std::vector<uint32_t> fill(static_cast<size_t>(n)), ref_fill(static_cast<size_t>(n));
      k.fill_row(fill.data(), n, p.bright[0] * 77u);
      kScalarKernels.fill_row(ref_fill.data(), n, p.bright[0] * 77u);
      ASSERT_EQ(fill, ref_fill);
    }
  }
}

// Whole draws with random pictures, opacities, brightness and positions (clipped at every edge)
// compose the same frame at every SIMD level.
TEST(CompositorSimd, WholeFramesAreByteIdentical) {
  int best = compositor_best_simd_level();
  std::vector<std::vector<uint8_t>> frames;
  for (int level = 0; level <= best; ++level) {
    ASSERT_EQ(compositor_set_simd_level(level), level);
    ASSERT_EQ(compositor_set_back_buffer_size(97, 61), 0);
    std::mt19937 rng(777);
    clear_draw_target();
    for (int step = 0; step < 400; ++step) {
      int w = 1 + int(rng() % 50), h = 1 + int(rng() % 40);
      int g = graph_with(w, h, random_pixels(rng, size_t(w) * h));
      int rule_w = (rng() % 2) ? w : 1 + int(rng() % 30);
      int rule = graph_with(rule_w, h, random_pixels(rng, size_t(rule_w) * h));
      int x = int(rng() % 140) - 40, y = int(rng() % 100) - 30;
      set_blend_mode(1, (rng() % 4) ? int(rng() % 256) : 255);
      if (rng() % 3 == 0)
        set_draw_brightness(int(rng() % 256), int(rng() % 256), int(rng() % 256));
      else
        set_draw_brightness(255, 255, 255);
      int trans = int(rng() % 2);
      switch (rng() % 7) {
        case 0: draw_graph(x, y, g, trans); break;
        case 1: draw_graph_part(x, y, int(rng() % 8) - 2, int(rng() % 8) - 2, int(rng() % 40), int(rng() % 40), g, trans); break;
        case 2: draw_graph_stretched(x, y, x + 1 + int(rng() % 120), y + 1 + int(rng() % 90), g, trans); break;
        case 3: draw_graph_with_rule(x, y, g, rule, int(rng() % 256), (rng() % 2) ? 1 : int(rng() % 300), trans); break;
        case 4: draw_box(x, y, x + int(rng() % 60), y + int(rng() % 60), rng(), int(rng() % 2)); break;
        case 5: draw_graph_rotated(x + 20, y + 20, 0.3 + (rng() % 30) / 10.0, (rng() % 628) / 100.0, g, trans); break;
        case 6: {
          int q[8];
          for (int& c : q) c = int(rng() % 140) - 20;
          draw_graph_quad(q[0], q[1], q[2], q[3], q[4], q[5], q[6], q[7], g, trans);
          break;
        }
      }
      delete_graph(g);
      delete_graph(rule);
    }
    frames.push_back(back_copy());
  }
  size_t lit = 0;
  for (size_t i = 0; i < frames[0].size(); i += 4) lit += (frames[0][i] | frames[0][i + 1] | frames[0][i + 2]) != 0;
  EXPECT_GT(lit, frames[0].size() / 8);  // the draws did cover the frame
  for (size_t i = 1; i < frames.size(); ++i) EXPECT_EQ(frames[i], frames[0]) << "level " << i;
}

// The sampler at every SIMD level against the scalar reference over long rows of larger pictures
// (so that whole blocks of pixels go through the wide path, with every tail length), starting
// inside, beyond every edge and far away, stepping both ways, with positions beyond the 32-bit
// range of 16.16 coordinates that must clamp and not wrap back into the picture.
TEST(CompositorSimd, SamplesMatchTheScalarReference) {
  const CompositorKernels* builds[] = {&kSse2Kernels, &kAvx2Kernels};
  const int best = compositor_best_simd_level();
  std::mt19937 rng(4242);
  auto check = [&](const std::vector<uint32_t>& pic, int pw, int ph, int64_t u, int64_t v, int64_t du,
                   int64_t dv, int n, const std::string& what) {
    std::vector<uint32_t> want(static_cast<size_t>(n));
    kScalarKernels.sample_row(want.data(), pic.data(), pw, ph, u, v, du, dv, n);
    for (int b = 0; b < best && b < 2; ++b) {
      std::vector<uint32_t> got(static_cast<size_t>(n), 0xdeadbeefu);
      builds[b]->sample_row(got.data(), pic.data(), pw, ph, u, v, du, dv, n);
      ASSERT_EQ(got, want) << what << ", build " << b << ", " << pw << " x " << ph << " u " << u << " v " << v
                           << " du " << du << " dv " << dv << " n " << n;
    }
  };
  const int64_t one = 65536;
  // Starting points in units of the picture side s: near the picture, far away, and about the
  // 32-bit limits (2^31 and 2^32 wrap to a negative number and to 0 when cut to 32 bits).
  auto start = [&](int s) -> int64_t {
    const int64_t near = int64_t(rng() % uint32_t((s + 6) * one)) - 3 * one;
    switch (rng() % 8) {
      case 0: return int64_t(rng() % 2 ? 1 : -1) * int64_t(1e15);
      case 1: return (int64_t(1) << 31) - 1 - int64_t(rng() % (4 * one));
      case 2: return (int64_t(1) << 31) + int64_t(rng() % (4 * one));
      case 3: return (int64_t(1) << 32) + near;
      case 4: return -(int64_t(1) << 31) + int64_t(rng() % (4 * one)) - 2 * one;
      case 5: return (int64_t(s - 1) << 16) - int64_t(rng() % 3);  // on or just before the last texel
      default: return near;
    }
  };
  auto step = [&](int s, int n) -> int64_t {
    switch (rng() % 6) {
      case 0: return 0;
      case 1: return int64_t(rng() % 2 ? 1 : -1) * (int64_t(1) << 40);
      case 2: return (int64_t(rng() % 5) - 2) * one;  // whole texels: weights stay put
      case 3: {  // across the whole picture and a little beyond over the row, either way
        const int64_t span = int64_t(s + 4) * one / (n > 0 ? n : 1) + 1;
        return rng() % 2 ? span : -span;
      }
      default: return int64_t(rng() % (6 * one)) - 3 * one;
    }
  };
  for (int round = 0; round < 4000; ++round) {
    static const int sides[] = {1, 2, 3, 7, 8, 9, 31, 64, 200};
    const int pw = (rng() % 2) ? sides[rng() % 9] : 1 + int(rng() % 200);
    const int ph = (rng() % 2) ? sides[rng() % 9] : 1 + int(rng() % 200);
    const auto pic = random_pixels(rng, size_t(pw) * ph);
    const int n = (rng() % 4) ? int(rng() % 300) : 8 * int(rng() % 40);
    const int64_t u = start(pw), v = start(ph);
    const int64_t du = step(pw, n), dv = step(ph, n);
    check(pic, pw, ph, u, v, du, dv, n, "round " + std::to_string(round));
    if (HasFatalFailure()) return;
  }
  // The widest and tallest pictures whose last texel still has a 32-bit 16.16 position, and the
  // first ones beyond, sampled along their long side up to and past the end.
  const int longs[][2] = {{32768, 2}, {2, 32768}, {32769, 2}, {2, 32769}};
  for (const auto& d : longs) {
    const int pw = d[0], ph = d[1];
    const auto pic = random_pixels(rng, size_t(pw) * ph);
    const bool wide = pw > ph;
    const int64_t last = int64_t((wide ? pw : ph) - 1) << 16;
    for (int64_t from : {last - 40 * one - 7, int64_t(1) << 31, last + 1, int64_t(100) * one + 3})
      for (int64_t by : {int64_t(one / 3), int64_t(-one / 3), int64_t(1000) * one + 5}) {
        const int64_t across = int64_t(rng() % uint32_t(2 * one));
        check(pic, pw, ph, wide ? from : across, wide ? across : from, wide ? by : 77, wide ? 77 : by, 203,
              std::to_string(pw) + " x " + std::to_string(ph));
        if (HasFatalFailure()) return;
      }
  }
}
