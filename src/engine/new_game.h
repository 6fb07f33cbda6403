#pragma once
// The new-game reset, the sprite standing positions and the text speed
// (ResetGameVariables, SetupSpritePositions and ApplyTextSpeed of core/engine_calls.h).
#include "core/engine_calls.h"

// The built-in x of standing sprite i of n (n = 1..5) for a screen width; 0 outside the table.
int BuiltInSpriteX(int screen_width, int n, int i);
