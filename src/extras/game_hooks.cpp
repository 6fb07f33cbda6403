// The per-game hook points with this engine's defaults (see game_hooks.h).
#include "extras/game_hooks.h"

#include "core/mode_cells.h"
#include "platform/graph.h"

void TitleHookBoot() {}
void TitleHookDrawScene() {}
void TitleHookReload() {}
void MakeTitleGraphs() {}
void TitleHookSpecial(int) {}
void TitleHookDictionary(int) {}
void TitleHookQuickButton() {}

void CloseTitleOverlay() {}
int HandleTitleOverlayClick(int buttons) { return buttons; }
// Always reports the release as handled.
int HandleTitleOverlayMouseUp(int) { return 1; }
// No hover target: 0 means nothing under the pointer.
int UpdateTitleOverlayHover() { return 0; }
int HandleTitleOverlayWheel(int) {
  [[maybe_unused]] const int32_t notches = MouseWheel;
  return 1;
}
void StepTitleOverlay() {}
// Draws nothing; it only sets normal blending at full opacity, so whatever is drawn next starts
// from that state.
void DrawTitleOverlay() { set_blend_mode(1, 255); }
void RebuildTitleOverlay() {}

void DrawTitleScene() {}
int HandleTitleSceneClick(int buttons) { return buttons; }

void HandleBattleWheel() {}
void StepBattle() {}
