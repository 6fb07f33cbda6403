// The screens unit is not built yet: every operation exists and does nothing.
#include "screens/screens.h"

void StepBacklogHoldScroll() {}
void OpenBacklogScreen() {}
void CloseBacklogScreen() {}
void LeaveWheelReplay() {}
void CloseSaveLoadScreen() {}
void CloseSeltree() {}
void OpenSaveLoadScreen(int, int) {}
void SaveLoadConfirmed() {}
void OpenSeltree(const std::string&) {}
