// AVX2 build of the compositor's row loops, used only when the processor has AVX2 (chosen at run
// time). Byte-identical to the scalar reference: the same integer formulas, eight pixels at a
// time; tails and the column step go to the SSE2 build.
#include "platform/compositor_kernels.h"

#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>

// Every function here is compiled for AVX2 (GCC and clang alike).
#define VARO_AVX2 __attribute__((target("avx2")))

namespace {

VARO_AVX2 inline __m256i div255_epu16(__m256i x) {
  __m256i t = _mm256_add_epi16(x, _mm256_set1_epi16(128));
  return _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), 8);
}
VARO_AVX2 inline __m256i div255_epu32(__m256i x) {
  __m256i t = _mm256_add_epi32(x, _mm256_set1_epi32(128));
  return _mm256_srli_epi32(_mm256_add_epi32(t, _mm256_srli_epi32(t, 8)), 8);
}

VARO_AVX2 inline __m256i texel_alpha8(__m256i s, int trans, int param) {
  if (!trans) return _mm256_set1_epi32(param);
  return div255_epu32(_mm256_mullo_epi16(_mm256_srli_epi32(s, 24), _mm256_set1_epi32(param)));
}

VARO_AVX2 inline __m256i blend8(__m256i d, __m256i s, __m256i a32, bool has_bright, __m256i bright) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i v255 = _mm256_set1_epi16(255);
  __m256i a16 = _mm256_or_si256(a32, _mm256_slli_epi32(a32, 16));
  __m256i alo = _mm256_unpacklo_epi32(a16, a16);
  __m256i ahi = _mm256_unpackhi_epi32(a16, a16);
  __m256i slo = _mm256_unpacklo_epi8(s, zero), shi = _mm256_unpackhi_epi8(s, zero);
  if (has_bright) {
    slo = div255_epu16(_mm256_mullo_epi16(slo, bright));
    shi = div255_epu16(_mm256_mullo_epi16(shi, bright));
  }
  __m256i dlo = _mm256_unpacklo_epi8(d, zero), dhi = _mm256_unpackhi_epi8(d, zero);
  __m256i olo = div255_epu16(_mm256_add_epi16(_mm256_mullo_epi16(slo, alo),
                                              _mm256_mullo_epi16(dlo, _mm256_sub_epi16(v255, alo))));
  __m256i ohi = div255_epu16(_mm256_add_epi16(_mm256_mullo_epi16(shi, ahi),
                                              _mm256_mullo_epi16(dhi, _mm256_sub_epi16(v255, ahi))));
  return _mm256_or_si256(_mm256_packus_epi16(olo, ohi), _mm256_set1_epi32(int(0xff000000u)));
}

VARO_AVX2 inline __m256i bright_vector(const int* b) {
  return _mm256_set_epi16(255, short(b[2]), short(b[1]), short(b[0]), 255, short(b[2]), short(b[1]),
                          short(b[0]), 255, short(b[2]), short(b[1]), short(b[0]), 255, short(b[2]),
                          short(b[1]), short(b[0]));
}

VARO_AVX2 void blend_row_avx2(uint32_t* dst, const uint32_t* src, int n,
                                                    const BlendRowParams& p) {
  const __m256i alpha_ff = _mm256_set1_epi32(int(0xff000000u));
  int i = 0;
  if (!p.trans && p.param == 255 && !p.has_bright) {
    for (; i + 8 <= n; i += 8)
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i),
                          _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i)), alpha_ff));
    kSse2Kernels.blend_row(dst + i, src + i, n - i, p);
    return;
  }
  const __m256i bright = bright_vector(p.bright);
  const __m256i v255 = _mm256_set1_epi32(255);
  const int trans = p.trans, param = p.param;
  const bool has_bright = p.has_bright;
  for (; i + 8 <= n; i += 8) {
    __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    __m256i a = texel_alpha8(s, trans, param);
    __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
    __m256i out;
    if (_mm256_testz_si256(a, a)) {
      out = _mm256_or_si256(d, alpha_ff);
    } else if (!has_bright && _mm256_movemask_epi8(_mm256_cmpeq_epi32(a, v255)) == -1) {
      out = _mm256_or_si256(s, alpha_ff);
    } else {
      out = blend8(d, s, a, has_bright, bright);
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), out);
  }
  kSse2Kernels.blend_row(dst + i, src + i, n - i, p);
}

VARO_AVX2 void rule_row_avx2(uint32_t* dst, const uint32_t* src,
                                                   const uint8_t* levels, int n,
                                                   const BlendRowParams& p, const RuleRowParams& r) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i v255 = _mm256_set1_epi32(255);
  const __m256i alpha_ff = _mm256_set1_epi32(int(0xff000000u));
  const __m256i bright = bright_vector(p.bright);
  const __m256i border_m1 = _mm256_set1_epi32(r.border - 1);
  const __m256i fvec = _mm256_set1_epi32(r.f);
  const __m256i kvec = _mm256_set1_epi32((r.f + 1) * r.border - 255);
  const int trans = p.trans, param = p.param;
  const bool has_bright = p.has_bright;
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    __m256i g = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(levels + i)));
    __m256i c;
    if (r.hard) {
      c = _mm256_and_si256(_mm256_cmpgt_epi32(g, border_m1), v255);
    } else {
      c = _mm256_min_epi32(_mm256_max_epi32(_mm256_sub_epi32(_mm256_mullo_epi32(g, fvec), kvec), zero), v255);
    }
    __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    __m256i a = div255_epu32(_mm256_mullo_epi32(texel_alpha8(s, trans, param), c));
    __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
    __m256i out = _mm256_testz_si256(a, a) ? _mm256_or_si256(d, alpha_ff) : blend8(d, s, a, has_bright, bright);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), out);
  }
  kSse2Kernels.rule_row(dst + i, src + i, levels + i, n - i, p, r);
}

VARO_AVX2 void lerp_rows_avx2(uint16_t* out, const uint32_t* top,
                                                    const uint32_t* bottom, int n, int wy) {
  const __m256i w0 = _mm256_set1_epi16(short(256 - wy)), w1 = _mm256_set1_epi16(short(wy));
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    // Widen four pixels at a time so the 16-bit lanes stay in pixel order.
    __m256i t0 = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(top + i)));
    __m256i b0 = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + i)));
    __m256i t1 = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(top + i + 4)));
    __m256i b1 = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + i + 4)));
    __m256i r0 = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(t0, w0), _mm256_mullo_epi16(b0, w1)), 1);
    __m256i r1 = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(t1, w0), _mm256_mullo_epi16(b1, w1)), 1);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * size_t(i)), r0);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * size_t(i) + 16), r1);
  }
  kSse2Kernels.lerp_rows(out + 4 * size_t(i), top + i, bottom + i, n - i, wy);
}

VARO_AVX2 void fill_row_avx2(uint32_t* dst, int n, uint32_t value) {
  const __m256i v = _mm256_set1_epi32(int(value));
  int i = 0;
  for (; i + 8 <= n; i += 8) _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), v);
  kSse2Kernels.fill_row(dst + i, n - i, value);
}

VARO_AVX2 void lerp_cols_avx2(uint32_t* out, const uint16_t* v, const int32_t* index, const uint16_t* weight,
                    int n) {
  kSse2Kernels.lerp_cols(out, v, index, weight, n);
}

// Four 16.16 positions clamped to [0, hi]: below 0 gives texel 0 with weight 0 and at or beyond
// the last texel gives the last texel with weight 0, as clamp_coord does.
VARO_AVX2 inline __m256i clamp_positions(__m256i x, __m256i hi) {
  x = _mm256_and_si256(x, _mm256_cmpgt_epi64(x, _mm256_setzero_si256()));
  return _mm256_blendv_epi8(x, hi, _mm256_cmpgt_epi64(x, hi));
}

// Two bilinear samples, one per 128-bit lane: t and b hold the texel pairs of the two rows as
// (left c, right c) 16-bit lanes per channel c, y0 and y1 the row weights, x the column weights
// (256 - fx, fx); the result is one channel per 32-bit lane.
VARO_AVX2 inline __m256i lerp_pair(__m256i t, __m256i b, __m256i y0, __m256i y1, __m256i x) {
  __m256i vert = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(t, y0), _mm256_mullo_epi16(b, y1)), 1);
  return _mm256_srli_epi32(_mm256_add_epi32(_mm256_madd_epi16(vert, x), _mm256_set1_epi32(16384)), 15);
}

// Bilinear samples eight at a time. Each position is clamped to the picture in 64 bits and then
// narrowed; the first texel is kept at most size - 2 so that both texels of a pair (and both rows)
// are always inside the picture: a position on the last texel becomes the one before it with
// weight 256, which gives the same sums as the last texel with weight 0. Each pixel's two texels
// of a row are read as one 64-bit element.
VARO_AVX2 void sample_row_avx2(uint32_t* out, const uint32_t* px, int w, int h, int64_t u,
                               int64_t v, int64_t du, int64_t dv, int n) {
  int k = 0;
  if (w >= 2 && h >= 2 && w <= 32768 && h <= 32768 && n >= 8) {
    const __m256i u_hi = _mm256_set1_epi64x(int64_t(w - 1) << 16);
    const __m256i v_hi = _mm256_set1_epi64x(int64_t(h - 1) << 16);
    const __m256i i_max = _mm256_set1_epi32(w - 2), j_max = _mm256_set1_epi32(h - 2);
    const __m256i pitch = _mm256_set1_epi32(w);
    const __m256i w256 = _mm256_set1_epi16(256);
    const __m256i low16 = _mm256_set1_epi32(0xffff);
    // Byte k of a texel pair (b g r a of the left texel, then of the right one) to 16-bit lanes
    // in the order left b, right b, left g, right g, ... for madd; one mask per 64-bit half.
    const __m256i spread_lo = _mm256_setr_epi8(0, -1, 4, -1, 1, -1, 5, -1, 2, -1, 6, -1, 3, -1, 7, -1,
                                               0, -1, 4, -1, 1, -1, 5, -1, 2, -1, 6, -1, 3, -1, 7, -1);
    const __m256i spread_hi = _mm256_setr_epi8(8, -1, 12, -1, 9, -1, 13, -1, 10, -1, 14, -1, 11, -1, 15, -1,
                                               8, -1, 12, -1, 9, -1, 13, -1, 10, -1, 14, -1, 11, -1, 15, -1);
    const long long* base = reinterpret_cast<const long long*>(px);
    __m256i U0 = _mm256_add_epi64(_mm256_set1_epi64x(u), _mm256_setr_epi64x(0, du, 2 * du, 3 * du));
    __m256i V0 = _mm256_add_epi64(_mm256_set1_epi64x(v), _mm256_setr_epi64x(0, dv, 2 * dv, 3 * dv));
    const __m256i du4 = _mm256_set1_epi64x(4 * du), dv4 = _mm256_set1_epi64x(4 * dv);
    for (; k + 8 <= n; k += 8) {
      __m256i U1 = _mm256_add_epi64(U0, du4), V1 = _mm256_add_epi64(V0, dv4);
      // Narrowed to 32 bits in the order 0 1 4 5 | 2 3 6 7: the halves are the two gathers,
      // whose 128-bit lanes then hold pixels (0, 1 | 4, 5) and (2, 3 | 6, 7).
      __m256i uc = _mm256_castps_si256(_mm256_shuffle_ps(_mm256_castsi256_ps(clamp_positions(U0, u_hi)),
                                                         _mm256_castsi256_ps(clamp_positions(U1, u_hi)),
                                                         _MM_SHUFFLE(2, 0, 2, 0)));
      __m256i vc = _mm256_castps_si256(_mm256_shuffle_ps(_mm256_castsi256_ps(clamp_positions(V0, v_hi)),
                                                         _mm256_castsi256_ps(clamp_positions(V1, v_hi)),
                                                         _MM_SHUFFLE(2, 0, 2, 0)));
      U0 = _mm256_add_epi64(U1, du4);
      V0 = _mm256_add_epi64(V1, dv4);
      __m256i i0 = _mm256_min_epi32(_mm256_srli_epi32(uc, 16), i_max);
      __m256i j0 = _mm256_min_epi32(_mm256_srli_epi32(vc, 16), j_max);
      __m256i top = _mm256_add_epi32(_mm256_mullo_epi32(j0, pitch), i0);
      __m256i bottom = _mm256_add_epi32(top, pitch);
      __m256i ta = _mm256_i32gather_epi64(base, _mm256_castsi256_si128(top), 4);
      __m256i tb = _mm256_i32gather_epi64(base, _mm256_extracti128_si256(top, 1), 4);
      __m256i ba = _mm256_i32gather_epi64(base, _mm256_castsi256_si128(bottom), 4);
      __m256i bb = _mm256_i32gather_epi64(base, _mm256_extracti128_si256(bottom, 1), 4);
      // The weights fx | fy << 16 (each 0..256), in pixel order.
      __m256i fx = _mm256_sub_epi32(_mm256_srli_epi32(uc, 8), _mm256_slli_epi32(i0, 8));
      __m256i fy = _mm256_sub_epi32(_mm256_srli_epi32(vc, 8), _mm256_slli_epi32(j0, 8));
      __m256i f = _mm256_permute4x64_epi64(_mm256_or_si256(fx, _mm256_slli_epi32(fy, 16)), _MM_SHUFFLE(3, 1, 2, 0));
      fx = _mm256_and_si256(f, low16);
      // Per pixel: the row weights in both 16-bit halves, the column weights as (256 - fx, fx).
      __m256i wy1 = _mm256_or_si256(_mm256_srli_epi32(f, 16), _mm256_andnot_si256(low16, f));
      __m256i wy0 = _mm256_sub_epi16(w256, wy1);
      __m256i wx = _mm256_or_si256(_mm256_slli_epi32(fx, 16), _mm256_sub_epi32(_mm256_set1_epi32(256), fx));
      // Group g holds pixel g in the low lane and pixel g + 4 in the high one.
      __m256i r0 = lerp_pair(_mm256_shuffle_epi8(ta, spread_lo), _mm256_shuffle_epi8(ba, spread_lo),
                             _mm256_shuffle_epi32(wy0, 0x00), _mm256_shuffle_epi32(wy1, 0x00), _mm256_shuffle_epi32(wx, 0x00));
      __m256i r1 = lerp_pair(_mm256_shuffle_epi8(ta, spread_hi), _mm256_shuffle_epi8(ba, spread_hi),
                             _mm256_shuffle_epi32(wy0, 0x55), _mm256_shuffle_epi32(wy1, 0x55), _mm256_shuffle_epi32(wx, 0x55));
      __m256i r2 = lerp_pair(_mm256_shuffle_epi8(tb, spread_lo), _mm256_shuffle_epi8(bb, spread_lo),
                             _mm256_shuffle_epi32(wy0, 0xaa), _mm256_shuffle_epi32(wy1, 0xaa), _mm256_shuffle_epi32(wx, 0xaa));
      __m256i r3 = lerp_pair(_mm256_shuffle_epi8(tb, spread_hi), _mm256_shuffle_epi8(bb, spread_hi),
                             _mm256_shuffle_epi32(wy0, 0xff), _mm256_shuffle_epi32(wy1, 0xff), _mm256_shuffle_epi32(wx, 0xff));
      // (0 | 4, 1 | 5) and (2 | 6, 3 | 7) packed give pixels 0 1 2 3 | 4 5 6 7.
      __m256i packed = _mm256_packus_epi16(_mm256_packs_epi32(r0, r1), _mm256_packs_epi32(r2, r3));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), packed);
    }
    u += int64_t(k) * du;
    v += int64_t(k) * dv;
  }
  kSse2Kernels.sample_row(out + k, px, w, h, u, v, du, dv, n - k);
}

}  // namespace

const CompositorKernels kAvx2Kernels = {blend_row_avx2, rule_row_avx2, lerp_rows_avx2,
                                        lerp_cols_avx2, fill_row_avx2, sample_row_avx2};
#else
const CompositorKernels kAvx2Kernels = kSse2Kernels;
#endif
