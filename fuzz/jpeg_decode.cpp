// Fuzz target: JPEG pictures, through the platform's decoder and through the soft-image and graph
// loaders that pick the decoder by signature.
//
// The input is a JPEG file. A damaged JPEG of a few hundred bytes may declare a picture up to
// the decoders' full limit (32 million pixels), which the decoder then fills; that takes about
// a second under the sanitizers, the whole time a fuzz input may take. Inputs whose frame
// header declares more than 4 million pixels are left out here (the limit checks stay covered
// by larger declared sizes).
#include <cstdint>

#include "platform/graph.h"
#include "platform/image_decode.h"
#include "platform/soft_image.h"

namespace {

// Pixels the frame header declares, read by the JPEG library exactly as the decoder reads it
// (its own way of skipping stray bytes and markers); 0 when the header does not read. A header
// may declare sides up to 2^32 - 1 (a PNG's), whose product leaves 64 bits: sides past 2^31 count
// as the most pixels there are.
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
  decode_jpeg(data, size, &image);
  // The loader picks its decoder by signature: other kinds are left to their own targets.
  if (size >= 2 && data[0] == 0xFF && data[1] == 0xD8) {
    int handle = load_soft_image_from_memory(data, size);
    if (handle != -1) delete_soft_image(handle);
    // As a graph, which keeps whether the decoder met damage.
    const int graph = load_graph_from_memory(data, size);
    if (graph != -1) {
      get_graph_decode_damage(graph);
      delete_graph(graph);
    }
  }
  return 0;
}
