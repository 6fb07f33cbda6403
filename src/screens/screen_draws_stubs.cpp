// The system screens are not built yet: they draw nothing.
#include "screens/screen_draws.h"

void DrawQuickButtons() {}
void DrawSeltree() {}
void DrawBacklogScreen() {}
void DrawConfigScreen() {}
void DrawSaveLoadScreen() {}
int PanicGraph = -1;
void RebuildSeltreeGraphs() {}
void RebuildBacklogScreen() {}
void RebuildConfigScreen() {}
void RebuildSaveLoadScreen() {}

void ResetScreenDrawStubs() {
  PanicGraph = -1;
}
