#pragma once
// Drawing and rebuild operations of the system screens that the composer and the graphics
// restore call, from their units.
#include <cstdint>

#include "screens/confirm_panel.h"
#include "screens/popup_menu.h"

// The quick-button bar, moved down by offset (while the window slides); quick_buttons.cpp.
void DrawQuickButtons(int offset);
void DrawMapChoice();
void DrawTextChoices();
void DrawConfigScreen();
// 1 when the map choice is drawn over the scene (the scene and text window stay visible).
extern int32_t MapOverScene;
// The map of the last decided map choice, kept while it is the background (BgSoftImage) so that
// a rebuild of the graphs shows it again; -1 none.
extern int MapBackgroundImage;
// The panic picture (SystemScreenId 7), loaded by quick-button action 16.
extern int PanicGraph;
// Graph rebuilds after a lost device.
void RebuildChoiceGraphs();
void MakeMapChoiceGraphs();
void RebuildConfigScreen();

