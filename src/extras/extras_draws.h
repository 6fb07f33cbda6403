#pragma once
// Drawing operations and hooks of the extras, battle, staff roll and per-game screens that the
// composer and the graphics restore call. The viewer and the staff roll draw (viewer.h,
// staff_roll.h); the battle and the per-game screens draw nothing until their units land
// (extras_draws_stubs.cpp), except DrawTitleOverlay, whose default sets the blend.
#include "extras/staff_roll.h"
#include "extras/viewer.h"

void DrawBattle();
void TitleHookDrawScene();
void DrawTitleScene();
void DrawTitleOverlay();
void TitleHookReload();
void MakeTitleGraphs();
void RebuildBattleGraphs();
void RebuildTitleOverlay();
