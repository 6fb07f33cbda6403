#pragma once
// Operations of the system screens that the interpreter calls. Until the screens are built they
// exist and do nothing; each owner replaces its part.
#include <cstdint>
#include <string>

void ShowTextChoices();
void StartMapChoice(const std::string& map_name);
void OpenConfirmPanel(const std::string& text, int kind);
// Panel texts of the "_sys_mes" file by key ("EXIT", "CHANGE_NAME").
std::string GetPanelMessage(const std::string& key);
void OpenConfigScreen(int mode);
void OpenSaveLoadScreen(int mode, int page);
int LoadGame(int slot);
int SaveGame(int slot);
void SaveSystemFile();
void OpenSeltree(const std::string& text);
void UpdateMenuItemStates(int restriction);
void ClosePopupMenu();
extern int32_t PopupMenuType;
void CheckNoSaveFiles();
