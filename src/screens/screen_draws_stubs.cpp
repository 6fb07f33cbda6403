// The system screens are not built yet: they draw nothing.
#include "screens/screen_draws.h"

void DrawSeltree() {}
void DrawBacklogScreen() {}
void DrawConfigScreen() {}
void DrawSaveLoadScreen() {}
void RebuildSeltreeGraphs() {}
void RebuildBacklogScreen() {}
void RebuildConfigScreen() {}
void RebuildSaveLoadScreen() {}

void ResetScreenDrawStubs() {}
