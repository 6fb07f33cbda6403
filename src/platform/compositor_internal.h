#pragma once
// Internal to the compositor: the back buffer as the draws of graph.cpp see it.
#include <cstdint>

#include "platform/compositor_kernels.h"

// The kernels chosen by compositor_set_simd_level (the best the processor has by default).
const CompositorKernels& compositor_kernels();
// The back buffer for writing. Call it right before the first write of a draw: the first write
// after a present keeps the presented frame as the last composed frame (clearing = the draw
// overwrites everything, so no copy is needed).
uint32_t* compositor_target(bool clearing);
// Pixels that capture_screen_* read (the last composed frame), same size and pitch as the back
// buffer.
const uint32_t* compositor_capture_source();
// Back buffer size without touching the buffer.
void compositor_size(int* w, int* h);
