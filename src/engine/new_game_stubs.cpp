// The new-game reset is not built yet.
#include "engine/new_game.h"

void ResetGameVariables() {}
void SetupSpritePositions() {}
