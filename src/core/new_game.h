#pragma once
// New-game reset of the game variables, sprite standing positions and text speed.
void ResetGameVariables();
// Standing positions of the sprites from the settings file.
void SetupSpritePositions();
