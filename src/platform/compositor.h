#pragma once
// The compositor's side towards the hosts: the back buffer that every draw of graph.h targets,
// the present hand-off and the choice of SIMD inner loops.
#include <cstdint>

struct BackBufferView {
  uint8_t* pixels = nullptr;  // B G R A, rows top-down; alpha is always 255
  int width = 0;
  int height = 0;
  int pitch = 0;              // bytes from one row to the next (width * 4)
};

// (Re)allocates the back buffer (the game size plus letterbox margins), cleared black; the last
// composed frame is forgotten. Graphs survive. 0 = done, -1 for sizes outside 1..16384.
// kit_init and set_graphics_mode call it. Before the first call the back buffer is 640 x 480.
int compositor_set_back_buffer_size(int width, int height);
// The back buffer as it is now. The pointer changes with compositor_set_back_buffer_size and may
// change at the first draw after a present: take it anew for every present.
BackBufferView get_back_buffer();
// The host calls this right after it showed the back buffer: the buffer becomes the last composed
// frame that capture_screen_to_* read until something is drawn and presented again.
void compositor_frame_presented();

// Inner loops: 0 scalar reference, 1 SSE2, 2 AVX2. All give byte-identical pictures.
int compositor_best_simd_level();           // what this processor supports
int compositor_simd_level();                // in use (the best by default)
int compositor_set_simd_level(int level);   // clamped to the best; returns the level now in use

// Program start for the compositor: no back buffer, the default size and SIMD level.
void reset_compositor();
