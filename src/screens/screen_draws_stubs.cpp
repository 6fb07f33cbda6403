// The system screens are not built yet: they draw nothing.
#include "screens/screen_draws.h"

void DrawQuickButtons() {}
void DrawConfigScreen() {}
int PanicGraph = -1;
void RebuildConfigScreen() {}

void ResetScreenDrawStubs() {
  PanicGraph = -1;
}
