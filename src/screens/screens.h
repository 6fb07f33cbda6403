#pragma once
// System screens: the operations the engine core calls. Until the screens unit is built they
// exist and do nothing (see screens_stubs.cpp).
#include <string>

#include "screens/confirm_panel.h"
#include "screens/popup_menu.h"
#include "screens/system_defs.h"
#include "screens/window_menu.h"

// Saving and loading: slot 0 is the system file "save00.sav". 0 done, 1 failed.
int SaveGame(int slot);
int LoadGame(int slot);
// Quick save on the quick-save page: 1 refused, 0 saved. Quick load of its first slot.
int QuickSave();
void QuickLoad();
// The yes of a save-screen confirmation (overwrite, delete, load, copy).
void SaveLoadConfirmed();
// Screen operations used by the game step and the scene reset.
void UpdateQuickButtonHover();
void StepBacklogHoldScroll();
void StepConfigClickGuard();
void CloseBacklogScreen();
void LeaveWheelReplay();
void CloseConfigScreen(int cancel);
void CloseSaveLoadScreen();
void EndTextChoices();
void EndMapChoice();
void CloseSeltree();
// Operations the interpreter calls.
void ShowTextChoices();
void StartMapChoice(const std::string& map_name);
void OpenConfigScreen(int mode);
void OpenSaveLoadScreen(int mode, int page);
void SaveSystemFile();
void OpenSeltree(const std::string& text);
void CheckNoSaveFiles();
