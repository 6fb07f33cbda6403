// Display-mode switching is not built yet: the engine stays windowed.
#include "engine/display_modes.h"

#include "core/engine_config.h"


void SetScreenMode(int mode) { ScreenMode = mode == 0 ? 0 : ScreenMode; }
