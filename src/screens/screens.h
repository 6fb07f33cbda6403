#pragma once
// System screens: the operations the engine core calls. Until the screens unit is built they
// exist and do nothing (see screens_stubs.cpp); saving and loading are built (save_load.h).
#include <string>

#include "screens/config_screen.h"
#include "screens/confirm_panel.h"
#include "screens/popup_menu.h"
#include "screens/quick_buttons.h"
#include "screens/save_load.h"
#include "screens/system_defs.h"
#include "screens/window_menu.h"

// Screen operations used by the game step and the scene reset.
void StepBacklogHoldScroll();
void OpenBacklogScreen();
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
// The yes of a save-screen confirmation (overwrite, delete, load, copy).
void SaveLoadConfirmed();
void OpenSeltree(const std::string& text);
