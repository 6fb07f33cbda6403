#include "tool_text.h"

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

}  // namespace vtool
