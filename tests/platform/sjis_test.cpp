#include <gtest/gtest.h>

#include <string>

#include "platform/sjis.h"

namespace {

// Shift-JIS bytes of a few characters whose trail byte looks like ASCII.
const std::string kSo = "\x83\x5c";      // ソ: trail "\"
const std::string kHyo = "\x95\x5c";     // 表: trail "\"
const std::string kDash = "\x81\x5c";    // ―: trail "\"
const std::string kZe = "\x83\x5b";      // ゼ: trail "["
const std::string kHa = "\x83\x6e";      // ハ: trail "n"
const std::string kHalfKa = "\xb6";      // ｶ (half-width, single byte)

TEST(Sjis, LeadBytesAreTheTwoCp932Ranges) {
  for (int c = 0; c < 256; ++c) {
    bool expected = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
    EXPECT_EQ(sjis_is_lead(static_cast<unsigned char>(c)), expected) << c;
  }
}

TEST(Sjis, WalkNeverSplitsAPair) {
  std::string s = "a" + kSo + kHalfKa + kZe + "\\";
  std::vector<size_t> starts;
  for (size_t i = 0; i < s.size(); i = sjis_next(s, i)) starts.push_back(i);
  EXPECT_EQ(starts, (std::vector<size_t>{0, 1, 3, 4, 6}));
  EXPECT_EQ(sjis_char_code(s, 1), 0x835C);
  EXPECT_EQ(sjis_char_code(s, 3), 0xB6);
  EXPECT_EQ(sjis_char_code(s, 7), -1);
  // A lead byte at the very end is one character of one byte.
  std::string cut = "a\x83";
  EXPECT_EQ(sjis_char_len(cut, 1), 1u);
  EXPECT_EQ(sjis_next(cut, 1), 2u);
  EXPECT_EQ(sjis_next(cut, 5), 2u);
}

TEST(Sjis, FindSkipsTrailBytes) {
  std::string path = "vr_cv" + kSo + "\\A01" + kHyo + ".ogg";
  EXPECT_EQ(sjis_find(path, '\\'), 7u);
  EXPECT_EQ(sjis_rfind(path, '\\'), 7u);
  EXPECT_EQ(sjis_find(kSo + kHyo + kDash, '\\'), std::string::npos);
  EXPECT_EQ(sjis_find(kZe, '['), std::string::npos);
  EXPECT_EQ(sjis_find("[a][b]", '[', 1), 3u);
}

TEST(Sjis, UpperCaseTouchesOnlySingleByteLetters) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"abc_Xyz09", "ABC_XYZ09"},
      {kHa, kHa},  // the trail byte "n" stays
      {"a" + kHa + "n", "A" + kHa + "N"},
      {kHalfKa + "z", kHalfKa + "Z"},
      {std::string("\x83") + "a", std::string("\x83") + "a"},  // a pair whose trail is "a"
      {"x\x83", "X\x83"},
  };
  for (const Case& c : cases) EXPECT_EQ(sjis_upper(c.in), c.out) << c.in;
}

TEST(Sjis, CompareIgnoresOnlyAsciiCase) {
  EXPECT_TRUE(sjis_equal_nocase("Vr_Cv", "VR_CV"));
  EXPECT_TRUE(sjis_equal_nocase(kHa + "x", kHa + "X"));
  // "\x83n" (ハ) and "\x83N" (ク) differ: the trail byte is not a letter.
  EXPECT_FALSE(sjis_equal_nocase("\x83n", "\x83N"));
  EXPECT_FALSE(sjis_equal_nocase("abc", "abcd"));
  EXPECT_LT(sjis_compare_nocase("abc", "ABD"), 0);
  EXPECT_GT(sjis_compare_nocase("b", "A"), 0);
  EXPECT_LT(sjis_compare_nocase("ab", "ABC"), 0);
  EXPECT_EQ(sjis_compare_nocase("", ""), 0);
}

TEST(Sjis, ColumnsCountPairsAsTwo) {
  EXPECT_EQ(sjis_columns(""), 0);
  EXPECT_EQ(sjis_columns("abc"), 3);
  EXPECT_EQ(sjis_columns(kSo + kHyo), 4);
  EXPECT_EQ(sjis_columns(kHalfKa + "a" + kDash), 4);
  EXPECT_EQ(sjis_columns("a\x83"), 2);
}

TEST(Sjis, RoundTripsThroughUtf8) {
  struct Case {
    std::string sjis;
    std::string utf8;
  } cases[] = {
      {kSo + kHyo + kDash, "ソ表―"},
      {kZe + "[" + kHa, "ゼ[ハ"},
      {"\x81\x60", "～"},                      // wave dash as the system writes it
      {"\x87\x40\x87\x54\x87\x5f", "①Ⅰ㍉"},  // NEC special row
      {"\xee\xef\xed\x40\xee\xec", "ⅰ纊黑"},  // IBM extensions, in the NEC-selected rows
      {"\xb1\xb2\xdf", "ｱｲﾟ"},                // half-width kana
      {"DOR\x83\x4e\x83\x84", "DORクヤ"},
      {"abc \\ [x]", "abc \\ [x]"},           // ASCII stays, backslash included
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sjis_to_utf8(c.sjis), c.utf8);
    EXPECT_EQ(utf8_to_sjis(c.utf8), c.sjis);
    std::string strict;
    EXPECT_TRUE(sjis_to_utf8_strict(c.sjis, strict));
    EXPECT_EQ(strict, c.utf8);
    EXPECT_TRUE(utf8_to_sjis_strict(c.utf8, strict));
    EXPECT_EQ(strict, c.sjis);
  }
  // The IBM rows read as the same characters as their NEC-selected copies, which they are
  // written as (the glyph atlas has cells for those rows only).
  EXPECT_EQ(sjis_to_utf8("\xfa\x40\xfa\x5c\xfc\x4b"), "ⅰ纊黑");
  EXPECT_EQ(utf8_to_sjis(sjis_to_utf8("\xfa\x5c")), "\xed\x40");
  // U+301C (wave dash of other systems) is stored as the system's wave dash.
  EXPECT_EQ(utf8_to_sjis("〜"), "\x81\x60");
}

// Every character of the IBM-extension rows has an equal in the rows the engine draws (lead
// bytes up to 0xEF) that reads as the same character; text from outside is kept in those forms.
TEST(Sjis, EveryIbmRowCodeHasAnEqualTheEngineDraws) {
  int codes = 0;
  for (int lead = 0xFA; lead <= 0xFC; ++lead)
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      const std::string ibm{static_cast<char>(lead), static_cast<char>(trail)};
      std::string utf8;
      if (trail == 0x7F || !sjis_to_utf8_strict(ibm, utf8)) continue;
      SCOPED_TRACE(utf8);
      const std::string nec = sjis_nec_forms("a" + ibm + "b");
      ASSERT_EQ(nec.size(), 4u);
      EXPECT_LE(static_cast<unsigned char>(nec[1]), 0xEF);
      EXPECT_EQ(sjis_to_utf8(nec), "a" + utf8 + "b");
      EXPECT_EQ(utf8_to_sjis(utf8), nec.substr(1, 2));
      ++codes;
    }
  EXPECT_EQ(codes, 388);
  EXPECT_EQ(sjis_nec_forms("\xfb\xfc\xfa\xb1"), "\xee\xe0\xed\x95");  // 髙﨑
  EXPECT_EQ(sjis_nec_forms("\xfc\xfc\xf0\x40"), "\xfc\xfc\xf0\x40");  // no characters: kept
}

TEST(Sjis, InvalidInputIsReplacedNeverOverflowed) {
  // A lead byte followed by a byte that cannot be a trail byte, and a lead byte at the end.
  EXPECT_EQ(sjis_to_utf8("a\x81 b\x83"), "a\xEF\xBF\xBD b\xEF\xBF\xBD");
  EXPECT_EQ(utf8_to_sjis("a\xff" "b\xe3\x81"), "a?b??");
  EXPECT_EQ(utf8_to_sjis("x😀y"), "x?y");  // no Shift-JIS form
  std::string out;
  EXPECT_FALSE(sjis_to_utf8_strict("a\x81 ", out));
  EXPECT_FALSE(utf8_to_sjis_strict("😀", out));
}

TEST(Sjis, Utf8CharactersAreWellFormedOnlyInTheirShortestForm) {
  const struct {
    std::string bytes;
    size_t len;
  } cases[] = {
      {"a", 1},          {std::string(1, '\0'), 1}, {"\xC3\xA9", 2},        {"\xE3\x81\x82", 3},
      {"\xF0\x9F\x98\x80", 4}, {"\xF4\x8F\xBF\xBF", 4},  // U+10FFFF, the last code
      {"\xC0\xAF", 0},     {"\xC1\xBF", 0},           // longer forms of ASCII
      {"\xE0\x9F\xBF", 0}, {"\xF0\x8F\xBF\xBF", 0},   // longer forms
      {"\xED\xA0\x80", 0}, {"\xED\x9F\xBF", 3},       // a surrogate; the code before them
      {"\xF4\x90\x80\x80", 0}, {"\xF5\x80\x80\x80", 0}, // past U+10FFFF
      {"\x80", 0},          {"\xFF", 0},  {"\xE3\x81", 0}, {"\xE3\x41\x82", 0},  // cut or broken
      {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(utf8_char_len(c.bytes, 0), c.len) << testing::PrintToString(c.bytes);
  EXPECT_EQ(utf8_char_len("a\xE3\x81\x82", 1), 3u);
  EXPECT_EQ(utf8_char_len("a\xE3\x81\x82", 2), 0u);  // inside a character
}

TEST(Sjis, OutputCapsEndAtWholeCharacters) {
  EXPECT_EQ(sjis_to_utf8(kSo + kHyo, 5), "ソ");  // 3 bytes each in UTF-8
  EXPECT_EQ(sjis_to_utf8(kSo + kHyo, 6), "ソ表");
  EXPECT_EQ(utf8_to_sjis("aソ表", 4), "a" + kSo);
  char buf[4];
  EXPECT_EQ(sjis_copy_bounded(kSo + kHyo, buf, sizeof buf), 2u);
  EXPECT_EQ(std::string(buf), kSo);
  EXPECT_EQ(sjis_copy_bounded("abcdef", buf, sizeof buf), 3u);
  EXPECT_EQ(std::string(buf), "abc");
  EXPECT_EQ(sjis_copy_bounded("abc", buf, 1), 0u);
  EXPECT_EQ(buf[0], '\0');
}

}  // namespace
