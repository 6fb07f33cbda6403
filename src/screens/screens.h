#pragma once
// System screens: the operations the engine core and the interpreter call, from their units.
#include <string>

#include "graphics/window_menu.h"
#include "screens/backlog.h"
#include "screens/config_screen.h"
#include "screens/confirm_panel.h"
#include "screens/map_definition.h"
#include "screens/popup_menu.h"
#include "screens/quick_buttons.h"
#include "screens/save_load.h"
#include "screens/save_load_screen.h"
#include "screens/seltree.h"
#include "screens/system_defs.h"

// Screen operations used by the game step and the scene reset.
void StepConfigClickGuard();
void CloseConfigScreen(int cancel);
void EndTextChoices();
void EndMapChoice();
// Operations the interpreter calls.
void ShowTextChoices();
void StartMapChoice(const std::string& map_name);
// The rest of StartMapChoice once the map's definition is read: its pictures and areas, and the
// map choice open (GameMode 3) unless it could never end.
void ShowMapChoice(const MapDefinition& def);
void OpenConfigScreen(int mode);
