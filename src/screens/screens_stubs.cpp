// The screens unit is not built yet: every operation exists and does nothing.
#include "screens/screens.h"

int SaveGame(int) { return 1; }
int LoadGame(int) { return 1; }
int QuickSave() { return 1; }
void QuickLoad() {}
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
void SaveSystemFile() {}
void OpenSeltree(const std::string&) {}
void CheckNoSaveFiles() {}
