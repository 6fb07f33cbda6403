#pragma once
// Input polling and event dispatch: once per game step (and per blocking frame) the engine
// reads dropped files, the window menu, the window size, the mouse, the wheel and the keyboard,
// and hands each change to the screen or mode that owns it.
#include <cstdint>

// Input cells.
extern int32_t MouseButtons;  // 1 left, 2 right, 4 middle
extern int32_t MouseX, MouseY;
extern int32_t RawMouseX, RawMouseY;
extern int32_t MouseWheel;    // notches of this poll, positive away from the player
extern int32_t ShiftHeld, CtrlHeld;
extern uint8_t KeyStateBuffers[2][256];
extern int32_t KeyBufferIndex;  // the buffer filled by the last poll
extern int32_t StandardSizeItemShown;

// true when an event consumed the frame.
bool ProcessInput();
bool OnMouseDown(int pressed);
bool OnMouseUp(int released);
void OnMouseMove();
bool OnMouseWheel();
bool OnKeyDown(int code);
bool OnKeyUp(int code);
