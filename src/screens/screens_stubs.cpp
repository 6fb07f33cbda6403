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
void CloseSeltree() {}
void OpenConfirmPanel(const std::string&, int) {}
std::string GetPanelMessage(const std::string&) { return std::string(); }
void OpenConfigScreen(int) {}
void OpenSaveLoadScreen(int, int) {}
void SaveSystemFile() {}
void OpenSeltree(const std::string&) {}
void UpdateMenuItemStates(int) {}
void CheckNoSaveFiles() {}
