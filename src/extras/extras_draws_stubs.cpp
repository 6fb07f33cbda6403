// The battle and per-game screens are not built yet.
#include "extras/extras_draws.h"

#include "platform/graph.h"

void DrawBattle() {}
void TitleHookDrawScene() {}
void DrawTitleScene() {}
// The per-game screen's default draws nothing and leaves alpha blending at 255.
void DrawTitleOverlay() { set_blend_mode(1, 255); }
void TitleHookReload() {}
void MakeTitleGraphs() {}
void RebuildBattleGraphs() {}
void RebuildTitleOverlay() {}
