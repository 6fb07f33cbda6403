/*
 * Defines the engine's shared mode, frame, letterbox and input cells with their program-start
 * values, plus three reset functions. ResetModeCells runs the two group resets and then also
 * clears the letterbox, mouse, modifier and key-state cells.
 */
#include "core/mode_cells.h"

#include <cstring>

int32_t GameMode = 0;
int32_t SystemScreenId = 0;
int32_t WaitState = 0;
int32_t ScreenEffectState = 0;
int32_t ConfirmKind = 0;
int32_t PopupMenuType = 0;
int32_t EffectObjectWait = 0;
int32_t RunOnCount = 0;
int32_t YieldRequest = 0;
int32_t TextClickWait = 0;
int32_t MapOverScene = 0;
int32_t SleepTimer = 0;
int32_t PreviousSystemScreenId = 0;
int32_t BlockingFrameActive = 0;

int32_t FrameStartTime = 0;
int32_t FrameCounter = 0;
int32_t FrameSkipTicks = 0;
int32_t QuitRequested = 0;
int32_t SyncMode = 0;
int32_t RefreshRate = 0;
double WindowScale = 1.0;

int32_t ScreenOffsetX = 0;
int32_t ScreenOffsetY = 0;
int32_t LetterboxBits = 0;
int32_t DisplayWidth = 0;
int32_t DisplayHeight = 0;

int32_t MouseButtons = 0;
int32_t MouseX = 0, MouseY = 0;
int32_t RawMouseX = 0, RawMouseY = 0;
int32_t MouseWheel = 0;
int32_t ShiftHeld = 0, CtrlHeld = 0;
// Two 256-byte key-state tables; KeyBufferIndex selects between them.
uint8_t KeyStateBuffers[2][256];
int32_t KeyBufferIndex = 0;
int32_t StandardSizeItemShown = 0;

void ResetModeWords() {
  GameMode = SystemScreenId = WaitState = ScreenEffectState = ConfirmKind = PopupMenuType = 0;
  EffectObjectWait = RunOnCount = YieldRequest = TextClickWait = SleepTimer = 0;
  PreviousSystemScreenId = BlockingFrameActive = 0;
}

void ResetFrameCells() {
  FrameStartTime = FrameCounter = FrameSkipTicks = QuitRequested = SyncMode = RefreshRate = 0;
  // WindowScale returns to 1.0 rather than 0, matching its definition above.
  WindowScale = 1.0;
}

void ResetModeCells() {
  ResetModeWords();
  ResetFrameCells();
  ScreenOffsetX = ScreenOffsetY = LetterboxBits = DisplayWidth = DisplayHeight = 0;
  MouseButtons = MouseX = MouseY = RawMouseX = RawMouseY = MouseWheel = 0;
  ShiftHeld = CtrlHeld = 0;
  // A single memset clears both key tables, because sizeof covers the whole 2 x 256 array.
  std::memset(KeyStateBuffers, 0, sizeof KeyStateBuffers);
  KeyBufferIndex = 0;
  StandardSizeItemShown = 0;
}
