// Fuzz target: JPEG pictures, through the platform's decoder and through the soft-image
// loader that picks the decoder by signature.
//
// The input is a JPEG file.
#include <cstdint>

#include "platform/image_decode.h"
#include "platform/soft_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DecodedImage image;
  decode_jpeg(data, size, &image);
  int handle = load_soft_image_from_memory(data, size);
  if (handle != -1) delete_soft_image(handle);
  return 0;
}
