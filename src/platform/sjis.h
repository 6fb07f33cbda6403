#pragma once
// Shift-JIS (code page 932) text. Every text inside the engine is Shift-JIS bytes in a
// std::string; UTF-8 appears only at the edges (file names, window title, fonts, text input,
// the settings file), converted by the functions at the end of this header.
//
// A double-byte character is a lead byte 0x81-0x9F or 0xE0-0xFC followed by a trail byte
// (0x40-0xFC). Trail bytes may equal ASCII letters, "\" or "[", so text must be walked by
// character, never byte by byte.
#include <cstddef>
#include <string>
#include <string_view>

// True for a lead byte of a double-byte character (0x81-0x9F, 0xE0-0xFC).
bool sjis_is_lead(unsigned char c);

// Length in bytes of the character that starts at pos: 2 for a lead byte followed by a trail
// byte, 1 otherwise (a lead byte at the very end counts as one byte). 0 when pos >= size.
size_t sjis_char_len(std::string_view s, size_t pos);

// Position of the character after the one at pos (never splits a pair, never passes size).
size_t sjis_next(std::string_view s, size_t pos);

// The character at pos as a code: lead * 256 + trail for a pair, the byte for a single-byte
// character, -1 when pos >= size.
int sjis_char_code(std::string_view s, size_t pos);

// Half-width columns of the text: a double-byte character takes two, any other byte one.
int sjis_columns(std::string_view s);

// First / last position of the single-byte character c (never a trail byte that equals c).
// npos when not found. sjis_find starts at from (which must be a character boundary).
size_t sjis_find(std::string_view s, char c, size_t from = 0);
size_t sjis_rfind(std::string_view s, char c);

// ASCII a-z to A-Z on single-byte characters only; trail bytes and kana stay as they are.
void sjis_upper_in_place(std::string& s);
std::string sjis_upper(std::string_view s);

// Compare without regard to ASCII letter case (trail bytes compared exactly).
// Result < 0, 0 or > 0 as for strcmp, ordering by the upper-cased bytes (unsigned).
int sjis_compare_nocase(std::string_view a, std::string_view b);
bool sjis_equal_nocase(std::string_view a, std::string_view b);

// Conversion between Shift-JIS (CP932, with the NEC and IBM extension rows) and UTF-8.
// Invalid or unmappable input is replaced (U+FFFD in UTF-8 output, "?" in Shift-JIS output);
// output never overflows. Shift-JIS output holds no code of the IBM-extension rows (lead bytes
// 0xFA..0xFC), which the glyph atlas has no cells for: each such character is written with its
// equal code in the NEC-selected rows (0xED, 0xEE), the NEC row (0x87) or the JIS rows, which
// CP932 reads as the same character (髙 is 0xEEE0, not 0xFBFC). max_out (0 = unlimited) caps the output length in bytes; the result
// then ends at a whole character.
std::string sjis_to_utf8(std::string_view sjis, size_t max_out = 0);
std::string utf8_to_sjis(std::string_view utf8, size_t max_out = 0);

// Length in bytes of the well-formed UTF-8 character at pos (the shortest form, no surrogate,
// at most U+10FFFF): 1 to 4; 0 when the bytes there are none, or pos >= size.
size_t utf8_char_len(std::string_view s, size_t pos);

// Strict forms: false (and out unspecified) when the input holds anything that does not
// convert exactly.
bool sjis_to_utf8_strict(std::string_view sjis, std::string& out);
bool utf8_to_sjis_strict(std::string_view utf8, std::string& out);

// The text with every code of the IBM-extension rows replaced by its equal (as above), for
// Shift-JIS text that comes from outside the engine. Codes without an equal (not characters of
// CP932) stay as they are.
std::string sjis_nec_forms(std::string_view sjis);

// Copies a Shift-JIS text into a fixed buffer of cap bytes (cap >= 1) with a terminating zero,
// cutting at a whole character. Returns the bytes copied, without the zero.
size_t sjis_copy_bounded(std::string_view s, char* out, size_t cap);
