#include "screens/screens_stubs.h"

void ShowTextChoices() {}
void StartMapChoice(const std::string&) {}
void OpenConfirmPanel(const std::string&, int) {}
std::string GetPanelMessage(const std::string&) { return std::string(); }
void OpenConfigScreen(int) {}
void OpenSaveLoadScreen(int, int) {}
int LoadGame(int) { return 1; }
int SaveGame(int) { return 1; }
void SaveSystemFile() {}
void OpenSeltree(const std::string&) {}
void UpdateMenuItemStates(int) {}
void ClosePopupMenu() {}
int32_t PopupMenuType;
void CheckNoSaveFiles() {}
