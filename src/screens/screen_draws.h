#pragma once
// Drawing and rebuild operations of the system screens that the composer and the graphics
// restore call. Until the screens are built they exist and do nothing (screen_draws_stubs.cpp).
#include <cstdint>

#include "screens/confirm_panel.h"
#include "screens/popup_menu.h"

void DrawQuickButtons();
void DrawMapChoice();
void DrawTextChoices();
void DrawConfigScreen();
// 1 when the map choice is drawn over the scene (the scene and text window stay visible).
extern int32_t MapOverScene;
// The panic picture (SystemScreenId 7).
extern int PanicGraph;
// Graph rebuilds after a lost device.
void RebuildChoiceGraphs();
void RebuildMapChoiceGraphs();
void RebuildConfigScreen();
