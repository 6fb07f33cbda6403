#pragma once
// The engine loop's hook points for the units below it: a blocking command (a sprite slide, an
// effect object's blocking animation) runs whole frames of the loop from inside the command, and
// a menu, a panel or a script command switches the display mode, which the loop owns. The
// engine fills the table before its first frame (InstallLoopHooks, engine/game_step.h).

struct LoopHookTable {
  // One frame of a blocking animation inside a command (input, sound, compose, present);
  // returns the frames it ran late (FrameSkipTicks), which the animation skips.
  int (*run_blocking_frame)();
  // Switches to display mode 0 window, 1 exclusive, 2 pseudo full screen (any other number: 1).
  // 0 done or already in that mode, 1 failed (engine/display_modes.h).
  int (*set_screen_mode)(int mode);
};
extern LoopHookTable LoopHooks;
