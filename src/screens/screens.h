#pragma once
// System screens: the operations the engine core calls. Until the screens unit is built they
// exist and do nothing (see screens_stubs.cpp); saving and loading are built (save_load.h).
#include <string>

#include "screens/save_load.h"

// Window menu bar with its items (1 = the normal set).
void BuildWindowMenu(int kind);
// Reads "_sys_mes" and "_system".
void LoadSystemDefinitions();
// The blocking message screen: shows the text and waits for a key.
void ShowMessageAndWait(const std::string& text);
// Screen operations used by the game step and the scene reset.
void UpdateQuickButtonHover();
void StepBacklogHoldScroll();
void StepConfigClickGuard();
void ClosePopupMenu();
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
void OpenConfirmPanel(const std::string& text, int kind);
// Panel texts of the "_sys_mes" file by key ("EXIT", "CHANGE_NAME").
std::string GetPanelMessage(const std::string& key);
void OpenConfigScreen(int mode);
void OpenSaveLoadScreen(int mode, int page);
void OpenSeltree(const std::string& text);
void UpdateMenuItemStates(int restriction);

void ResetSystemDefinitionStubs();
