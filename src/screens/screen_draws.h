#pragma once
// Drawing and rebuild operations of the system screens that the composer and the graphics
// restore call, from their units.
#include <cstdint>

#include "core/mode_cells.h"
#include "graphics/quick_button_bar.h"
#include "screens/confirm_panel.h"
#include "screens/popup_menu.h"

void DrawMapChoice();
void DrawTextChoices();
void DrawConfigScreen();
// The map of the last decided map choice, kept while it is the background (BgSoftImage) so that
// a rebuild of the graphs shows it again; -1 none.
extern int MapBackgroundImage;
// Graph rebuilds after a lost device.
void RebuildChoiceGraphs();
void MakeMapChoiceGraphs();
void RebuildConfigScreen();

