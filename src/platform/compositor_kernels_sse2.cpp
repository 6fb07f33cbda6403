// SSE2 build of the compositor's row loops (the x86-64 baseline). Byte-identical to the scalar
// reference: the same integer formulas, four pixels at a time, the scalar code for the tail.
#include "platform/compositor_kernels.h"

#if defined(__x86_64__) || defined(__i386__)
#include <emmintrin.h>

#include <cstring>

namespace {

// x / 255 rounded, 16-bit lanes holding 0..65025.
inline __m128i div255_epu16(__m128i x) {
  // Adding 128 and then doing (t + t>>8)>>8 divides by 255 with rounding. For x=65025: t=65153,
  // t>>8=254, 65407>>8=255; the sum stays below 65536, so the unsigned shifts are exact.
  __m128i t = _mm_add_epi16(x, _mm_set1_epi16(128));
  return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}
// The same for 32-bit lanes holding 0..65025.
inline __m128i div255_epu32(__m128i x) {
  __m128i t = _mm_add_epi32(x, _mm_set1_epi32(128));
  return _mm_srli_epi32(_mm_add_epi32(t, _mm_srli_epi32(t, 8)), 8);
}

// Texel alpha of four pixels in 32-bit lanes.
inline __m128i texel_alpha4(__m128i s, const BlendRowParams& p) {
  // Without trans, all four lanes get param as their alpha.
  if (!p.trans) return _mm_set1_epi32(p.param);
  // After the shift, each 32-bit lane holds only the alpha byte, so the upper 16-bit halves
  // multiply to zero. The low half holds alpha·param exactly while both factors are 0..255.
  return div255_epu32(_mm_mullo_epi16(_mm_srli_epi32(s, 24), _mm_set1_epi32(p.param)));
}

// Four pixels s over d with effective alphas a32 (32-bit lanes, 0..255).
inline __m128i blend4(__m128i d, __m128i s, __m128i a32, const BlendRowParams& p, __m128i bright) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i v255 = _mm_set1_epi16(255);
  // Copying alpha into both 16-bit halves and then unpacking gives each pixel's four channel lanes
  // its own alpha: alo covers pixels 0–1 and ahi covers pixels 2–3, matching slo/shi.
  __m128i a16 = _mm_or_si128(a32, _mm_slli_epi32(a32, 16));
  __m128i alo = _mm_unpacklo_epi32(a16, a16);
  __m128i ahi = _mm_unpackhi_epi32(a16, a16);
  __m128i slo = _mm_unpacklo_epi8(s, zero), shi = _mm_unpackhi_epi8(s, zero);
  if (p.has_bright) {
    // The alpha channel's brightness lane is 255, so the source alpha passes through unchanged.
    slo = div255_epu16(_mm_mullo_epi16(slo, bright));
    shi = div255_epu16(_mm_mullo_epi16(shi, bright));
  }
  __m128i dlo = _mm_unpacklo_epi8(d, zero), dhi = _mm_unpackhi_epi8(d, zero);
  // s·a + d·(255−a) is at most 65025, so the wrapping 16-bit products and sum stay exact. A zero
  // alpha yields d.
  __m128i olo = div255_epu16(_mm_add_epi16(_mm_mullo_epi16(slo, alo),
                                           _mm_mullo_epi16(dlo, _mm_sub_epi16(v255, alo))));
  __m128i ohi = div255_epu16(_mm_add_epi16(_mm_mullo_epi16(shi, ahi),
                                           _mm_mullo_epi16(dhi, _mm_sub_epi16(v255, ahi))));
  // Lanes are already 0..255, so packus only narrows them; the alpha byte is then forced to 255,
  // as in the scalar code.
  return _mm_or_si128(_mm_packus_epi16(olo, ohi), _mm_set1_epi32(int(0xff000000u)));
}

inline __m128i bright_vector(const BlendRowParams& p) {
  // _mm_set_epi16 lists the highest lane first, so lanes 0–2 get bright[0..2] and lane 3, the
  // alpha byte, gets 255. This repeats for the second pixel.
  return _mm_set_epi16(255, short(p.bright[2]), short(p.bright[1]), short(p.bright[0]), 255,
                       short(p.bright[2]), short(p.bright[1]), short(p.bright[0]));
}

// The rest of every row, one pixel at a time.
void blend_tail(uint32_t* dst, const uint32_t* src, int n, const BlendRowParams& p) {
  // Here n is below 4: the pixels left over by the four-wide loop.
  kScalarKernels.blend_row(dst, src, n, p);
}

void blend_row_sse2(uint32_t* dst, const uint32_t* src, int n, const BlendRowParams& p) {
  const __m128i alpha_ff = _mm_set1_epi32(int(0xff000000u));
  int i = 0;
  // With constant full alpha and no brightness, each source pixel is copied with its alpha byte
  // set to 255.
  if (!p.trans && p.param == 255 && !p.has_bright) {  // opaque copy
    for (; i + 4 <= n; i += 4)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
                       _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)), alpha_ff));
    blend_tail(dst + i, src + i, n - i, p);
    return;
  }
  const __m128i bright = bright_vector(p);
  const __m128i v255 = _mm_set1_epi32(255);
  for (; i + 4 <= n; i += 4) {
    __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    __m128i a = texel_alpha4(s, p);
    // The byte mask is 0xffff only when all four alphas are zero.
    int zero_mask = _mm_movemask_epi8(_mm_cmpeq_epi32(a, _mm_setzero_si128()));
    __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
    __m128i out;
    if (zero_mask == 0xffff) {
      out = _mm_or_si128(d, alpha_ff);
    } else if (!p.has_bright && _mm_movemask_epi8(_mm_cmpeq_epi32(a, v255)) == 0xffff) {
      out = _mm_or_si128(s, alpha_ff);
    } else {
      out = blend4(d, s, a, p, bright);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), out);
  }
  blend_tail(dst + i, src + i, n - i, p);
}

void rule_row_sse2(uint32_t* dst, const uint32_t* src, const uint8_t* levels, int n,
                   const BlendRowParams& p, const RuleRowParams& r) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i v255 = _mm_set1_epi32(255);
  const __m128i alpha_ff = _mm_set1_epi32(int(0xff000000u));
  const __m128i bright = bright_vector(p);
  const __m128i border_m1 = _mm_set1_epi32(r.border - 1);
  const __m128i fvec = _mm_set1_epi32(r.f);
  // In soft mode, coverage = clamp(g·f − ((f+1)·border − 255), 0, 255). With f=4 and border=100,
  // the offset is 245: g=100 gives 155, g=61 gives 0 (from −1), and g=125 gives 255.
  const __m128i kvec = _mm_set1_epi32((r.f + 1) * r.border - 255);
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    uint32_t lv;
    // memcpy reads four level bytes without an alignment requirement; the next line widens them to
    // 32-bit lanes.
    std::memcpy(&lv, levels + i, 4);
    __m128i g = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(lv)), zero), zero);
    __m128i c;
    if (r.hard) {
      // In hard mode, a level of at least border gives 255 and anything lower gives 0.
      c = _mm_and_si128(_mm_cmpgt_epi32(g, border_m1), v255);
    } else {
      // g·f comes from a 16-bit multiply, so it is exact only while it stays below 65536.
      __m128i x = _mm_sub_epi32(_mm_mullo_epi16(g, fvec), kvec);
      // Negative lanes are zeroed; the next two lines replace lanes above 255 with 255.
      x = _mm_andnot_si128(_mm_cmplt_epi32(x, zero), x);
      __m128i over = _mm_cmpgt_epi32(x, v255);
      c = _mm_or_si128(_mm_andnot_si128(over, x), _mm_and_si128(over, v255));
    }
    __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    // Texel alpha times coverage is at most 65025 and fits the low half, as in texel_alpha4.
    __m128i a = div255_epu32(_mm_mullo_epi16(texel_alpha4(s, p), c));
    __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
    __m128i out;
    // Only the all-zero shortcut is taken here; any other group goes through blend4.
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, zero)) == 0xffff)
      out = _mm_or_si128(d, alpha_ff);
    else
      out = blend4(d, s, a, p, bright);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), out);
  }
  kScalarKernels.rule_row(dst + i, src + i, levels + i, n - i, p, r);
}

void lerp_rows_sse2(uint16_t* out, const uint32_t* top, const uint32_t* bottom, int n, int wy) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i w0 = _mm_set1_epi16(short(256 - wy)), w1 = _mm_set1_epi16(short(wy));
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + i));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + i));
    // Four pixels become sixteen 16-bit channel lanes, with pixels 0–1 in lo and 2–3 in hi. Each
    // sum is at most 65280, so the unsigned shift matches the scalar >>1.
    __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(t, zero), w0),
                                              _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), w1)), 1);
    __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(t, zero), w0),
                                              _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), w1)), 1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * size_t(i)), lo);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * size_t(i) + 8), hi);
  }
  kScalarKernels.lerp_rows(out + 4 * size_t(i), top + i, bottom + i, n - i, wy);
}

inline __m128i lerp_one(const uint16_t* v, int32_t index, uint16_t weight) {
  // The eight values loaded are the four channels of entry index followed by those of index+1.
  __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + 4 * size_t(index)));
  // Interleaving puts each channel's left and right values side by side in one 32-bit lane.
  __m128i pairs = _mm_unpacklo_epi16(x, _mm_srli_si128(x, 8));
  // The low half holds 256−weight and the high half holds weight, so madd gives left·w0 + right·w1
  // per channel. Every value fits a signed 16-bit lane.
  __m128i w = _mm_set1_epi32(int((uint32_t(weight) << 16) | (256u - weight)));
  return _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(pairs, w), _mm_set1_epi32(16384)), 15);
}

void lerp_cols_sse2(uint32_t* out, const uint16_t* v, const int32_t* index, const uint16_t* weight,
                    int n) {
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    __m128i p0 = lerp_one(v, index[i], weight[i]);
    __m128i p1 = lerp_one(v, index[i + 1], weight[i + 1]);
    __m128i p2 = lerp_one(v, index[i + 2], weight[i + 2]);
    __m128i p3 = lerp_one(v, index[i + 3], weight[i + 3]);
    // packs_epi32 followed by packus_epi16 narrows each 0..255 lane to a byte, leaving channel c
    // at byte c of every pixel.
    __m128i packed = _mm_packus_epi16(_mm_packs_epi32(p0, p1), _mm_packs_epi32(p2, p3));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), packed);
  }
  kScalarKernels.lerp_cols(out + i, v, index + i, weight + i, n - i);
}

void fill_row_sse2(uint32_t* dst, int n, uint32_t value) {
  const __m128i v = _mm_set1_epi32(int(value));
  int i = 0;
  for (; i + 4 <= n; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), v);
  for (; i < n; ++i) dst[i] = value;
}

// One bilinear sample: the two texels of each row side by side, the vertical step in 16-bit
// lanes, the horizontal one with madd (as lerp_rows and lerp_cols).
inline __m128i sample_one(const uint32_t* px, int w, int h, int64_t u, int64_t v) {
  int32_t i0, j0;
  uint16_t fx, fy;
  clamp_coord(u, w, &i0, &fx);
  clamp_coord(v, h, &j0, &fy);
  int i1 = i0 + 1 < w ? i0 + 1 : w - 1, j1 = j0 + 1 < h ? j0 + 1 : h - 1;
  const uint32_t* r0 = px + size_t(j0) * w;
  const uint32_t* r1 = px + size_t(j1) * w;
  const __m128i zero = _mm_setzero_si128();
  // The left and right texels of a row are widened into one register: lanes 0–3 hold the left
  // channels and lanes 4–7 the right.
  __m128i t = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(int(r0[i0])), _mm_cvtsi32_si128(int(r0[i1]))), zero);
  __m128i b = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(int(r1[i0])), _mm_cvtsi32_si128(int(r1[i1]))), zero);
  __m128i vert = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(t, _mm_set1_epi16(short(256 - fy))),
                                              _mm_mullo_epi16(b, _mm_set1_epi16(short(fy)))), 1);
  // This pairs each channel's left and right vertical results, as lerp_one does.
  __m128i pairs = _mm_unpacklo_epi16(vert, _mm_srli_si128(vert, 8));
  __m128i wx = _mm_set1_epi32(int((uint32_t(fx) << 16) | (256u - fx)));
  return _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(pairs, wx), _mm_set1_epi32(16384)), 15);
}

void sample_row_sse2(uint32_t* out, const uint32_t* px, int w, int h, int64_t u, int64_t v,
                     int64_t du, int64_t dv, int n) {
  int k = 0;
  for (; k + 4 <= n; k += 4) {
    __m128i p0 = sample_one(px, w, h, u, v);
    // The four samples use the coordinates the scalar loop would reach on successive steps.
    __m128i p1 = sample_one(px, w, h, u + du, v + dv);
    __m128i p2 = sample_one(px, w, h, u + 2 * du, v + 2 * dv);
    __m128i p3 = sample_one(px, w, h, u + 3 * du, v + 3 * dv);
    u += 4 * du;
    v += 4 * dv;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k),
                     _mm_packus_epi16(_mm_packs_epi32(p0, p1), _mm_packs_epi32(p2, p3)));
  }
  // The tail continues from the u and v already advanced by the four-wide loop.
  kScalarKernels.sample_row(out + k, px, w, h, u, v, du, dv, n - k);
}

}  // namespace

const CompositorKernels kSse2Kernels = {blend_row_sse2, rule_row_sse2, lerp_rows_sse2,
                                        lerp_cols_sse2, fill_row_sse2, sample_row_sse2};
#else
// On other architectures, the SSE2 table is the scalar one.
const CompositorKernels kSse2Kernels = kScalarKernels;
#endif
