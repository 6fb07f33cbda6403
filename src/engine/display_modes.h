#pragma once
// Display modes and letterboxing: window (0), exclusive full screen (1) and pseudo full screen (2,
// a borderless window covering the desktop). The game always draws at its own size; when the
// display's aspect differs, the back buffer is made wider or taller and the game area is centred
// in it (ScreenOffsetX/Y, LetterboxBits; the composer draws the bars).
#include <vector>

#include "core/mode_cells.h"
#include "platform/kit.h"

// Switches to display mode 0 window, 1 exclusive, 2 pseudo full screen (any other number: 1).
// 0 done or already in that mode, 1 failed. The units below the engine reach it through the
// loop hook table (core/loop_hooks.h).
int SetScreenMode(int mode);

// Back to the game size and the window scale of start-up; ScreenMode is left to the caller.
void LeavePseudoFullScreen();
// Back from exclusive full screen to a framed window of the game size.
void LeaveExclusiveFullScreen();
// LetterboxBits from the offsets.
void UpdateLetterboxFlags();

// The geometry of pseudo full screen for a game on a desktop (pure).
struct PseudoFullScreenGeometry {
  int display_width = 0, display_height = 0;
  int offset_x = 0, offset_y = 0;
  double scale = 1.0;
};
PseudoFullScreenGeometry ComputePseudoFullScreen(int game_w, int game_h, int desktop_w, int desktop_h);

// The display resolution for exclusive full screen (pure): fs_x/fs_y the registry's "FS_X"/"FS_Y",
// modes as the display lists them. False when no mode qualifies.
bool ChooseFullScreenResolution(int game_w, int game_h, int fs_x, int fs_y, int desktop_w, int desktop_h,
                                std::vector<DisplayModeInfo> modes, int* width, int* height);
