/*
 * Checks the text-field and number helpers that read definition lines, together with the checksum
 * routine, against tables of inputs and expected results. GetParam, GetParamOrEol and GetParamInt
 * pick one field out of a line split at commas and colons. ParseInt turns a field into a number.
 * ParsePictureLine and GetParamCoord bound positions to plus or minus 2^20. Crc32Update is
 * compared with zlib's crc32, both over a whole buffer and over a buffer split in two.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <climits>
#include <random>

#include "core/arg_fields.h"

namespace {

// One row of the field table: n counts fields from 0, so field 0 of "x" is "x". The rows show that
// leading blanks are dropped only before field 0 (" -3" keeps its space). A field past the last
// separator is "" from GetParam but "_EOL_" from GetParamOrEol. An empty field between two
// separators, or a blank-only line, stays "".
struct FieldCase {
  const char* text;
  int n;
  const char* param;
  const char* param_or_eol;
  int32_t as_int;
};

TEST(ArgFields, FieldsTable) {
  const FieldCase cases[] = {
      {"  x,y", 1, "y", "y", 0},
      {"x,,y", 1, "", "", 0},
      {"x,", 1, "", "_EOL_", 0},
      {"x", 1, "", "_EOL_", 0},
      {"x", 0, "x", "x", 0},
      {"10:20", 1, "20", "20", 20},
      {"A,$1f", 1, "$1f", "$1f", 31},
      {"A, -3", 1, " -3", " -3", -3},
      {"x, y:z", 2, "z", "z", 0},
      {"x, y :z", 1, " y ", " y ", 0},
      {"   ", 0, "", "", 0},
      {"", 0, "", "_EOL_", 0},
      {"\t 12px,3", 0, "12px", "12px", 12},
      // Shift-JIS text keeps its bytes; trail bytes never separate ("表" is 0x95 0x5C).
      {"\x95\x5C\x83\x5C,\x83\x41", 0, "\x95\x5C\x83\x5C", "\x95\x5C\x83\x5C", 0},
      {"\x95\x5C\x83\x5C,\x83\x41", 1, "\x83\x41", "\x83\x41", 0},
      {"a:b:c", 5, "", "_EOL_", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("text '") + c.text + "' field " + std::to_string(c.n));
    EXPECT_EQ(GetParam(c.text, c.n), c.param);
    EXPECT_EQ(GetParamOrEol(c.text, c.n), c.param_or_eol);
    EXPECT_EQ(GetParamInt(c.text, c.n), c.as_int);
  }
}

// The rows show that digits are read up to the first non-digit ("1.5" gives 1, "0x10" gives 0). A
// leading "$" reads hex, and a "-" is taken only before the "$". Leading blanks are skipped and
// "+" is refused. Results wrap at 32 bits: 2147483648 becomes INT_MIN and 4294967296 becomes 0.
TEST(ArgFields, ParseIntTable) {
  const struct {
    const char* text;
    int32_t value;
  } cases[] = {
      {"12px", 12},      {"1.5", 1},          {"$1G", 1},         {"-$10", -16},
      {"$-10", 0},       {"abc", 0},          {"$", 0},           {"-", 0},
      {"  ", 0},         {"", 0},             {"  42", 42},       {"$ff", 255},
      {"$FF", 255},      {"-7", -7},          {"2147483647", INT_MAX},
      {"2147483648", INT_MIN}, {"4294967296", 0}, {"-2147483648", INT_MIN},
      {"$FFFFFFFF", -1}, {"--1", 0},          {"+1", 0},          {"0x10", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseInt(c.text), c.value);
  }
}

// Picture lines keep their offsets within +-2^20 (as every position read from a definition file):
// sums of an offset, a position and a picture side cannot overflow.
TEST(ArgFields, PictureLinesAndCoordinatesAreBounded) {
  // Every out-of-range value is clamped to L or -L after its 32-bit wrap. A y that is not a
  // number, as in "x", reads as 0.
  constexpr int32_t L = 1 << 20;
  const struct {
    const char* line;
    const char* file;
    int32_t x, y;
  } cases[] = {
      {"EYES,10,-20", "EYES", 10, -20},
      {"EYES", "EYES", 0, 0},
      {"EYES,1048576,-1048576", "EYES", L, -L},
      {"EYES,1048577,-1048577", "EYES", L, -L},
      {"EYES,2147483647,-2147483648", "EYES", L, -L},
      {"B,11111111111111111111111111,0", "B", -L, 0},  // wraps to -1961070137, then bounded
      {"B,$7FFFFFFF,$80000000", "B", L, -L},
      {"B,99999999999,x", "B", L, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const PictureLine l = ParsePictureLine(c.line);
    EXPECT_EQ(l.file, c.file);
    EXPECT_EQ(l.x, c.x);
    EXPECT_EQ(l.y, c.y);
    // GetParamCoord applies the same bound to field n of the raw line, so both paths must agree
    // case by case.
    EXPECT_EQ(GetParamCoord(c.line, 1), c.x);
    EXPECT_EQ(GetParamCoord(c.line, 2), c.y);
  }
}

TEST(Crc32, KnownValuesAndSplitsAgreeWithZlib) {
  // An empty buffer must return the start value unchanged, so chained calls can pass zero-length
  // pieces.
  EXPECT_EQ(Crc32Update("abc", 3, 0), 0xCA6598D0u);
  EXPECT_EQ(Crc32Update("", 0, 0x12345678u), 0x12345678u);
  std::mt19937 rng(7);
  for (int round = 0; round < 20; ++round) {
    std::vector<unsigned char> buf(rng() % 3000);
    for (auto& b : buf) b = static_cast<unsigned char>(rng());
    uint32_t start = rng();
    uint32_t whole = Crc32Update(buf.data(), buf.size(), start);
    // zlib's crc32 is called with the start and its result both XORed with 0xFFFFFFFF, and
    // Crc32Update must equal that for any start value.
    uint32_t z = static_cast<uint32_t>(crc32(start ^ 0xFFFFFFFFu, buf.data(), static_cast<uInt>(buf.size()))) ^
                 0xFFFFFFFFu;
    EXPECT_EQ(whole, z);
    // A cut of 0 on an empty buffer avoids taking a remainder by zero. Feeding the first part's
    // result as the start for the rest must reproduce the whole-buffer value.
    size_t cut = buf.empty() ? 0 : rng() % buf.size();
    uint32_t part = Crc32Update(buf.data(), cut, start);
    EXPECT_EQ(Crc32Update(buf.data() + cut, buf.size() - cut, part), whole);
  }
}

}  // namespace
