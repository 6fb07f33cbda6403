#pragma once
// New-game reset of the game variables, sprite standing positions and text speed.
void ResetGameVariables();
