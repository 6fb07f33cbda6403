// Fuzz target: JPEG pictures, through the platform's decoder and through the soft-image
// loader that picks the decoder by signature.
//
// The input is a JPEG file. A damaged JPEG of a few hundred bytes may declare a picture up to
// the decoders' full limit (32 million pixels), which the decoder then fills; that takes about
// a second under the sanitizers, the whole time a fuzz input may take. Inputs whose frame
// header declares more than 4 million pixels are left out here (the limit checks stay covered
// by larger declared sizes).
#include <cstdint>

#include "platform/image_decode.h"
#include "platform/soft_image.h"

namespace {

// Pixels the first frame header (SOF0..SOF15 but DHT, JPG and DAC) declares, walking the
// marker segments from the start and skipping stray bytes between them as the decoder does; 0
// when none is found before the scan data.
int64_t declared_pixels(const uint8_t* p, size_t size) {
  size_t i = 2;
  while (i + 4 <= size) {
    uint8_t m = p[i + 1];
    if (p[i] != 0xFF || m == 0xFF || m == 0x00) {  // FF 00 is a stuffed zero, not a marker
      ++i;
      continue;
    }
    if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) {
      if (i + 9 > size) return 0;
      int64_t h = p[i + 5] << 8 | p[i + 6], w = p[i + 7] << 8 | p[i + 8];
      return w * h;
    }
    if (m == 0xDA) return 0;
    i += 2 + (p[i + 2] << 8 | p[i + 3]);
  }
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int64_t pixels = declared_pixels(data, size);
  if (pixels > (int64_t(1) << 22) && pixels <= kMaxImagePixels) return 0;
  DecodedImage image;
  decode_jpeg(data, size, &image);
  // The loader picks its decoder by signature: other kinds are left to their own targets.
  if (size >= 2 && data[0] == 0xFF && data[1] == 0xD8) {
    int handle = load_soft_image_from_memory(data, size);
    if (handle != -1) delete_soft_image(handle);
  }
  return 0;
}
