#pragma once
// The new-game reset, the sprite standing positions and the text speed.

// The new-game reset of the game's variables and state.
void ResetGameVariables();
// Puts the sprite standing positions of the settings file in place.
void SetupSpritePositions();
// Turns the player's text-speed setting (G58, G61) into the message speed.
void ApplyTextSpeed();
// The built-in x of standing sprite i of n (n = 1..5) for a screen width; 0 outside the table.
int BuiltInSpriteX(int screen_width, int n, int i);
