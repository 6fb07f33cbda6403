/*
 * Converts text between UTF-8 and CP932 with the platform Shift-JIS routines and checks CP932 text
 * against the engine's glyph atlas, so utf8_to_cp932 rejects characters CP932 lacks as well as
 * those the atlas has no cell for; cp932_char_length checks one character against a table of
 * accepted two-byte codes.
 */
#include "tool_text.h"

#include <vector>

#include "graphics/glyph_atlas.h"
#include "platform/sjis.h"

namespace vtool {

bool utf8_to_cp932(const std::string& utf8, std::string& out) {
  return utf8_to_sjis_strict(utf8, out) && undrawable_cp932(out) == std::string::npos;
}

std::string cp932_to_utf8(const std::string& sjis) { return sjis_to_utf8(sjis); }

size_t undrawable_cp932(const std::string& sjis) {
  for (size_t i = 0; i < sjis.size(); i = sjis_next(sjis, i))
    if (sjis_char_len(sjis, i) == 2 && GlyphCellIndex(sjis_char_code(sjis, i)) < 0) return i;
  return std::string::npos;
}

size_t cp932_char_length(const std::string& text, size_t pos) {
  if (pos >= text.size()) return 0;
  const unsigned char c = static_cast<unsigned char>(text[pos]);
  if (c < 0x80 || (c >= 0xA1 && c <= 0xDF)) return 1;
  if (!sjis_is_lead(c) || pos + 1 >= text.size()) return 0;
  const unsigned char t = static_cast<unsigned char>(text[pos + 1]);
  if (t < 0x40 || t == 0x7F || t > 0xFC) return 0;
  // Which two-byte codes the converter reads as a character, found once.
  static const std::vector<bool> mapped = [] {
    std::vector<bool> m(0x10000, false);
    std::string out;
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
      if (!sjis_is_lead(static_cast<unsigned char>(lead))) continue;
      for (int trail = 0x40; trail <= 0xFC; ++trail) {
        const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        m[static_cast<size_t>(lead * 256 + trail)] = trail != 0x7F && sjis_to_utf8_strict(std::string_view(pair, 2), out);
      }
    }
    return m;
  }();
  // The table is indexed as lead*256+trail, so the bytes 0x81 0x40 read entry 0x8140.
  return mapped[c * 256u + t] ? 2 : 0;
}

}  // namespace vtool
