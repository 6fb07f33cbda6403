// The system screens are not built yet: they draw nothing.
#include "screens/screen_draws.h"

void DrawQuickButtons() {}
void DrawMapChoice() {}
void DrawTextChoices() {}
void DrawConfigScreen() {}
int32_t MapOverScene = 0;
int PanicGraph = -1;
void RebuildChoiceGraphs() {}
void RebuildMapChoiceGraphs() {}
void RebuildConfigScreen() {}
