#include "platform/sjis.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

bool sjis_is_lead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

size_t sjis_char_len(std::string_view s, size_t pos) {
  if (pos >= s.size()) return 0;
  if (sjis_is_lead(static_cast<unsigned char>(s[pos])) && pos + 1 < s.size()) return 2;
  return 1;
}

size_t sjis_next(std::string_view s, size_t pos) {
  if (pos >= s.size()) return s.size();
  return pos + sjis_char_len(s, pos);
}

int sjis_char_code(std::string_view s, size_t pos) {
  size_t n = sjis_char_len(s, pos);
  if (n == 0) return -1;
  if (n == 2) return static_cast<unsigned char>(s[pos]) * 256 + static_cast<unsigned char>(s[pos + 1]);
  return static_cast<unsigned char>(s[pos]);
}

int sjis_columns(std::string_view s) {
  int cols = 0;
  for (size_t i = 0; i < s.size(); i = sjis_next(s, i)) cols += static_cast<int>(sjis_char_len(s, i));
  return cols;
}

size_t sjis_find(std::string_view s, char c, size_t from) {
  for (size_t i = from; i < s.size(); i = sjis_next(s, i)) {
    if (sjis_char_len(s, i) == 1 && s[i] == c) return i;
  }
  return std::string_view::npos;
}

size_t sjis_rfind(std::string_view s, char c) {
  size_t found = std::string_view::npos;
  for (size_t i = 0; i < s.size(); i = sjis_next(s, i)) {
    if (sjis_char_len(s, i) == 1 && s[i] == c) found = i;
  }
  return found;
}

void sjis_upper_in_place(std::string& s) {
  for (size_t i = 0; i < s.size(); i = sjis_next(s, i)) {
    if (sjis_char_len(s, i) == 1 && s[i] >= 'a' && s[i] <= 'z') s[i] = static_cast<char>(s[i] - 'a' + 'A');
  }
}

std::string sjis_upper(std::string_view s) {
  std::string r(s);
  sjis_upper_in_place(r);
  return r;
}

int sjis_compare_nocase(std::string_view a, std::string_view b) {
  size_t i = 0;
  bool trail_a = false, trail_b = false;
  while (i < a.size() && i < b.size()) {
    unsigned char ca = static_cast<unsigned char>(a[i]);
    unsigned char cb = static_cast<unsigned char>(b[i]);
    unsigned char fa = (!trail_a && ca >= 'a' && ca <= 'z') ? static_cast<unsigned char>(ca - 32) : ca;
    unsigned char fb = (!trail_b && cb >= 'a' && cb <= 'z') ? static_cast<unsigned char>(cb - 32) : cb;
    if (fa != fb) return fa < fb ? -1 : 1;
    trail_a = !trail_a && sjis_is_lead(ca);
    trail_b = !trail_b && sjis_is_lead(cb);
    ++i;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool sjis_equal_nocase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && sjis_compare_nocase(a, b) == 0;
}

namespace {

// One conversion descriptor per direction and thread, opened on first use.
struct Converter {
  iconv_t cd = reinterpret_cast<iconv_t>(-1);
  Converter(const char* to, const char* from) { cd = iconv_open(to, from); }
  ~Converter() {
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  }
  bool ok() const { return cd != reinterpret_cast<iconv_t>(-1); }
};

iconv_t sjis_to_utf8_cd() {
  thread_local Converter c("UTF-8", "CP932");
  return c.cd;
}
iconv_t utf8_to_sjis_cd() {
  thread_local Converter c("CP932", "UTF-8");
  return c.cd;
}

// Length of the input character at pos for skipping over an invalid or unmappable one.
size_t skip_len(std::string_view in, size_t pos, bool from_sjis) {
  if (from_sjis) {
    // A lead byte takes its trail only when the trail is a valid trail byte.
    unsigned char c = static_cast<unsigned char>(in[pos]);
    if (sjis_is_lead(c) && pos + 1 < in.size()) {
      unsigned char t = static_cast<unsigned char>(in[pos + 1]);
      if (t >= 0x40 && t <= 0xFC && t != 0x7F) return 2;
    }
    return 1;
  }
  // UTF-8: a well-formed sequence is skipped whole, anything else one byte.
  unsigned char c = static_cast<unsigned char>(in[pos]);
  size_t n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c <= 0xDF ? 2 : 1;
  if (c >= 0xF5) n = 1;
  if (pos + n > in.size()) return 1;
  for (size_t k = 1; k < n; ++k) {
    if ((static_cast<unsigned char>(in[pos + k]) & 0xC0) != 0x80) return 1;
  }
  return n;
}

// Converts in; invalid input is replaced by repl (or fails when strict). Output is capped at
// max_out bytes (0 = none) at a whole character.
bool convert(iconv_t cd, std::string_view in, std::string& out, bool from_sjis, std::string_view repl, bool strict,
             size_t max_out) {
  out.clear();
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  size_t pos = 0;
  char buf[8];
  while (pos < in.size()) {
    // Convert one input character at a time so that the output can be capped exactly.
    size_t n = from_sjis ? sjis_char_len(in, pos) : skip_len(in, pos, false);
    char* ip = const_cast<char*>(in.data() + pos);
    size_t il = n;
    char* op = buf;
    size_t ol = sizeof buf;
    size_t r = iconv(cd, &ip, &il, &op, &ol);
    std::string_view piece;
    size_t consumed = n;
    if (r == static_cast<size_t>(-1) || il != 0) {
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      if (strict) return false;
      piece = repl;
      consumed = skip_len(in, pos, from_sjis);
      if (from_sjis && consumed > n) consumed = n;
    } else {
      piece = std::string_view(buf, static_cast<size_t>(op - buf));
    }
    if (max_out != 0 && out.size() + piece.size() > max_out) break;
    out.append(piece);
    pos += consumed;
  }
  return true;
}

}  // namespace

std::string sjis_to_utf8(std::string_view sjis, size_t max_out) {
  std::string out;
  convert(sjis_to_utf8_cd(), sjis, out, true, "\xEF\xBF\xBD", false, max_out);
  return out;
}

std::string utf8_to_sjis(std::string_view utf8, size_t max_out) {
  std::string out;
  convert(utf8_to_sjis_cd(), utf8, out, false, "?", false, max_out);
  return out;
}

bool sjis_to_utf8_strict(std::string_view sjis, std::string& out) {
  return convert(sjis_to_utf8_cd(), sjis, out, true, "", true, 0);
}

bool utf8_to_sjis_strict(std::string_view utf8, std::string& out) {
  return convert(utf8_to_sjis_cd(), utf8, out, false, "", true, 0);
}

size_t sjis_copy_bounded(std::string_view s, char* out, size_t cap) {
  if (cap == 0 || out == nullptr) return 0;
  size_t n = 0;
  for (size_t i = 0; i < s.size();) {
    size_t len = sjis_char_len(s, i);
    if (n + len > cap - 1) break;
    std::memcpy(out + n, s.data() + i, len);
    n += len;
    i += len;
  }
  out[n] = '\0';
  return n;
}
