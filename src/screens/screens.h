#pragma once
// System screens: the operations the engine core calls. Until the screens unit is built they
// exist and do nothing (see screens_stubs.cpp); saving and loading are built (save_load.h).
#include <string>

#include "screens/backlog.h"
#include "screens/confirm_panel.h"
#include "screens/popup_menu.h"
#include "screens/save_load.h"
#include "screens/save_load_screen.h"
#include "screens/seltree.h"
#include "screens/system_defs.h"
#include "screens/window_menu.h"

// Screen operations used by the game step and the scene reset.
void UpdateQuickButtonHover();
void StepConfigClickGuard();
void CloseConfigScreen(int cancel);
void EndTextChoices();
void EndMapChoice();
// Operations the interpreter calls.
void ShowTextChoices();
void StartMapChoice(const std::string& map_name);
void OpenConfigScreen(int mode);
