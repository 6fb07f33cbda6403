#include "core/unit_pending.h"

#define WEAK __attribute__((weak))

WEAK void ComposeFrame() {}
WEAK void OnGraphicsRestore() {}
WEAK void RestoreAllGraphics(int) {}
WEAK void ReleaseBackground() {}
WEAK void ReleaseZoomAndOverlay() {}
WEAK void RunDueSyncCommands() {}

// Texture filtering of scaled draws belongs to the compositor.
WEAK int set_texture_filter(int) { return 0; }
