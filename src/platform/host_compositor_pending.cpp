// Temporary: the back buffer and graph reset the kit needs, until the compositor's own land.
// Weak, so that the compositor's definitions take their place as soon as they exist.
#include <vector>

#include "platform/compositor.h"
#include "platform/graph.h"

namespace {
std::vector<uint8_t> g_pending_back(640 * 480 * 4, 0);
int g_pending_w = 640, g_pending_h = 480;
}  // namespace

__attribute__((weak)) int compositor_set_back_buffer_size(int width, int height) {
  if (width < 1 || height < 1 || width > 16384 || height > 16384) return -1;
  g_pending_w = width;
  g_pending_h = height;
  g_pending_back.assign(static_cast<size_t>(width) * height * 4, 0);
  for (size_t i = 3; i < g_pending_back.size(); i += 4) g_pending_back[i] = 255;
  return 0;
}
__attribute__((weak)) BackBufferView get_back_buffer() {
  return BackBufferView{g_pending_back.data(), g_pending_w, g_pending_h, g_pending_w * 4};
}
__attribute__((weak)) void compositor_frame_presented() {}
__attribute__((weak)) int delete_all_graphs() { return 0; }
