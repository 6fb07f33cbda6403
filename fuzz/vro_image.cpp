// Fuzz target: the engine's own picture format (header checks, LZ stage, run-length stage,
// delta stage), from memory and from a file stream with a byte limit.
//
// The input is a picture.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "graphics/vro_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;
  DecodeVroImagePixels(data, size, width, height, pixels);
  if (size == 0) return 0;
  std::FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (!f) return 0;
  std::vector<uint8_t> from_file;
  ReadVroImagePixels(f, size, width, height, from_file);
  std::fclose(f);
  return 0;
}
