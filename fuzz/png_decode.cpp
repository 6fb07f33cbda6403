// Fuzz target: PNG pictures, through the platform's decoder, the reader of the size its header
// declares and the soft-image loader that picks the decoder by signature.
//
// The input is a PNG file.
#include <cstdint>

#include "platform/image_decode.h"
#include "platform/soft_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DecodedImage image;
  decode_png(data, size, &image);
  int64_t w = 0, h = 0;
  read_image_header_size(data, size, &w, &h);
  // The loader picks its decoder by signature: other kinds are left to their own targets.
  if (size >= 8 && data[0] == 0x89 && data[1] == 0x50) {
    int handle = load_soft_image_from_memory(data, size);
    if (handle != -1) delete_soft_image(handle);
  }
  return 0;
}
