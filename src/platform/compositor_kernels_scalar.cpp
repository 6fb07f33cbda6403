// Scalar reference of the compositor's row loops: the definition the SIMD builds must match.
#include "platform/compositor_kernels.h"

namespace {

// Each pixel's alpha comes from texel_alpha; a zero alpha skips blend_pixel, and any other alpha
// replaces the destination with blend_pixel's result.
void blend_row_scalar(uint32_t* dst, const uint32_t* src, int n, const BlendRowParams& p) {
  for (int i = 0; i < n; ++i) {
    uint32_t a = texel_alpha(src[i], p);
    if (a == 0) {  // the formula gives the destination colour unchanged
      // Even a skipped pixel leaves with its alpha byte set to 255, as every SSE2 output path also
      // does.
      dst[i] |= 0xff000000u;
      continue;
    }
    dst[i] = blend_pixel(dst[i], src[i], a, p);
  }
}

void rule_row_scalar(uint32_t* dst, const uint32_t* src, const uint8_t* levels, int n,
                     const BlendRowParams& p, const RuleRowParams& r) {
  for (int i = 0; i < n; ++i) {
    // Both factors are 0..255, so the product is at most 65025 before the rounded division: alpha
    // 255 with coverage 128 gives 32640, then 128.
    uint32_t a = div255_round(texel_alpha(src[i], p) * rule_coverage(levels[i], r));
    if (a == 0) {
      dst[i] |= 0xff000000u;
      continue;
    }
    dst[i] = blend_pixel(dst[i], src[i], a, p);
  }
}

void lerp_rows_scalar(uint16_t* out, const uint32_t* top, const uint32_t* bottom, int n, int wy) {
  // The two weights always sum to 256.
  uint32_t w1 = uint32_t(wy), w0 = 256 - w1;
  for (int i = 0; i < n; ++i) {
    uint32_t t = top[i], b = bottom[i];
    for (int c = 0; c < 4; ++c)
      out[4 * i + c] = uint16_t((((t >> (8 * c)) & 255) * w0 + ((b >> (8 * c)) & 255) * w1) >> 1);
  }
}

void lerp_cols_scalar(uint32_t* out, const uint16_t* v, const int32_t* index, const uint16_t* weight,
                      int n) {
  for (int i = 0; i < n; ++i) {
    // Reads entries index and index+1, so every index needs a following entry in v.
    const uint16_t* l = v + 4 * size_t(index[i]);
    uint32_t w1 = weight[i], w0 = 256 - w1;
    uint32_t px = 0;
    // Inputs are channel·128, and the weights add another ·256, so >>15 with +16384 rounds back to
    // 0..255. For example, 22400 with weight 0 gives 175.
    for (int c = 0; c < 4; ++c) px |= ((uint32_t(l[c]) * w0 + uint32_t(l[4 + c]) * w1 + 16384) >> 15) << (8 * c);
    out[i] = px;
  }
}

void fill_row_scalar(uint32_t* dst, int n, uint32_t value) {
  for (int i = 0; i < n; ++i) dst[i] = value;
}

void sample_row_scalar(uint32_t* out, const uint32_t* px, int w, int h, int64_t u, int64_t v,
                       int64_t du, int64_t dv, int n) {
  for (int k = 0; k < n; ++k, u += du, v += dv) {
    int32_t i0, j0;
    uint16_t fx, fy;
    clamp_coord(u, w, &i0, &fx);
    clamp_coord(v, h, &j0, &fy);
    // Right and lower neighbours are clamped to the last column and row, so edge samples repeat
    // the edge texel.
    int i1 = i0 + 1 < w ? i0 + 1 : w - 1, j1 = j0 + 1 < h ? j0 + 1 : h - 1;
    const uint32_t* r0 = px + size_t(j0) * w;
    const uint32_t* r1 = px + size_t(j1) * w;
    uint32_t result = 0;
    for (int c = 0; c < 4; ++c) {
      int sh = 8 * c;
      uint32_t vl = ((((r0[i0] >> sh) & 255) * (256u - fy)) + (((r1[i0] >> sh) & 255) * fy)) >> 1;
      uint32_t vr = ((((r0[i1] >> sh) & 255) * (256u - fy)) + (((r1[i1] >> sh) & 255) * fy)) >> 1;
      // The same two rounding steps as lerp_rows followed by lerp_cols.
      result |= ((vl * (256u - fx) + vr * fx + 16384) >> 15) << sh;
    }
    out[k] = result;
  }
}

}  // namespace

// The order follows CompositorKernels' fields; the SSE2 tails call these entries through
// kScalarKernels.
const CompositorKernels kScalarKernels = {blend_row_scalar, rule_row_scalar, lerp_rows_scalar,
                                          lerp_cols_scalar, fill_row_scalar, sample_row_scalar};
