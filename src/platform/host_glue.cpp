// The kit's links to its neighbours in the platform layer (compositor, text conversion) and the
// engine's own window icon.
#include <chrono>

#include "platform/compositor.h"
#include "platform/graph.h"
#include "platform/host_internal.h"
#include "platform/sjis.h"

namespace host {

bool utf8_to_sjis(const std::string& utf8, std::string& out) { return utf8_to_sjis_strict(utf8, out); }

int resize_back_buffer(int w, int h) { return compositor_set_back_buffer_size(w, h); }

void invalidate_all_graphs() { delete_all_graphs(); }

int64_t monotonic_us() {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

const uint32_t* window_icon_pixels(int* w, int* h) {
  // 32 x 32: a rounded dark-blue tile with a white "V" and a small pink accent.
  static uint32_t icon[32 * 32];
  static bool made = false;
  if (!made) {
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        uint32_t c = 0xFF203A6E;
        // Rounded corners: transparent outside a radius-5 corner arc.
        int cx = x < 5 ? 5 - x : (x > 26 ? x - 26 : 0);
        int cy = y < 5 ? 5 - y : (y > 26 ? y - 26 : 0);
        if (cx * cx + cy * cy > 25) c = 0x00000000;
        // The "V": two strokes from the top corners to the bottom middle.
        if (c && y >= 6 && y <= 26) {
          double t = (y - 6) / 20.0;
          double left = 7 + t * 8.5, right = 24 - t * 8.5;
          if ((x >= left - 1.6 && x <= left + 1.6) || (x >= right - 1.6 && x <= right + 1.6))
            c = 0xFFFFFFFF;
        }
        if (c && x >= 24 && x <= 27 && y >= 24 && y <= 27) c = 0xFFE86A9A;
        icon[y * 32 + x] = c;
      }
    }
    made = true;
  }
  *w = 32;
  *h = 32;
  return icon;
}

}  // namespace host
