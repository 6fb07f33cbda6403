// The new-game reset is not built yet.
#include "core/new_game.h"

void ResetGameVariables() {}
void SetupSpritePositions() {}
