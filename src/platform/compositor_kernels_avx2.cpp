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

VARO_AVX2 void sample_row_avx2(uint32_t* out, const uint32_t* px, int w, int h, int64_t u,
                               int64_t v, int64_t du, int64_t dv, int n) {
  kSse2Kernels.sample_row(out, px, w, h, u, v, du, dv, n);
}

}  // namespace

const CompositorKernels kAvx2Kernels = {blend_row_avx2, rule_row_avx2, lerp_rows_avx2,
                                        lerp_cols_avx2, fill_row_avx2, sample_row_avx2};
#else
const CompositorKernels kAvx2Kernels = kSse2Kernels;
#endif
