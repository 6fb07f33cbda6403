#pragma once
// Drawing operations and hooks of the extras, battle, staff roll and per-game screens that the
// composer and the graphics restore call. Until those units are built they draw nothing
// (extras_draws_stubs.cpp). The battle and the per-game hooks are their own units.

#include "extras/battle.h"
#include "extras/game_hooks.h"

void DrawViewer();
void DrawStaffRoll();
void RebuildViewerGraphs();
