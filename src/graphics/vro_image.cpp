// Decoder of the engine's own picture format (see vro_image.h for the layout).
#include "graphics/vro_image.h"

#include <algorithm>
#include <cstring>
#include <new>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

uint32_t read_u32le(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t read_u16le(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Copies len bytes from dist bytes back; overlapping copies repeat the most recent bytes.
inline void copy_match(uint8_t* out, size_t op, size_t dist, size_t len) {
  uint8_t* dst = out + op;
  const uint8_t* src = dst - dist;
  if (dist >= len) {
    std::memcpy(dst, src, len);
  } else if (dist == 1) {
    std::memset(dst, *src, len);
  } else {
    // Repeat the period: while done is a multiple of dist, the bytes at dst - dist .. dst + done
    // already hold the pattern, so a block of done + dist bytes can be copied at once.
    size_t done = 0;
    while (done < len) {
      const size_t n = std::min(done + dist, len - done);
      std::memcpy(dst + done, src, n);
      done += n;
    }
  }
}

}  // namespace

bool ParseVroImageHeader(const uint8_t* data, size_t size, VroImageHeader& h) {
  if (data == nullptr || size < kVroHeaderSize) return false;
  h.flags = data[2];
  h.bytes_per_pixel = data[3];
  h.packed_size = read_u32le(data + 4);
  h.stage_size = read_u32le(data + 8);
  h.width = read_u16le(data + 12);
  h.height = read_u16le(data + 14);
  if (h.bytes_per_pixel != 4) return false;
  if (h.width > kMaxPictureSide || h.height > kMaxPictureSide) return false;
  const uint64_t d = static_cast<uint64_t>(h.width) * h.height * 4;
  if (d > kMaxPictureBytes) return false;
  if (d == 0) return true;  // an empty picture decodes nothing
  const uint64_t l = (h.flags & kVroFlagRunLength) ? h.stage_size : d;
  // A run-length stream never needs more than 3 bytes per output byte (one-byte runs).
  if ((h.flags & kVroFlagRunLength) && l > d * 3 + 16) return false;
  // One token of at most 3 bytes (plus its flag bit) makes at most 4096 bytes.
  if (l > static_cast<uint64_t>(h.packed_size) * 1366 + 4096) return false;
  // One repeated run of at most 6 bytes makes at most 8192 * 4 bytes.
  if ((h.flags & kVroFlagRunLength) && d > l * 5462 + 32768) return false;
  return true;
}

namespace {

// Where the LZ stage stands between calls: the input position and the flag bits left.
struct VroLzState {
  size_t ip = 0;
  unsigned flags = 0;
  int bits = 0;
};

// Tokens far from both ends of the buffers take the fast path: no per-byte checks, fixed-size
// copies that may write a few bytes past the token (they are overwritten by the next ones).
constexpr size_t kLzSlack = 32;
// Most bytes one token makes (a long match), plus the fast path's slack.
constexpr size_t kLzTokenRoom = 4096 + kLzSlack;

// Decodes LZ tokens into out from op on. When Pausing, l is the end of the room in out and the
// decoder stops before a token that might not fit there; otherwise l is the end of the whole
// output and a final token is cut at l. base is the number of output bytes that came before
// out[0] (a match may reach back into them only as far as out still holds them).
template <bool Pausing>
bool decode_lz(VroLzState& st, const uint8_t* in, size_t n, uint8_t* out, size_t& op_ref, size_t l) {
  size_t ip = st.ip, op = op_ref;
  unsigned flags = st.flags;
  int bits = st.bits;
  bool ok = true;
  while (op < l) {
    if (Pausing && l - op < kLzTokenRoom) break;
    if (bits == 0) {
      if (ip >= n) {
        ok = false;
        break;
      }
      flags = in[ip++];
      bits = 8;
    }
    const bool command = (flags & 0x80) != 0;
    flags <<= 1;
    --bits;
    if (!command) {
      if (ip >= n) {
        ok = false;
        break;
      }
      out[op++] = in[ip++];
      continue;
    }
    if (ip >= n) {
      ok = false;
      break;
    }
    const unsigned b = in[ip++];
    size_t dist, len;
    if (b < 0x80) {
      if ((b & 3) == 3) {
        len = (b >> 2) + 9;
        const size_t take = std::min(len, l - op);
        if (n - ip < take) {
          ok = false;
          break;
        }
        if (take == len && l - op >= 40 + kLzSlack && n - ip >= 40) {
          std::memcpy(out + op, in + ip, 40);  // fixed size: inlined
        } else {
          std::memcpy(out + op, in + ip, take);
        }
        ip += take;
        op += take;
        continue;
      }
      dist = (b >> 2) + 1;
      len = (b & 3) + 2;
    } else if (b < 0xC0) {
      if (ip >= n) {
        ok = false;
        break;
      }
      const unsigned c = in[ip++];
      dist = (((b & 0x3F) << 4) | (c >> 4)) + 1;
      len = (c & 0x0F) + 3;
    } else {
      if (n - ip < 2) {
        ok = false;
        break;
      }
      const unsigned c = in[ip++];
      const unsigned m = in[ip++];
      dist = (((b & 0x3F) << 8) | c) + 1;
      len = m == 255 ? 4096 : m == 254 ? 1024 : m == 253 ? 256 : m + 3;
    }
    if (dist > op) {
      ok = false;
      break;
    }
    if (len <= 24 && dist >= 8 && l - op >= len + kLzSlack) {
      // Eight bytes at a time: with a distance of at least 8 each block's source lies before it.
      uint8_t* dst = out + op;
      const uint8_t* src = dst - dist;
      std::memcpy(dst, src, 8);
      std::memcpy(dst + 8, src + 8, 8);
      std::memcpy(dst + 16, src + 16, 8);
      op += len;
      continue;
    }
    len = std::min(len, l - op);
    copy_match(out, op, dist, len);
    op += len;
  }
  st.ip = ip;
  st.flags = flags;
  st.bits = bits;
  op_ref = op;
  return ok;
}

// Longest run-length token: a control byte and 128 literal bytes.
constexpr size_t kRunLengthTokenMax = 129;

// One run-length token from in[ip] into out[op]; false when the input ends inside it.
inline bool run_length_token(const uint8_t* in, size_t n, size_t& ip, uint8_t* out, size_t d, size_t& op) {
  if (ip >= n) return false;
  const unsigned c = in[ip++];
  if (c < 0x80) {
    const size_t len = (c & 0x7F) + 1;
    const size_t take = std::min(len, d - op);
    if (n - ip < take) return false;
    std::memcpy(out + op, in + ip, take);
    ip += take;
    op += take;
    return true;
  }
  if (ip >= n) return false;
  size_t count = ((static_cast<size_t>(c & 0x1F) << 8) | in[ip++]) + 1;
  const size_t unit = ((c >> 5) & 3) + 1;
  if (n - ip < unit) return false;
  const uint8_t* value = in + ip;
  ip += unit;
  if (count * unit > d - op) count = (d - op) / unit;
  if (count == 0) return true;
  uint8_t* dst = out + op;
  if (unit == 1) {
    std::memset(dst, value[0], count);
  } else {
    // One unit, then doubling copies of what is already written.
    const size_t total = count * unit;
    std::memcpy(dst, value, unit);
    size_t done = unit;
    while (done < total) {
      const size_t k = std::min(done, total - done);
      std::memcpy(dst + done, dst, k);
      done += k;
    }
  }
  op += count * unit;
  return true;
}

}  // namespace

bool DecodeVroLz(const uint8_t* in, size_t n, uint8_t* out, size_t l) {
  VroLzState st;
  size_t op = 0;
  return decode_lz<false>(st, in, n, out, op, l);
}

bool DecodeVroRunLength(const uint8_t* in, size_t n, uint8_t* out, size_t d) {
  size_t ip = 0, op = 0;
  while (op < d)
    if (!run_length_token(in, n, ip, out, d, op)) return false;
  return true;
}

void DecodeVroDelta(uint8_t* data, size_t size) {
  if (size <= 4) return;
  size_t words = size / 4;
  uint32_t prev;
  std::memcpy(&prev, data, 4);
  size_t k = 1;
#if defined(__SSE2__)
  // Prefix sums of four pixels at a time: add the block shifted by one and by two pixels,
  // then the last pixel of the previous block.
  if (words >= 5) {
    __m128i carry = _mm_set1_epi32(static_cast<int>(prev));
    for (; k + 4 <= words; k += 4) {
      __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + k * 4));
      x = _mm_add_epi8(x, _mm_slli_si128(x, 4));
      x = _mm_add_epi8(x, _mm_slli_si128(x, 8));
      x = _mm_add_epi8(x, carry);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(data + k * 4), x);
      carry = _mm_shuffle_epi32(x, 0xFF);
    }
    prev = static_cast<uint32_t>(_mm_cvtsi128_si32(carry));
  }
#endif
  for (; k < words; ++k) {
    uint32_t cur;
    std::memcpy(&cur, data + k * 4, 4);
    // Four independent byte additions modulo 256 in one word.
    const uint32_t sum = ((cur & 0x7F7F7F7Fu) + (prev & 0x7F7F7F7Fu)) ^ ((cur ^ prev) & 0x80808080u);
    std::memcpy(data + k * 4, &sum, 4);
    prev = sum;
  }
  for (size_t i = words * 4; i < size; ++i) data[i] = static_cast<uint8_t>(data[i] + data[i - 4]);
}

namespace {

// Stage 1 feeding stage 2 through a window: the window holds the LZ history a match can reach
// (16384 bytes), the bytes the run-length stage has not taken yet and room for the next tokens,
// so its size never follows the header's stage size. A stage that fits the window is decoded
// in one piece.
bool decode_staged(const VroImageHeader& h, const uint8_t* packed, size_t packed_size, uint8_t* pixels,
                   size_t d) {
  constexpr size_t kHistory = 16384;
  constexpr size_t kWindow = kHistory + kLzTokenRoom + 256 * 1024;
  const size_t l = h.stage_size;
  std::vector<uint8_t> window(std::min(l, kWindow) + kLzSlack);
  VroLzState st;
  size_t base = 0;  // stage bytes dropped from the front of the window
  size_t wp = 0;    // stage bytes in the window
  size_t rp = 0;    // next stage byte for the run-length stage
  size_t op = 0;    // pixel bytes made
  const size_t cap = window.size() - kLzSlack;
  for (;;) {
    const bool complete = base + wp == l;
    if (op == d) {
      if (complete) return true;
      rp = wp;  // the pixels are made; the stage must still decode to its end
    }
    if (!complete && (op == d || wp - rp < kRunLengthTokenMax)) {
      if (l - base <= cap) {
        // The rest of the stage fits: decode it to its end.
        if (!decode_lz<false>(st, packed, packed_size, window.data(), wp, l - base)) return false;
        continue;
      }
      if (cap - wp < kLzTokenRoom) {
        // Keep the history a match can reach and the bytes not taken yet; drop the rest.
        const size_t keep_from = std::min(rp, wp - kHistory);
        std::memmove(window.data(), window.data() + keep_from, wp - keep_from);
        base += keep_from;
        wp -= keep_from;
        rp -= keep_from;
        continue;
      }
      const size_t before = wp;
      if (!decode_lz<true>(st, packed, packed_size, window.data(), wp, cap)) return false;
      if (wp == before) return false;  // cannot happen with the room kept free
      continue;
    }
    // Whole tokens only while the stage goes on; at its end a token cut short fails.
    size_t ip = rp;
    while (op < d && (complete || wp - ip >= kRunLengthTokenMax))
      if (!run_length_token(window.data(), wp, ip, pixels, d, op)) return false;
    rp = ip;
  }
}

bool decode_body(const VroImageHeader& h, const uint8_t* packed, size_t packed_size,
                 std::vector<uint8_t>& pixels) {
  const size_t d = static_cast<size_t>(h.width) * h.height * 4;
  if (d == 0) {
    pixels.clear();
    return true;
  }
  try {
    // Every byte of the output is written by the stages; a reused buffer is not cleared first.
    pixels.resize(d);
    if (h.flags & kVroFlagRunLength) {
      if (!decode_staged(h, packed, packed_size, pixels.data(), d)) return false;
    } else {
      if (!DecodeVroLz(packed, packed_size, pixels.data(), d)) return false;
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (h.flags & kVroFlagDelta) DecodeVroDelta(pixels.data(), d);
  return true;
}

}  // namespace

bool DecodeVroImagePixels(const uint8_t* data, size_t size, int& width, int& height,
                          std::vector<uint8_t>& pixels) {
  width = height = 0;
  VroImageHeader h;
  if (!ParseVroImageHeader(data, size, h)) return false;
  if (size - kVroHeaderSize < h.packed_size) return false;
  if (!decode_body(h, data + kVroHeaderSize, h.packed_size, pixels)) {
    pixels.clear();
    return false;
  }
  width = h.width;
  height = h.height;
  return true;
}

bool ReadVroImagePixels(std::FILE* stream, uint64_t limit, int& width, int& height,
                        std::vector<uint8_t>& pixels) {
  width = height = 0;
  if (stream == nullptr || limit < kVroHeaderSize) return false;
  uint8_t head[kVroHeaderSize];
  if (std::fread(head, 1, kVroHeaderSize, stream) != kVroHeaderSize) return false;
  VroImageHeader h;
  if (!ParseVroImageHeader(head, sizeof head, h)) return false;
  if (h.packed_size > limit - kVroHeaderSize) return false;
  std::vector<uint8_t> packed(h.packed_size);
  if (h.packed_size > 0 && std::fread(packed.data(), 1, packed.size(), stream) != packed.size())
    return false;
  if (!decode_body(h, packed.data(), packed.size(), pixels)) {
    pixels.clear();
    return false;
  }
  width = h.width;
  height = h.height;
  return true;
}
