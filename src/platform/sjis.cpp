#include "platform/sjis.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <unordered_map>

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

// The IBM-extension rows (lead bytes 0xFA..0xFC) hold only characters that CP932 also holds in
// the rows the engine draws: the NEC-selected IBM extensions (lead bytes 0xED, 0xEE), the NEC
// special characters (0x87) or the JIS rows. Each IBM code's equal, found once through the
// converter: the first code of those rows that reads as the same character.
int decode_pair(iconv_t cd, int lead, int trail, std::string& out) {
  char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
  char buf[8];
  char* ip = in;
  size_t il = 2;
  char* op = buf;
  size_t ol = sizeof buf;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0) return -1;
  out.assign(buf, static_cast<size_t>(op - buf));
  return 0;
}

const std::unordered_map<int, int>& ibm_row_equals() {
  static const std::unordered_map<int, int> table = [] {
    std::unordered_map<int, int> equals;
    iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) return equals;
    std::unordered_map<std::string, int> ibm;  // character -> IBM code
    std::string ch;
    for (int lead = 0xFA; lead <= 0xFC; ++lead)
      for (int trail = 0x40; trail <= 0xFC; ++trail)
        if (trail != 0x7F && decode_pair(cd, lead, trail, ch) == 0) ibm.emplace(ch, lead * 256 + trail);
    for (int lead = 0x81; lead <= 0xEF; ++lead) {
      if (lead > 0x9F && lead < 0xE0) continue;
      for (int trail = 0x40; trail <= 0xFC; ++trail) {
        if (trail == 0x7F || decode_pair(cd, lead, trail, ch) != 0) continue;
        const auto it = ibm.find(ch);
        if (it != ibm.end()) equals.emplace(it->second, lead * 256 + trail);
      }
    }
    iconv_close(cd);
    return equals;
  }();
  return table;
}

// The equal of a two-byte IBM-extension code, or the code itself.
int nec_form(int code) {
  if (code < 0xFA40 || code > 0xFCFC) return code;
  const auto& t = ibm_row_equals();
  const auto it = t.find(code);
  return it == t.end() ? code : it->second;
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
      // The converter writes some characters in the IBM-extension rows: the engine keeps their
      // equals.
      if (!from_sjis && piece.size() == 2) {
        const int code = nec_form(static_cast<unsigned char>(buf[0]) * 256 + static_cast<unsigned char>(buf[1]));
        buf[0] = static_cast<char>(code >> 8);
        buf[1] = static_cast<char>(code & 0xFF);
      }
    }
    if (max_out != 0 && out.size() + piece.size() > max_out) break;
    out.append(piece);
    pos += consumed;
  }
  return true;
}

}  // namespace

size_t utf8_char_len(std::string_view s, size_t pos) {
  const auto b = [&](size_t k) { return pos + k < s.size() ? static_cast<unsigned char>(s[pos + k]) : 0x100u; };
  const unsigned c = b(0);
  if (c < 0x80) return 1;
  // The second byte's range rules out the longer forms, the surrogates and what lies past U+10FFFF.
  unsigned lo = 0x80, hi = 0xBF;
  size_t n = 0;
  if (c >= 0xC2 && c <= 0xDF) n = 2;
  else if (c >= 0xE0 && c <= 0xEF) n = 3, lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
  else if (c >= 0xF0 && c <= 0xF4) n = 4, lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
  else return 0;
  if (b(1) < lo || b(1) > hi) return 0;
  for (size_t k = 2; k < n; ++k)
    if (b(k) < 0x80 || b(k) > 0xBF) return 0;
  return n;
}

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

std::string sjis_nec_forms(std::string_view sjis) {
  std::string out(sjis);
  for (size_t i = 0; i < out.size(); i = sjis_next(out, i)) {
    if (sjis_char_len(out, i) != 2 || static_cast<unsigned char>(out[i]) < 0xFA) continue;
    const int code = nec_form(sjis_char_code(out, i));
    out[i] = static_cast<char>(code >> 8);
    out[i + 1] = static_cast<char>(code & 0xFF);
  }
  return out;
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
