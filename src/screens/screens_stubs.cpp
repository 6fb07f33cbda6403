// The screens unit is not built yet: every operation exists and does nothing.
#include "screens/screens.h"

void SaveLoadConfirmed() {}
void UpdateQuickButtonHover() {}
void StepBacklogHoldScroll() {}
void StepConfigClickGuard() {}
void CloseBacklogScreen() {}
void LeaveWheelReplay() {}
void CloseConfigScreen(int) {}
void CloseSaveLoadScreen() {}
void EndTextChoices() {}
void EndMapChoice() {}
void CloseSeltree() {}
void ShowTextChoices() {}
void StartMapChoice(const std::string&) {}
void OpenConfigScreen(int) {}
void OpenSaveLoadScreen(int, int) {}
void OpenSeltree(const std::string&) {}
