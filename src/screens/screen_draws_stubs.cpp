// The system screens are not built yet: they draw nothing.
#include "screens/screen_draws.h"

void DrawQuickButtons() {}
void DrawMapChoice() {}
void DrawTextChoices() {}
void DrawSeltree() {}
void DrawBacklogScreen() {}
void DrawConfigScreen() {}
void DrawSaveLoadScreen() {}
void DrawConfirmPanel() {}
void DrawPopupMenu() {}
int32_t MapOverScene = 0;
int PanicGraph = -1;
void RebuildConfirmPanelGraphs() {}
void RebuildChoiceGraphs() {}
void RebuildMapChoiceGraphs() {}
void RebuildSeltreeGraphs() {}
void RebuildBacklogScreen() {}
void RebuildConfigScreen() {}
void RebuildSaveLoadScreen() {}

void ResetScreenDrawStubs() {
  MapOverScene = 0;
  PanicGraph = -1;
}
