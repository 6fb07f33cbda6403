// The screens unit is not built yet: every operation exists and does nothing.
#include "screens/screens.h"

int SaveGame(int) { return 1; }
int LoadGame(int) { return 1; }
void BuildWindowMenu(int) {}
void LoadSystemDefinitions() {}
void ShowMessageAndWait(const std::string&) {}
void UpdateQuickButtonHover() {}
void StepBacklogHoldScroll() {}
void StepConfigClickGuard() {}
void ClosePopupMenu() {}
void CloseBacklogScreen() {}
void LeaveWheelReplay() {}
void CloseConfigScreen(int) {}
void CloseSaveLoadScreen() {}
void EndTextChoices() {}
void EndMapChoice() {}
void CloseSeltree() {}
