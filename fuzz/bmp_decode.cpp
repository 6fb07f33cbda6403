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

// Pixels the header declares, 0 when the header is not readable. Another kind's header may
// declare sides up to 2^32 - 1 (a PNG's), whose product leaves 64 bits: sides past 2^31 count as
// the most pixels there are.
int64_t declared_pixels(const uint8_t* p, size_t size) {
  int64_t w = 0, h = 0;
  if (!read_image_header_size(p, size, &w, &h)) return 0;
  if (w < 0) w = -w;
  return w > INT32_MAX || h > INT32_MAX ? INT64_MAX : w * h;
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
