#pragma once
// The game step: one frame of logic and composition, the engine's mode words, the one-frame
// function of blocking animations, the scene reset and the table of screen operations.
#include <cstdint>

// Mode words (all 0 at start).
extern int32_t GameMode;
extern int32_t SystemScreenId;
extern int32_t WaitState;
extern int32_t ScreenEffectState;
extern int32_t ConfirmKind;
extern int32_t PopupMenuType;
extern int32_t EffectObjectWait;
extern int32_t RunOnCount;
extern int32_t YieldRequest;
extern int32_t TextClickWait;
extern int32_t SleepTimer;
extern int32_t PreviousSystemScreenId;
// Nonzero while RunBlockingFrame runs input inside a script command: input handlers that would
// replace the running script defer that to the next main-loop frame.
extern int32_t BlockingFrameActive;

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

// One frame of logic: sound, input, timers and waits, the screen or game mode step, composition.
void GameStep();
// The step of game mode 1: skip, wait states, the interpreter loop, the sync queue, effects.
void StepScriptPlay();
// Runs context-0 instructions until one asks for a frame or the 12-ms budget is used.
void RunInterpreterLoop();
// One frame of a blocking animation (input, sound, compose, present); returns FrameSkipTicks.
int RunBlockingFrame();
// Closes every screen and mode and empties the scene.
void ResetScene();
// Empties the picture cache and stops the loop voices (the argument is not used).
void ReleaseSceneResources(int mode = 0);
// Resets the mode words (the state at program start).
void ResetModeWords();
