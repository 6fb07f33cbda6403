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
// The map of the last decided map choice, kept while it is the background (BgSoftImage) so that
// a rebuild of the graphs shows it again; -1 none.
extern int MapBackgroundImage;
// The panic picture (SystemScreenId 7).
extern int PanicGraph;
// Graph rebuilds after a lost device.
void RebuildChoiceGraphs();
void MakeMapChoiceGraphs();
void RebuildConfigScreen();

void ResetScreenDrawStubs();
