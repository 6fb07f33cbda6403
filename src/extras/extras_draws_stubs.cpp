// The extras viewer and the staff roll are not built yet.
#include "extras/extras_draws.h"

void DrawViewer() {}
void DrawStaffRoll() {}
void RebuildViewerGraphs() {}
