// The system screens are not built yet: they draw nothing.
#include "screens/screen_draws.h"

void DrawSeltree() {}
void DrawBacklogScreen() {}
void DrawSaveLoadScreen() {}
void RebuildSeltreeGraphs() {}
void RebuildBacklogScreen() {}
void RebuildSaveLoadScreen() {}

void ResetScreenDrawStubs() {}
