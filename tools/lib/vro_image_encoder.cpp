// Encoder of the engine's picture format: LZ packed with a parse of least size (and a quick
// greedy packer used to choose the stages), a run-length stage with units of 1 to 4 bytes and a
// four-lane delta stage.
#include "vro_image_encoder.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "graphics/vro_image.h"

namespace vtool {
namespace {

// Longest back distance: the long token stores distance-1 in 14 bits (six in its first byte after
// the 0xC0 tag, eight in the second), so 16384 fits exactly.
constexpr size_t kMaxDistance = 16384;
// Most chain candidates tried at one position, in both encoders.
constexpr size_t kChainDepth = 48;
constexpr int kHashBits = 16;

// Collects one flag bit per token, eight to a byte, highest bit first. The flag byte is reserved
// in the output when its first bit is written, so it lands before the tokens it describes. A true
// bit marks a match or a literal run, false a single literal byte.
class FlagWriter {
 public:
  explicit FlagWriter(std::string& out) : out_(out) {}
  void bit(bool b) {
    if (count_ == 0) {
      pos_ = out_.size();
      out_.push_back(0);
    }
    if (b) out_[pos_] = static_cast<char>(static_cast<uint8_t>(out_[pos_]) | (0x80 >> count_));
    count_ = (count_ + 1) & 7;
  }

 private:
  std::string& out_;
  size_t pos_ = 0;
  int count_ = 0;
};

// The longest length a single token can carry for this distance and wanted length, or 0
// when no token fits. cost receives the token's size in bytes.
size_t token_length(size_t dist, size_t len, int& cost) {
  // Worked cases: dist 10 with len 3 gives a one-byte short token; dist 500 with len 12 gives a
  // two-byte medium token; dist 500 with len 300 gives a three-byte long token of 256, since
  // lengths over 255 can only be 256, 1024 or 4096.
  if (dist == 0 || dist > kMaxDistance || len < 2) return 0;
  if (dist <= 32 && len <= 4) {
    cost = 1;
    return len;
  }
  if (len < 3) return 0;
  if (dist <= 1024 && len <= 18) {
    cost = 2;
    return len;
  }
  cost = 3;
  if (len >= 4096) return 4096;
  if (len >= 1024) return 1024;
  if (len >= 256) return 256;
  return std::min<size_t>(len, 255);
}

// Mixes the next three bytes into a bucket index of kHashBits bits, so callers must have three
// bytes available.
inline uint32_t hash3(const uint8_t* p) {
  const uint32_t v = p[0] | (p[1] << 8) | (p[2] << 16);
  return (v * 2654435761u) >> (32 - kHashBits);
}

// A candidate token. gain compares 9 bits per literal (flag plus byte) with the token's bytes plus
// one flag bit, so length 3 at cost 2 gains 27-17 = 10 bits.
struct Match {
  size_t len = 0;
  size_t dist = 0;
  int cost = 0;
  // Bits saved against sending the covered bytes as single literals.
  long gain() const { return len == 0 ? 0 : static_cast<long>(len) * 9 - (cost * 8 + 1); }
};

// Greedy packer with one step of lazy matching, used only to score stage combinations. head_ holds
// the newest position of each hash, and prev_ links each position to the previous one with the
// same hash, where -1 ends a chain.
class LzEncoder {
 public:
  LzEncoder(const uint8_t* data, size_t n) : d_(data), n_(n), head_(1u << kHashBits, -1), prev_(n, -1) {}

  std::string run() {
    std::string out;
    FlagWriter flags(out);
    std::string pending;  // literals waiting to be sent
    size_t pos = 0;
    auto flush = [&]() {
      size_t i = 0;
      // Nine or more pending literals go out as run tokens of up to 40 bytes, and the tail goes
      // out as single literals: 45 pending gives one run of 40 and five literals.
      while (pending.size() - i >= 9) {
        const size_t run = std::min<size_t>(40, pending.size() - i);
        flags.bit(true);
        // Run byte: (length-9)<<2 with low bits 3, which a short match never uses because its
        // length code is 0..2.
        out.push_back(static_cast<char>(((run - 9) << 2) | 3));
        out.append(pending, i, run);
        i += run;
      }
      for (; i < pending.size(); ++i) {
        flags.bit(false);
        out.push_back(pending[i]);
      }
      pending.clear();
    };
    while (pos < n_) {
      Match m = find(pos);
      // Lazy check: pos is entered first so the search at pos+1 can match at distance 1. The later
      // match wins only if it gains more than the 9 bits that the literal for pos costs.
      if (m.gain() > 0 && pos + 1 < n_) {
        insert(pos);
        Match next = find(pos + 1);
        if (next.gain() > m.gain() + 9) {
          pending.push_back(static_cast<char>(d_[pos]));
          ++pos;
          m = next;
        }
      }
      if (m.gain() <= 0) {
        insert(pos);
        pending.push_back(static_cast<char>(d_[pos]));
        ++pos;
        continue;
      }
      flush();
      flags.bit(true);
      const size_t dm1 = m.dist - 1;
      if (m.cost == 1) {
        // Short token: distance-1 in the top 5 bits, length-2 in the low 2.
        out.push_back(static_cast<char>((dm1 << 2) | (m.len - 2)));
      } else if (m.cost == 2) {
        out.push_back(static_cast<char>(0x80 | (dm1 >> 4)));
        out.push_back(static_cast<char>(((dm1 & 15) << 4) | (m.len - 3)));
      } else {
        out.push_back(static_cast<char>(0xC0 | (dm1 >> 8)));
        out.push_back(static_cast<char>(dm1 & 0xFF));
        // Lengths 3..255 store length-3 (0..252); 253, 254 and 255 stand for 256, 1024 and 4096.
        const int code = m.len == 4096 ? 255 : m.len == 1024 ? 254 : m.len == 256 ? 253 : static_cast<int>(m.len - 3);
        out.push_back(static_cast<char>(code));
      }
      // Every covered position joins the chains so that later searches can start matches inside
      // this one.
      for (size_t k = 0; k < m.len; ++k) insert(pos + k);
      pos += m.len;
    }
    flush();
    return out;
  }

 private:
  void insert(size_t pos) {
    // A position needs three bytes to hash. inserted_ makes repeated calls no-ops, so each
    // position enters its chain once and in increasing order, which keeps chains newest first.
    if (pos + 3 > n_ || inserted_ > pos) return;
    const uint32_t h = hash3(d_ + pos);
    prev_[pos] = head_[h];
    head_[h] = static_cast<int64_t>(pos);
    inserted_ = pos + 1;
  }

  Match find(size_t pos) const {
    Match best;
    const size_t avail = n_ - pos;
    if (avail >= 3) {
      const uint32_t h = hash3(d_ + pos);
      // When pos is already inserted, the head of its chain is pos itself, so the walk starts one
      // link further to avoid a zero distance.
      int64_t cand = pos < inserted_ ? prev_[pos] : head_[h];
      size_t depth = 0;
      const size_t cap = std::min<size_t>(avail, 4096);
      while (cand >= 0 && depth++ < kChainDepth) {
        const size_t dist = pos - static_cast<size_t>(cand);
        // Chains run newest first, so every further candidate is even farther away.
        if (dist > kMaxDistance) break;
        const uint8_t* a = d_ + cand;
        const uint8_t* b = d_ + pos;
        // Different three-byte keys can share a hash, so the bytes are compared.
        if (a[0] == b[0] && a[1] == b[1] && a[2] == b[2]) {
          size_t len = 3;
          while (len < cap && a[len] == b[len]) ++len;
          Match m;
          m.dist = dist;
          m.len = token_length(dist, len, m.cost);
          if (m.len && m.gain() > best.gain()) best = m;
          if (len == cap) break;
        }
        cand = prev_[static_cast<size_t>(cand)];
      }
    }
    // Short two-byte matches close by, which the chains (three-byte keys) do not see.
    if (best.len < 3 && avail >= 2) {
      // Nearest distance first; the first hit is kept because every two-byte short token gains the
      // same 9 bits.
      for (size_t dist = 1; dist <= 32 && dist <= pos; ++dist) {
        const uint8_t* a = d_ + pos - dist;
        if (a[0] == d_[pos] && a[1] == d_[pos + 1]) {
          Match m;
          m.dist = dist;
          m.len = 2;
          m.cost = 1;
          if (m.gain() > best.gain()) best = m;
          break;
        }
      }
    }
    return best;
  }

  const uint8_t* d_;
  size_t n_;
  std::vector<int64_t> head_;
  std::vector<int64_t> prev_;
  size_t inserted_ = 0;  // positions below this are in the chains
};

// Parse of least size: a forward pass over the input relaxes every token that can start at
// each position (literals, literal runs of 9..40, short matches of every distance up to 32 and
// the longest medium and long match of each chain candidate), keeping the cheapest way to reach
// each position in bits. A match of at least kNiceLength is taken at once.
class OptimalLz {
 public:
  OptimalLz(const uint8_t* data, size_t n) : d_(data), n_(n) {}

  std::string run() {
    constexpr uint32_t kInf = UINT32_MAX;
    // cost[i] is the fewest bits, flags included, that encode the first i bytes; how[i] is the
    // last token of that cheapest way.
    std::vector<uint32_t> cost(n_ + 1, kInf);
    std::vector<Step> how(n_ + 1);
    std::vector<int64_t> head(size_t{1} << kHashBits, -1), prev(n_, -1);
    // All positions are chained before the pass, so prev[i] leads to the earlier positions with
    // the same hash.
    for (size_t i = 0; i + 3 <= n_; ++i) {
      const uint32_t h = hash3(d_ + i);
      prev[i] = head[h];
      head[h] = static_cast<int64_t>(i);
    }
    cost[0] = 0;
    auto relax = [&](size_t from, size_t len, uint32_t bits, uint8_t kind, uint16_t dist) {
      const size_t to = from + len;
      if (to > n_) return;
      const uint32_t c = cost[from] + bits;
      if (c < cost[to]) {
        cost[to] = c;
        how[to] = Step{static_cast<uint32_t>(len), dist, kind};
      }
    };
    size_t skip_until = 0;
    for (size_t i = 0; i < n_; ++i) {
      // Positions that no token reaches, or that lie inside a taken long match, start no tokens.
      if (cost[i] == kInf || i < skip_until) continue;
      // Token bits: literal 9, run 9+8r, short 9, medium 17 and long 25, each counting its flag
      // bit.
      relax(i, 1, 9, kLiteral, 0);
      for (size_t r = 9; r <= 40 && i + r <= n_; ++r) relax(i, r, static_cast<uint32_t>(9 + 8 * r), kRun, 0);
      const size_t avail = n_ - i;
      // Short matches: every distance up to 32, lengths 2..4.
      for (size_t dist = 1; dist <= 32 && dist <= i; ++dist) {
        const uint8_t* a = d_ + i - dist;
        size_t len = 0;
        while (len < 4 && len < avail && a[len] == d_[i + len]) ++len;
        // Each length from 2 to len is tried, since a shorter match can line up better with what
        // follows.
        for (size_t l = 2; l <= len; ++l) relax(i, l, 9, kShort, static_cast<uint16_t>(dist));
      }
      if (avail < 3) continue;
      size_t best_len = 0, best_dist = 0;
      const size_t cap = std::min<size_t>(avail, 4096);
      int64_t cand = prev[i];
      size_t depth = 0;
      while (cand >= 0 && depth++ < kChainDepth) {
        const size_t dist = i - static_cast<size_t>(cand);
        if (dist > kMaxDistance) break;
        const uint8_t* a = d_ + cand;
        const uint8_t* b = d_ + i;
        size_t len = 0;
        while (len < cap && a[len] == b[len]) ++len;
        if (len >= 3) {
          // Medium tokens cap at 18, so a longer match is also tried as a clipped medium token.
          if (dist <= 1024) relax(i, std::min<size_t>(len, 18), 17, kMedium, static_cast<uint16_t>(dist));
          if (len > 18 || dist > 1024) {
            int unused;
            const size_t l = token_length(dist, len, unused);
            relax(i, l, 25, kLong, static_cast<uint16_t>(dist));
            // When the length is rounded to 256, 1024 or 4096, the exact length up to 255 is tried
            // as well: len 300 relaxes both 256 and 255.
            if (l != std::min<size_t>(len, 255) && len >= 3) relax(i, std::min<size_t>(len, 255), 25, kLong, static_cast<uint16_t>(dist));
          }
          if (len > best_len) {
            best_len = len;
            best_dist = dist;
          }
          if (len == cap) break;
        }
        cand = prev[static_cast<size_t>(cand)];
      }
      if (best_len >= kNiceLength) {
        // Take the long match now: the positions it covers are not parsed on their own.
        int unused;
        const size_t l = token_length(best_dist, best_len, unused);
        // Only a token of at least kNiceLength (lengths 200..255, or a rounded 256 and up) skips
        // the covered positions; cost[i+l] was already relaxed with this match above.
        if (l >= kNiceLength) skip_until = i + l;
      }
    }
    // Walk back from the end, then write the tokens in order.
    std::vector<std::pair<size_t, Step>> steps;
    // Each step's len leads back to where its token started.
    for (size_t at = n_; at > 0;) {
      const Step st = how[at];
      steps.emplace_back(at - st.len, st);
      at -= st.len;
    }
    std::string out;
    FlagWriter flags(out);
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
      const size_t pos = it->first;
      const Step& st = it->second;
      // Literals and runs carry distance 0, so their wrapped dm1 is not used.
      const size_t dm1 = st.dist - 1u;
      switch (st.kind) {
        case kLiteral:
          flags.bit(false);
          out.push_back(static_cast<char>(d_[pos]));
          break;
        case kRun:
          flags.bit(true);
          out.push_back(static_cast<char>(((st.len - 9) << 2) | 3));
          out.append(reinterpret_cast<const char*>(d_ + pos), st.len);
          break;
        case kShort:
          flags.bit(true);
          out.push_back(static_cast<char>((dm1 << 2) | (st.len - 2)));
          break;
        case kMedium:
          flags.bit(true);
          out.push_back(static_cast<char>(0x80 | (dm1 >> 4)));
          out.push_back(static_cast<char>(((dm1 & 15) << 4) | (st.len - 3)));
          break;
        default: {
          flags.bit(true);
          out.push_back(static_cast<char>(0xC0 | (dm1 >> 8)));
          out.push_back(static_cast<char>(dm1 & 0xFF));
          const int code = st.len == 4096 ? 255 : st.len == 1024 ? 254 : st.len == 256 ? 253 : static_cast<int>(st.len - 3);
          out.push_back(static_cast<char>(code));
          break;
        }
      }
    }
    return out;
  }

 private:
  static constexpr size_t kNiceLength = 200;
  enum : uint8_t { kLiteral, kRun, kShort, kMedium, kLong };
  struct Step {
    uint32_t len = 1;
    uint16_t dist = 0;
    uint8_t kind = kLiteral;
  };
  const uint8_t* d_;
  size_t n_;
};

// Number of times the unit-byte value at p repeats (at least 1), at most limit times.
size_t repeats(const uint8_t* p, size_t avail, size_t unit, size_t limit) {
  size_t k = 1;
  while (k < limit && (k + 1) * unit <= avail && std::memcmp(p + k * unit, p, unit) == 0) ++k;
  return k;
}

}  // namespace

std::string vro_lz_encode(const uint8_t* data, size_t n) {
  // Empty input gives an empty stream.
  if (n == 0) return std::string();
  OptimalLz enc(data, n);
  return enc.run();
}

std::string vro_run_length_encode(const uint8_t* data, size_t n) {
  std::string out;
  std::string lit;
  auto flush = [&]() {
    // Literal blocks: a byte holding count-1 (0..127, high bit clear), then up to 128 bytes.
    for (size_t i = 0; i < lit.size(); i += 128) {
      const size_t k = std::min<size_t>(128, lit.size() - i);
      out.push_back(static_cast<char>(k - 1));
      out.append(lit, i, k);
    }
    lit.clear();
  };
  size_t pos = 0;
  while (pos < n) {
    size_t best_unit = 0, best_count = 0;
    long best_gain = 0;
    for (size_t unit = 1; unit <= 4; ++unit) {
      if (pos + unit > n) break;
      const size_t k = repeats(data + pos, n - pos, unit, 8192);
      // Gain is the bytes covered minus the 2+unit token bytes and one more. A single byte must
      // therefore repeat 5 times to give gain 1, and a 4-byte unit twice (8-6-1 = 1). On equal
      // gain the smaller unit stays.
      const long gain = static_cast<long>(k * unit) - static_cast<long>(2 + unit) - 1;
      if (k >= 2 && gain > best_gain) {
        best_gain = gain;
        best_unit = unit;
        best_count = k;
      }
    }
    if (best_unit == 0) {
      lit.push_back(static_cast<char>(data[pos++]));
      continue;
    }
    flush();
    const size_t c = best_count - 1;
    // Repeat token: high bit set, unit-1 in bits 5..6, and count-1 (up to 8191) in 13 bits over
    // this byte and the next, then one copy of the unit.
    out.push_back(static_cast<char>(0x80 | ((best_unit - 1) << 5) | (c >> 8)));
    out.push_back(static_cast<char>(c & 0xFF));
    out.append(reinterpret_cast<const char*>(data + pos), best_unit);
    pos += best_count * best_unit;
  }
  flush();
  return out;
}

std::string vro_delta_encode(const uint8_t* data, size_t n) {
  std::string out(reinterpret_cast<const char*>(data), n);
  // Each byte after the first four becomes its difference, modulo 256, from the byte four before
  // it, which is the same lane of the previous four-byte pixel.
  for (size_t i = 4; i < n; ++i) out[i] = static_cast<char>(data[i] - data[i - 4]);
  return out;
}

namespace {

// The bytes the LZ stage packs for these flags.
std::string stage_bytes(const uint8_t* bgra, size_t d, uint8_t flags) {
  // Delta comes first, and run-length then works on its output.
  std::string stage = (flags & kVroFlagDelta) ? vro_delta_encode(bgra, d)
                                              : std::string(reinterpret_cast<const char*>(bgra), d);
  if (flags & kVroFlagRunLength)
    stage = vro_run_length_encode(reinterpret_cast<const uint8_t*>(stage.data()), stage.size());
  return stage;
}

std::string assemble(uint8_t flags, const std::string& stage, const std::string& packed, int width, int height) {
  // Header sizes are 32-bit little-endian: packed size at 4 and stage size at 8 (0 without
  // run-length). Width and height follow as 16-bit values at 12 and 14.
  const uint32_t stage_size = (flags & kVroFlagRunLength) ? static_cast<uint32_t>(stage.size()) : 0;
  std::string out(kVroHeaderSize, '\0');
  out[2] = static_cast<char>(flags);
  out[3] = 4;
  const uint32_t p = static_cast<uint32_t>(packed.size());
  for (int i = 0; i < 4; ++i) {
    out[4 + i] = static_cast<char>((p >> (8 * i)) & 0xFF);
    out[8 + i] = static_cast<char>((stage_size >> (8 * i)) & 0xFF);
  }
  out[12] = static_cast<char>(width & 0xFF);
  out[13] = static_cast<char>(width >> 8);
  out[14] = static_cast<char>(height & 0xFF);
  out[15] = static_cast<char>(height >> 8);
  out += packed;
  return out;
}

bool size_ok(int width, int height) {
  // The product is taken in 64 bits so that large sides cannot overflow the bound check.
  return width >= 0 && height >= 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
         static_cast<uint64_t>(width) * height * 4 <= kMaxPictureBytes;
}

}  // namespace

std::string encode_vro_image(const uint8_t* bgra, int width, int height, uint8_t flags) {
  if (!size_ok(width, height)) return std::string();
  // Flag bits other than the two stages are dropped before they reach the header.
  flags &= kVroFlagRunLength | kVroFlagDelta;
  const std::string stage = stage_bytes(bgra, static_cast<size_t>(width) * height * 4, flags);
  const std::string packed = vro_lz_encode(reinterpret_cast<const uint8_t*>(stage.data()), stage.size());
  return assemble(flags, stage, packed, width, height);
}

std::string encode_vro_image_best(const uint8_t* bgra, int width, int height) {
  if (!size_ok(width, height)) return std::string();
  // The stages are chosen by a quick greedy packing of each combination (the first of equal
  // size wins, in the order 0, 0x40, 0x80, 0xC0); the chosen one is then packed with the parse
  // of least size.
  const size_t d = static_cast<size_t>(width) * height * 4;
  uint8_t best_flags = 0;
  size_t best_size = SIZE_MAX;
  std::string best_stage;
  for (uint8_t flags : {uint8_t{0}, kVroFlagRunLength, kVroFlagDelta,
                        static_cast<uint8_t>(kVroFlagRunLength | kVroFlagDelta)}) {
    std::string stage = stage_bytes(bgra, d, flags);
    size_t size = 0;
    // An empty picture scores size 0 and is not run through the quick encoder.
    if (!stage.empty()) {
      LzEncoder quick(reinterpret_cast<const uint8_t*>(stage.data()), stage.size());
      size = quick.run().size();
    }
    if (size < best_size) {
      best_size = size;
      best_flags = flags;
      best_stage = std::move(stage);
    }
  }
  const std::string packed = vro_lz_encode(reinterpret_cast<const uint8_t*>(best_stage.data()), best_stage.size());
  return assemble(best_flags, best_stage, packed, width, height);
}

}  // namespace vtool
