#pragma once
// The frame loop: frame cells, pacing modes chosen from the refresh rate, and the engine's
// entry sequence (single instance, settings, kit set-up, boot, loop, exit).
#include <cstdint>

#include "core/mode_cells.h"

// Milliseconds from start to now of the wrapping millisecond counter.
int ElapsedMs(int32_t start, int32_t now);

// Pacing mode of a refresh rate (already raised to at least 20).
int SyncModeForRate(int rate);
// Asks the kit for the window's refresh rate: S16 keeps it as reported, RefreshRate is at
// least 20, SyncMode follows the table.
void DetectRefreshRate();
// The same for a given reported rate.
void ApplyRefreshRate(int reported);

// What one pass of the loop calls. Tests replace them; the defaults are the engine's own.
struct FrameLoopCalls {
  void (*game_step)();
  int (*process_messages)();
  int (*present)();
  void (*sleep)(int ms);
  int (*save_system_file)();  // SaveGame for slot 0
};
extern FrameLoopCalls FrameCalls;
void ResetFrameLoopCalls();
// Presents through FrameCalls (blocking frames use it as well).
int FramePresent();

// One pass of the loop; false when the window was closed (nothing presented then).
bool RunFrame();
// Runs frames until QuitRequested or the window closes.
void RunFrameLoop();

// Result of the boot sequence.
enum BootStatus { BootOk = 0, BootQuit = 1, BootKitFailed = 2 };

// The whole program: returns the process exit status: 0, or 1 when the folder holds no
// "_CONFIG.VRO" or boot found no script archive or start script (each said on standard error).
int EngineMain();
// The exit steps after the loop: leaving exclusive full screen, the system save file, the
// message of a save that failed, logs, kit end. Each step runs even when an earlier one failed.
void RunExitSequence();
