// Encoder of the engine's picture format: greedy LZ with one step of lazy matching over hash
// chains, a run-length stage with units of 1 to 4 bytes and a four-lane delta stage.
#include "vro_image_encoder.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "graphics/vro_image.h"

namespace vtool {
namespace {

constexpr size_t kMaxDistance = 16384;
constexpr size_t kChainDepth = 48;
constexpr int kHashBits = 16;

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

inline uint32_t hash3(const uint8_t* p) {
  const uint32_t v = p[0] | (p[1] << 8) | (p[2] << 16);
  return (v * 2654435761u) >> (32 - kHashBits);
}

struct Match {
  size_t len = 0;
  size_t dist = 0;
  int cost = 0;
  // Bits saved against sending the covered bytes as single literals.
  long gain() const { return len == 0 ? 0 : static_cast<long>(len) * 9 - (cost * 8 + 1); }
};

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
      while (pending.size() - i >= 9) {
        const size_t run = std::min<size_t>(40, pending.size() - i);
        flags.bit(true);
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
        out.push_back(static_cast<char>((dm1 << 2) | (m.len - 2)));
      } else if (m.cost == 2) {
        out.push_back(static_cast<char>(0x80 | (dm1 >> 4)));
        out.push_back(static_cast<char>(((dm1 & 15) << 4) | (m.len - 3)));
      } else {
        out.push_back(static_cast<char>(0xC0 | (dm1 >> 8)));
        out.push_back(static_cast<char>(dm1 & 0xFF));
        const int code = m.len == 4096 ? 255 : m.len == 1024 ? 254 : m.len == 256 ? 253 : static_cast<int>(m.len - 3);
        out.push_back(static_cast<char>(code));
      }
      for (size_t k = 0; k < m.len; ++k) insert(pos + k);
      pos += m.len;
    }
    flush();
    return out;
  }

 private:
  void insert(size_t pos) {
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
      int64_t cand = pos < inserted_ ? prev_[pos] : head_[h];
      size_t depth = 0;
      const size_t cap = std::min<size_t>(avail, 4096);
      while (cand >= 0 && depth++ < kChainDepth) {
        const size_t dist = pos - static_cast<size_t>(cand);
        if (dist > kMaxDistance) break;
        const uint8_t* a = d_ + cand;
        const uint8_t* b = d_ + pos;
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

// Number of times the unit-byte value at p repeats (at least 1), at most limit times.
size_t repeats(const uint8_t* p, size_t avail, size_t unit, size_t limit) {
  size_t k = 1;
  while (k < limit && (k + 1) * unit <= avail && std::memcmp(p + k * unit, p, unit) == 0) ++k;
  return k;
}

}  // namespace

std::string vro_lz_encode(const uint8_t* data, size_t n) {
  if (n == 0) return std::string();
  LzEncoder enc(data, n);
  return enc.run();
}

std::string vro_run_length_encode(const uint8_t* data, size_t n) {
  std::string out;
  std::string lit;
  auto flush = [&]() {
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
  for (size_t i = 4; i < n; ++i) out[i] = static_cast<char>(data[i] - data[i - 4]);
  return out;
}

std::string encode_vro_image(const uint8_t* bgra, int width, int height, uint8_t flags) {
  if (width < 0 || height < 0 || width > kMaxPictureSide || height > kMaxPictureSide) return std::string();
  const size_t d = static_cast<size_t>(width) * height * 4;
  if (d > kMaxPictureBytes) return std::string();
  flags &= kVroFlagRunLength | kVroFlagDelta;
  std::string stage = (flags & kVroFlagDelta) ? vro_delta_encode(bgra, d)
                                              : std::string(reinterpret_cast<const char*>(bgra), d);
  uint32_t stage_size = 0;
  if (flags & kVroFlagRunLength) {
    stage = vro_run_length_encode(reinterpret_cast<const uint8_t*>(stage.data()), stage.size());
    stage_size = static_cast<uint32_t>(stage.size());
  }
  const std::string packed = vro_lz_encode(reinterpret_cast<const uint8_t*>(stage.data()), stage.size());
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

std::string encode_vro_image_best(const uint8_t* bgra, int width, int height) {
  std::string best;
  for (uint8_t flags : {uint8_t{0}, kVroFlagRunLength, kVroFlagDelta,
                        static_cast<uint8_t>(kVroFlagRunLength | kVroFlagDelta)}) {
    std::string s = encode_vro_image(bgra, width, height, flags);
    if (s.empty()) return s;
    if (best.empty() || s.size() < best.size()) best = std::move(s);
  }
  return best;
}

}  // namespace vtool
