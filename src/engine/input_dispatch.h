#pragma once
// Input polling and event dispatch: once per game step (and per blocking frame) the engine
// reads dropped files, the window menu, the window size, the mouse, the wheel and the keyboard,
// and hands each change to the screen or mode that owns it.
#include <cstdint>

#include "core/mode_cells.h"

// Input cells.

// true when an event consumed the frame.
bool ProcessInput();
bool OnMouseDown(int pressed);
bool OnMouseUp(int released);
void OnMouseMove();
bool OnMouseWheel();
bool OnKeyDown(int code);
bool OnKeyUp(int code);
