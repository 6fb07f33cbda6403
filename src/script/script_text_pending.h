#pragma once
// Temporary Shift-JIS helpers for the script unit until the platform's sjis module is in the
// tree; they follow the same rules (lead bytes 0x81-0x9F and 0xE0-0xFC, ASCII-only folding
// that never touches a trail byte).
#include <cstddef>
#include <cstdint>
#include <string>

namespace script_text {

inline bool is_lead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

inline std::string upper(const std::string& s) {
  std::string out = s;
  for (size_t i = 0; i < out.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(out[i]);
    if (is_lead(c)) { ++i; continue; }
    if (c >= 'a' && c <= 'z') out[i] = static_cast<char>(c - 32);
  }
  return out;
}

inline bool iequal(const std::string& a, const std::string& b) {
  return a.size() == b.size() && upper(a) == upper(b);
}

}  // namespace script_text
