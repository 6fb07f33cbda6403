#pragma once
// Internal to the compositor: the row loops every draw runs, in three builds (scalar reference,
// SSE2, AVX2) that give byte-identical results. The pixel rules are those written in graph.h.
#include <cstddef>
#include <cstdint>

struct BlendRowParams {
  int param = 255;       // blend parameter 1..255 (0 never reaches the kernels)
  int trans = 1;         // 1: texel alpha honoured; 0: texel alpha taken as 255
  int bright[3] = {255, 255, 255};  // b, g, r multipliers
  bool has_bright = false;          // any multiplier below 255
};

struct RuleRowParams {
  int border = 0;  // 0..255
  int f = 4;       // 4, 2 or 1 for soft edges
  bool hard = false;
};

struct CompositorKernels {
  // dst[i] := blend of src[i] over dst[i] for i < n.
  void (*blend_row)(uint32_t* dst, const uint32_t* src, int n, const BlendRowParams& p);
  // The same with each texel's alpha further scaled by the rule coverage of levels[i].
  void (*rule_row)(uint32_t* dst, const uint32_t* src, const uint8_t* levels, int n,
                   const BlendRowParams& p, const RuleRowParams& r);
  // Vertical bilinear step: out[4i + c] = (top_c * (256 - wy) + bottom_c * wy) >> 1 for the
  // n pixels of the two rows (c = b, g, r, a).
  void (*lerp_rows)(uint16_t* out, const uint32_t* top, const uint32_t* bottom, int n, int wy);
  // Horizontal bilinear step: out[i] channel c = (v[4 idx + c] * (256 - w) + v[4 (idx + 1) + c] * w
  // + 16384) >> 15 with idx = index[i], w = weight[i]; v holds one pixel more than any idx.
  void (*lerp_cols)(uint32_t* out, const uint16_t* v, const int32_t* index, const uint16_t* weight,
                    int n);
  // dst[i] := value.
  void (*fill_row)(uint32_t* dst, int n, uint32_t value);
  // Bilinear samples (the formula of lerp_rows then lerp_cols) of a w x h picture (pitch w pixels)
  // at n 16.16 positions starting at (u, v) and stepping by (du, dv), each clamped to the picture
  // by clamp_coord: the rotated and quad draws.
  void (*sample_row)(uint32_t* out, const uint32_t* px, int w, int h, int64_t u, int64_t v,
                     int64_t du, int64_t dv, int n);
};

extern const CompositorKernels kScalarKernels;
extern const CompositorKernels kSse2Kernels;
extern const CompositorKernels kAvx2Kernels;

// R(x) = x / 255 rounded to nearest, exact for 0 <= x <= 65535 (no ties: 255 is odd).
inline uint32_t div255_round(uint32_t x) {
  uint32_t t = x + 128;
  return (t + (t >> 8)) >> 8;
}

// One source coordinate of the bilinear sampler: the 16.16 position u (texel space, centre
// already subtracted) clamped to a picture side: the first texel, the weight 0..255 of the next.
inline void clamp_coord(int64_t u, int size, int32_t* i0, uint16_t* weight) {
  if (u < 0) {
    *i0 = 0;
    *weight = 0;
    return;
  }
  int64_t i = u >> 16;
  if (i >= size - 1) {
    *i0 = size - 1;
    *weight = 0;
    return;
  }
  *i0 = int32_t(i);
  *weight = uint16_t((u >> 8) & 255);
}

// Rule coverage 0..255 of a level.
inline uint32_t rule_coverage(uint32_t level, const RuleRowParams& r) {
  if (r.hard) return level >= uint32_t(r.border) ? 255u : 0u;
  int c = r.f * int(level) - (r.f + 1) * r.border + 255;
  return c < 0 ? 0u : (c > 255 ? 255u : uint32_t(c));
}

// One texel through brightness and effective alpha a (0..255) over a back-buffer pixel.
inline uint32_t blend_pixel(uint32_t d, uint32_t s, uint32_t a, const BlendRowParams& p) {
  uint32_t sb = s & 255, sg = (s >> 8) & 255, sr = (s >> 16) & 255;
  if (p.has_bright) {
    sb = div255_round(sb * uint32_t(p.bright[0]));
    sg = div255_round(sg * uint32_t(p.bright[1]));
    sr = div255_round(sr * uint32_t(p.bright[2]));
  }
  uint32_t na = 255 - a;
  uint32_t ob = div255_round(sb * a + (d & 255) * na);
  uint32_t og = div255_round(sg * a + ((d >> 8) & 255) * na);
  uint32_t orr = div255_round(sr * a + ((d >> 16) & 255) * na);
  return 0xff000000u | (orr << 16) | (og << 8) | ob;
}

// Effective alpha of a texel before any rule coverage.
inline uint32_t texel_alpha(uint32_t s, const BlendRowParams& p) {
  return p.trans ? div255_round((s >> 24) * uint32_t(p.param)) : uint32_t(p.param);
}
