#pragma once
// Drawing operations and hooks of the extras, battle, staff roll and per-game screens that the
// composer and the graphics restore call. Until those units are built they draw nothing
// (extras_draws_stubs.cpp), except DrawTitleOverlay, whose default sets the blend.

void DrawBattle();
void DrawViewer();
void DrawStaffRoll();
void TitleHookDrawScene();
void DrawTitleScene();
void DrawTitleOverlay();
void TitleHookReload();
void MakeTitleGraphs();
void RebuildBattleGraphs();
void RebuildViewerGraphs();
void RebuildTitleOverlay();
