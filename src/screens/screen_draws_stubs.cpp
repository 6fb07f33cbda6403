// The system screens are not built yet: they draw nothing.
#include "screens/screen_draws.h"

void DrawQuickButtons() {}
void DrawSeltree() {}
void DrawBacklogScreen() {}
void DrawConfigScreen() {}
void DrawSaveLoadScreen() {}
void DrawConfirmPanel() {}
void DrawPopupMenu() {}
int PanicGraph = -1;
void RebuildConfirmPanelGraphs() {}
void RebuildSeltreeGraphs() {}
void RebuildBacklogScreen() {}
void RebuildConfigScreen() {}
void RebuildSaveLoadScreen() {}

void ResetScreenDrawStubs() {
  MapOverScene = 0;
  PanicGraph = -1;
}
