#pragma once
// Temporary stand-ins for operations of the picture and script units that boot, the game step and
// the scene reset call, used until those units land their own. They are weak definitions: the
// owner's version replaces them at link time.
#include <string>

// Composer: draws the whole frame into the back buffer.
void ComposeFrame();
// Graphics restore callback and rebuild of every graph (mode 0 at boot, 1 after a switch).
void OnGraphicsRestore();
void RestoreAllGraphics(int mode);
// Background, zoom and overlay of the scene.
void ReleaseBackground();
void ReleaseZoomAndOverlay();
// Script-side queue of voice-synchronised commands.
void RunDueSyncCommands();
