#pragma once
// Display modes and letterboxing: window, exclusive and pseudo full screen.
#include <cstdint>

// Letterbox origin of the game area inside the back buffer.
extern int32_t ScreenOffsetX;
extern int32_t ScreenOffsetY;
// Switches to display mode 0 window, 1 exclusive, 2 pseudo full screen.
void SetScreenMode(int mode);
