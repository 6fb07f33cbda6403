// The screens unit is not built yet: every operation exists and does nothing.
#include "screens/screens.h"

void StepBacklogHoldScroll() {}
void OpenBacklogScreen() {}
void StepConfigClickGuard() {}
void CloseBacklogScreen() {}
void LeaveWheelReplay() {}
void CloseConfigScreen(int) {}
void CloseSaveLoadScreen() {}
void CloseSeltree() {}
void OpenConfigScreen(int) {}
void OpenSaveLoadScreen(int, int) {}
void SaveLoadConfirmed() {}
void OpenSeltree(const std::string&) {}
