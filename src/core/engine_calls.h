#pragma once
// What a subsystem's command asks of the engine loop above it: a script's GAMECLR resets the
// game, a display-mode command switches the mode, a restart empties the scene. The engine
// (src/engine) defines them; the subsystems call them without including the loop.

// One frame of a blocking animation inside a command (input, sound, compose, present); returns
// the frames it ran late (FrameSkipTicks), which the animation skips.
int RunBlockingFrame();
// Switches to display mode 0 window, 1 exclusive, 2 pseudo full screen (any other number: 1).
// 0 done or already in that mode, 1 failed (engine/display_modes.h).
int SetScreenMode(int mode);
