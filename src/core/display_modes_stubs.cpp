// Display-mode switching is not built yet: the engine stays windowed.
#include "core/display_modes.h"

#include "core/engine_config.h"

int32_t ScreenOffsetX = 0;
int32_t ScreenOffsetY = 0;

void SetScreenMode(int mode) { ScreenMode = mode == 0 ? 0 : ScreenMode; }
