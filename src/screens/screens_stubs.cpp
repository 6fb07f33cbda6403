// The screens unit is not built yet: every operation exists and does nothing.
#include "screens/screens.h"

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
void OpenSeltree(const std::string&) {}
void UpdateMenuItemStates(int) {}
