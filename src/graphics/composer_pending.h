#pragma once
// Temporary stand-ins for cells of the display-mode and text-window units that the composer
// reads, until their owners land them.
#include <cstdint>

// Letterbox bars: bit 0 left and right, bit 1 top and bottom.
extern int32_t LetterboxBits;
// The click-wait icon strip: frame size and the graph made from "sys_clickw".
struct ClickWaitIconRecord {
  int frame_width = 0;
  int frame_height = 0;
  int image = -1;
};
extern ClickWaitIconRecord ClickWaitIcon;
extern int ClickWaitGraph;
