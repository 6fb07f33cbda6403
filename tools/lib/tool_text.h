#pragma once
// Text conversion for the tools: author files are UTF-8, the engine's data is CP932.
#include <string>

namespace vtool {
// False when a character has no CP932 form, or none the engine draws (undrawable_cp932).
bool utf8_to_cp932(const std::string& utf8, std::string& out);
std::string cp932_to_utf8(const std::string& sjis);
// The position of the first character of a CP932 text that has no cell in the engine's glyph
// atlas, so that it would be drawn blank (a two-byte code of the user-defined rows 0xF0..0xF9 or
// of the rows after 0xF9; the IBM-extension characters are written in the NEC-selected rows), or
// npos.
size_t undrawable_cp932(const std::string& sjis);
}  // namespace vtool
