/*
 * Splits argument texts into fields at commas or colons, parses integers with an optional sign and
 * a "$" hexadecimal prefix, clamps numbers read from definition files, and computes a table-driven
 * CRC-32. find_field locates a field for both GetParam and GetParamOrEol. GetParamInt and its
 * clamped forms apply ParseInt to GetParam, and ParsePictureLine combines them. The CRC table is
 * built in static storage on first use and reused afterwards.
 */
#include "core/arg_fields.h"

namespace {

bool is_separator(char c) { return c == ',' || c == ':'; }

// Position of the first byte after the leading blanks and tabs.
size_t skip_blanks(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  return i;
}

// Finds field n. Returns false when the text is empty, blank or the field does not exist.
bool find_field(const std::string& text, int n, size_t& start, size_t& end, bool& blank_only) {
  // blank_only separates all-blank text from a missing field; GetParamOrEol answers differently
  // for the two.
  blank_only = false;
  if (text.empty()) return false;
  size_t i = skip_blanks(text);
  if (i >= text.size()) {
    blank_only = true;
    return false;
  }
  // Each separator passed counts off one field. For n=2 in "a,b,c" the loop stops at i=4, just
  // past the second comma. If the text ends right after the separator that opens field n (as "a,"
  // with n=1), the field counts as missing, not empty.
  while (n > 0) {
    if (is_separator(text[i])) --n;
    ++i;
    if (i >= text.size()) return false;
  }
  // The field runs up to the next separator or the end, keeping inner blanks.
  size_t j = i;
  while (j < text.size() && !is_separator(text[j])) ++j;
  start = i;
  end = j;
  return true;
}

const uint32_t* crc_table() {
  static uint32_t table[256];
  static bool made = false;
  // The made flag limits building the 256 entries to the first call.
  if (!made) {
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1u) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
      table[n] = c;
    }
    made = true;
  }
  return table;
}

}  // namespace

std::string GetParam(const std::string& text, int n) {
  size_t s = 0, e = 0;
  bool blank = false;
  if (!find_field(text, n, s, e, blank)) return std::string();
  return text.substr(s, e - s);
}

std::string GetParamOrEol(const std::string& text, int n) {
  size_t s = 0, e = 0;
  bool blank = false;
  // Empty text gives "_EOL_", all-blank text gives "", and a field number past the end gives
  // "_EOL_".
  if (!find_field(text, n, s, e, blank)) return blank ? std::string() : std::string("_EOL_");
  return text.substr(s, e - s);
}

int32_t GetParamInt(const std::string& text, int n) { return ParseInt(GetParam(text, n)); }

namespace {
// For example, clamp_field(2000000, 1 << 20) gives 1048576 and clamp_field(-2000000, 1 << 20)
// gives -1048576.
int32_t clamp_field(int32_t v, int32_t limit) { return v < -limit ? -limit : (v > limit ? limit : v); }
}  // namespace

int32_t GetParamCoord(const std::string& text, int n) { return clamp_field(GetParamInt(text, n), kDefinitionCoordLimit); }

int32_t GetParamTextSize(const std::string& text, int n) {
  return clamp_field(GetParamInt(text, n), kDefinitionTextSizeLimit);
}

int32_t ParseInt(const std::string& text) {
  size_t i = skip_blanks(text);
  if (i >= text.size()) return 0;
  bool negative = false, hex = false;
  if (text[i] == '-') {
    negative = true;
    ++i;
  }
  // "-" must come before "$"; in "$-5" the "-" is not a hex digit, so the loop stops at once and
  // the result is 0.
  if (i < text.size() && text[i] == '$') {
    hex = true;
    ++i;
  }
  if (i >= text.size()) return 0;
  // A decimal text with no leading digit returns 0 here; a hex text with no digit reaches the
  // loop, breaks on its first byte and also gives 0.
  if (!hex && !(text[i] >= '0' && text[i] <= '9')) return 0;
  // Accumulated unsigned so that overflow wraps as two's complement without undefined behaviour.
  uint32_t value = 0;
  for (; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // Lowercase is folded so that "$ff" reads as 255.
    if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
    uint32_t digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (hex && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      break;
    }
    // For example, "$1F" gives 1, then 1*16+15 = 31.
    value = value * (hex ? 16u : 10u) + digit;
  }
  // Negation is done unsigned: "-5" becomes 0u-5 = 0xFFFFFFFB, which casts to -5.
  if (negative) value = 0u - value;
  return static_cast<int32_t>(value);
}

uint32_t Crc32Update(const void* data, size_t length, uint32_t crc) {
  const uint32_t* table = crc_table();
  const unsigned char* p = static_cast<const unsigned char*>(data);
  // Each byte is folded into the low 8 bits through the table. There is no inversion, so callers
  // choose the start value and receive the raw register.
  for (size_t k = 0; k < length; ++k) crc = table[(p[k] ^ crc) & 0xFFu] ^ (crc >> 8);
  return crc;
}

PictureLine ParsePictureLine(const std::string& line) {
  PictureLine l;
  // Only a comma switches to field parsing; a line with a colon but no comma is taken whole as the
  // file name, colon included.
  if (line.find(',') != std::string::npos) {
    l.file = GetParam(line, 0);
    l.x = GetParamCoord(line, 1);
    l.y = GetParamCoord(line, 2);
  } else {
    l.file = line;
  }
  return l;
}
