#pragma once
// The game step: one frame of logic and composition, the engine's mode words, the one-frame
// function of blocking animations and the table of screen operations.
#include <cstdint>

#include "core/mode_cells.h"

// The operations a screen or game mode offers; a null entry is not taken.
struct ScreenOperations {
  void (*step)();
  int (*click)(int buttons);
  int (*release)(int buttons);
  int (*hover)();
  int (*wheel)(int notches);
  void (*draw)();
  void (*rebuild)();
};
// By SystemScreenId 0..7 and by GameMode 0..10.
extern ScreenOperations SystemScreenOperations[8];
extern ScreenOperations GameModeOperations[11];

// The interpreter's one-instruction call (RunScriptInstruction); tests replace it.
extern int (*RunInstructionCall)(int context);
// The two tables and RunInstructionCall back to their start entries.
void ResetGameStepTables();

// One frame of logic: sound, input, timers and waits, the screen or game mode step, composition.
void GameStep();
// The step of game mode 1: skip, wait states, the interpreter loop, the sync queue, effects.
void StepScriptPlay();
// Runs context-0 instructions until one asks for a frame, the 12-ms budget is used or the frame's
// bound on script work is reached.
void RunInterpreterLoop();
// One frame of a blocking animation inside a command (input, sound, compose, present); returns
// the frames it ran late (FrameSkipTicks), which the animation skips.
int RunBlockingFrame();
// Fills the loop hook table of the units below the engine (core/loop_hooks.h): RunBlockingFrame
// and SetScreenMode.
void InstallLoopHooks();
