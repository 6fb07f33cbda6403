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
// The length in bytes (1 or 2) of the CP932 character at pos of a text, 0 when the bytes there are
// no character of CP932: a byte 0x80, 0xA0 or 0xFD..0xFF, a lead byte without a second byte that
// makes a character with it (at the end, or before a byte outside 0x40..0xFC or 0x7F), or a code
// of a row CP932 leaves empty (0x8540, 0xEB40, 0x81AD, 0xFC4C...). The codes of the user-defined
// rows (0xF040..0xF9FC) are characters of CP932.
size_t cp932_char_length(const std::string& text, size_t pos);
}  // namespace vtool
