#pragma once
// The engine's shared mode cells: the mode words, the frame cells, the letterbox origin and the
// input cells. Every unit reads them; the engine loop (src/engine) writes most of them. They live
// low in the tree so that a subsystem can read the game's state without including the loop.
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
// 1 when the map choice is drawn over the scene (the scene and text window stay visible).
extern int32_t MapOverScene;
extern int32_t SleepTimer;
extern int32_t PreviousSystemScreenId;
// Nonzero while RunBlockingFrame runs input inside a script command: input handlers that would
// replace the running script defer that to the next main-loop frame.
extern int32_t BlockingFrameActive;

// Frame cells.
extern int32_t FrameStartTime;
extern int32_t FrameCounter;
extern int32_t FrameSkipTicks;
extern int32_t QuitRequested;
extern int32_t SyncMode;
extern int32_t RefreshRate;
extern double WindowScale;

// Letterbox origin of the game area inside the back buffer, the bars the composer draws (bit 0
// left and right, bit 1 top and bottom) and the back-buffer size the display mode asked for.
extern int32_t ScreenOffsetX;
extern int32_t ScreenOffsetY;
extern int32_t LetterboxBits;
extern int32_t DisplayWidth;
extern int32_t DisplayHeight;

// Input cells, filled by each poll.
extern int32_t MouseButtons;  // 1 left, 2 right, 4 middle
extern int32_t MouseX, MouseY;
extern int32_t RawMouseX, RawMouseY;
extern int32_t MouseWheel;    // notches of this poll, positive away from the player
extern int32_t ShiftHeld, CtrlHeld;
extern uint8_t KeyStateBuffers[2][256];
extern int32_t KeyBufferIndex;  // the buffer filled by the last poll
extern int32_t StandardSizeItemShown;

// Each resets its group to the state at program start.
void ResetModeWords();
void ResetFrameCells();
// Every cell above.
void ResetModeCells();
