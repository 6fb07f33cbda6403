#pragma once
// Argument fields, integer parsing and the CRC-32 shared by every definition-file reader,
// many script commands and the save-file checksum.
#include <cstddef>
#include <cstdint>
#include <string>

// Field n (from 0) of an argument text: leading blanks and tabs of the whole text are removed
// once, "," and ":" both separate fields, a field keeps its inner blanks and its case.
// Empty when there is no such field.
std::string GetParam(const std::string& text, int n);
// As GetParam, but "_EOL_" for an empty input and for a field number past the end.
std::string GetParamOrEol(const std::string& text, int n);
// ParseInt of field n, 0 when there is no such field.
int32_t GetParamInt(const std::string& text, int n);
// Positions and sizes read from definition files are kept within +-kDefinitionCoordLimit: sums
// and differences of a few of them (and of a picture side, at most 16384) cannot overflow.
inline constexpr int32_t kDefinitionCoordLimit = 1 << 20;
// Text sizes (a glyph size and its pitch) read from definition files are kept within +-this:
// a pitch times the length of a line cannot overflow.
inline constexpr int32_t kDefinitionTextSizeLimit = 1024;
// GetParamInt of field n kept within +-kDefinitionCoordLimit.
int32_t GetParamCoord(const std::string& text, int n);
// GetParamInt of field n kept within +-kDefinitionTextSizeLimit.
int32_t GetParamTextSize(const std::string& text, int n);
// Leading blanks skipped, optional "-", optional "$" (hexadecimal, either case); decimal values
// must start with a digit; stops at the first byte that is not a digit; wraps in 32 bits.
int32_t ParseInt(const std::string& text);

// A picture line of the definition files: "file,x,y", or "file" alone at 0, 0. Offsets that are
// not numbers read as 0; offsets are kept within +-kDefinitionCoordLimit.
struct PictureLine {
  std::string file;
  int32_t x = 0;
  int32_t y = 0;
};
PictureLine ParsePictureLine(const std::string& line);
// Reflected CRC-32 of polynomial 0xEDB88320 without inversion at start or end.
uint32_t Crc32Update(const void* data, size_t length, uint32_t crc);
