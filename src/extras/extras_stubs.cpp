// The extras unit is not built yet: every operation exists and does nothing.
#include "extras/extras.h"

void BuildViewerIndex() {}
void TitleHookBoot() {}
void StepTitleOverlay() {}
void CloseTitleOverlay() {}
void StepBattle() {}
void EndBattle() {}
void StepViewerScroll() {}
void CloseViewer() {}
int StaffRollWantsLine() { return 0; }
void StepStaffRoll() {}
void AbortStaffRoll() {}
