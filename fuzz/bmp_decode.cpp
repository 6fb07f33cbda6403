// Fuzz target: BMP pictures, through the platform's decoder and through the soft-image loader
// that picks the decoder by signature.
//
// The input is a BMP file. Run-length BMPs may declare up to the decoders' full limit (32
// million pixels) in a few bytes, and filling such a picture takes over the 1 s a fuzz input
// may take under the sanitizers; inputs declaring more than 4 million pixels are left out here
// (the limit checks themselves are cheap and stay covered by larger declared sizes).
#include <cstdint>

#include "platform/image_decode.h"
#include "platform/soft_image.h"

namespace {

// Pixels the BMP header declares, 0 when the header is not readable.
int64_t declared_pixels(const uint8_t* p, size_t size) {
  int64_t w = 0, h = 0;
  return read_image_header_size(p, size, &w, &h) ? (w < 0 ? -w : w) * h : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int64_t pixels = declared_pixels(data, size);
  if (pixels > (int64_t(1) << 22) && pixels <= kMaxImagePixels) return 0;
  DecodedImage image;
  decode_bmp(data, size, &image);
  int handle = load_soft_image_from_memory(data, size);
  if (handle != -1) delete_soft_image(handle);
  return 0;
}
