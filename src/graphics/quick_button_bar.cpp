// The quick-button bar: its graphs, hover states and drawing, beside the text window.
#include "graphics/quick_button_bar.h"

#include <algorithm>

#include "core/engine_config.h"
#include "core/kit_archive_layer.h"
#include "core/mode_cells.h"
#include "graphics/message_layout.h"
#include "graphics/text_window.h"
#include "platform/graph.h"
#include "script/script_cells.h"
#include "script/script_vars.h"
#include "sound/sound.h"

int32_t HoveredQuickButton = 0;
int32_t QuickButtonZoom[16] = {};
int QuickButtonGraphs[16][3] = {{-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1},
                                {-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1},
                                {-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1},
                                {-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}};
int QuickButtonOnGraphs[2] = {-1, -1};
int PanicGraph = -1;

namespace {

constexpr int kSkipPolicy = 65;  // G65: 0 read lines only, 1 request until read, 2 everything

int32_t& S(int n) { return SysVar[n]; }
int32_t& state(int i) { return WindowImages.quick_button_state[i]; }
bool present(int i) { return state(i) >= 0; }
bool skipping() { return SkipActive != 0 || SkipRequest != 0; }

// The game modes in which the bar reacts: the text (1), text choices (2) and a map choice drawn
// over the scene (3).
bool bar_mode() {
  if (GameMode <= 0 || GameMode > 3) return false;
  return GameMode != 3 || MapOverScene != 0;
}

int window_x() { return EngineConfig.QuickButtonsAbsolute ? 0 : S(S_TextWindowGeometry); }
int window_y() { return EngineConfig.QuickButtonsAbsolute ? 0 : S(S_TextWindowGeometry + 1); }

void remake(int& graph, int image) {
  delete_graph(graph);
  graph = image >= 0 ? make_graph_from_soft_image(image) : -1;
}

}  // namespace

void UpdateQuickButtonHover() {
  if (SystemScreenId >= 3 || S(S_TextWindowShown) == 0) return;
  for (int i = 0; i < QuickButtonCount; ++i)
    if (state(i) > 0) state(i) = 0;
  if (skipping() && present(0)) state(0) = 2;
  if (AutoWait != 0 && present(3)) state(3) = 2;
  int hit = 0;
  if (bar_mode() && ScreenEffectState == 0) {
    const int mx = MouseX - window_x(), my = MouseY - window_y();
    for (int i = 0; i < QuickButtonCount && hit == 0; ++i) {
      if (!present(i)) continue;
      const int n = i + 1;
      if (S(S_PlayState) == 2 && n >= 5 && n <= 8) continue;
      // Button 11 is not drawn while a game runs: it has no hot spot then either.
      if (S(S_PlayState) == 1 && n == 11) continue;
      const int x = EngineConfig.QuickButtonPositions[i][0], y = EngineConfig.QuickButtonPositions[i][1];
      const int w = WindowImages.quick_button_size[i][0], h = WindowImages.quick_button_size[i][1];
      if (x <= mx && mx < x + w && y <= my && my < y + h) hit = n;
    }
    const int s0 = S(S_SaveLockLevel), s1 = S(S_PlayState);
    if (hit == 1 && VarG[kSkipPolicy] == 0 && S(S_LineAlreadyRead) == 0) hit = 0;
    // The save buttons go with saving (S0 0) and the load buttons with loading (S0 0 or 1), as
    // their actions, the right-click menu and the menu bar have them.
    if ((hit == 5 || hit == 7) && (s0 != 0 || s1 != 1)) hit = 0;
    if ((hit == 6 || hit == 8) && (s0 > 1 || s1 != 1)) hit = 0;
    if (S(S_ForcedAutoWait) != 0) hit = 0;
  }
  if (hit != 0) {
    state(hit - 1) = 1;
    if (hit != HoveredQuickButton) PlaySystemSE(4);
  }
  HoveredQuickButton = hit;
}

void QuickButtonPageHook() {}

void DrawQuickButtons(int offset) {
  const int ox = ScreenOffsetX + window_x();
  const int oy = ScreenOffsetY + window_y() + offset;
  if (present(0)) state(0) = skipping() ? 2 : (state(0) == 1 ? 1 : 0);
  if (present(3)) state(3) = AutoWait != 0 ? 2 : (state(3) == 1 ? 1 : 0);
  const int max_zoom = EngineConfig.QuickButtonZoomMax;
  const int mark_x = EngineConfig.QuickButtonMarkOffset[0], mark_y = EngineConfig.QuickButtonMarkOffset[1];
  for (int i = 0; i < QuickButtonCount; ++i) {
    if (!present(i)) continue;
    const int n = i + 1;
    int alpha = 255;
    if (S(S_PlayState) == 2 && n >= 5 && n <= 8) {
      if (EngineConfig.ReplayQuickButtonStyle == 1) continue;
      if (EngineConfig.ReplayQuickButtonStyle == 2) alpha = 128;
    }
    if (S(S_PlayState) == 1 && n == 11) continue;
    set_blend_mode(1, alpha);
    int& zoom = QuickButtonZoom[i];
    if (max_zoom != 0) zoom = n == HoveredQuickButton ? std::min(zoom + 10, max_zoom) : std::max(zoom - 5, 0);
    const int st = std::clamp(state(i), 0, 2);
    // Type 1 has no "B" picture: "C" when on, else "A" (zoomed too); a missing picture of a
    // state falls back to "A".
    int g = QuickButtonType == 1 ? QuickButtonGraphs[i][st == 2 ? 2 : 0] : QuickButtonGraphs[i][st];
    if (g == -1) g = QuickButtonGraphs[i][0];
    const int x = ox + EngineConfig.QuickButtonPositions[i][0], y = oy + EngineConfig.QuickButtonPositions[i][1];
    const int w = WindowImages.quick_button_size[i][0], h = WindowImages.quick_button_size[i][1];
    if (zoom > 0) {
      const int cx = x + w / 2, cy = y + h / 2;
      const int hw = w * (100 + zoom) / 200, hh = h * (100 + zoom) / 200;
      draw_graph_stretched(cx - hw, cy - hh, cx + hw, cy + hh, g, 1);
    } else if (QuickButtonType == 0 && n == HoveredQuickButton) {
      draw_graph(x + mark_x, y + mark_y, g, 1);
    } else {
      draw_graph(x, y, g, 1);
    }
  }
  set_blend_mode(1, 255);
  const int hv = HoveredQuickButton;
  if (QuickButtonType == 1 && hv >= 1 && hv <= QuickButtonCount && present(hv - 1)) {
    const int g = QuickButtonOnGraphs[hv == 2 ? 1 : 0];
    draw_graph(ox + EngineConfig.QuickButtonPositions[hv - 1][0] + mark_x,
               oy + EngineConfig.QuickButtonPositions[hv - 1][1] + mark_y, g, 1);
  }
}

void MakeQuickButtonGraphs() {
  for (int i = 0; i < QuickButtonCount; ++i)
    for (int k = 0; k < 3; ++k) remake(QuickButtonGraphs[i][k], WindowImages.quick_button[i][k]);
  remake(QuickButtonOnGraphs[0], WindowImages.quick_button_overlay[0]);
  remake(QuickButtonOnGraphs[1], WindowImages.quick_button_overlay[1]);
  // The panic picture exists only as a graph: it comes from its file again.
  if (SystemScreenId == 7) {
    InitArchiveLayer();
    PanicGraph = load_graph("PANIC.BMP");
  }
}

void ResetQuickButtons() {
  HoveredQuickButton = 0;
  for (auto& z : QuickButtonZoom) z = 0;
  for (auto& g : QuickButtonGraphs) g[0] = g[1] = g[2] = -1;
  QuickButtonOnGraphs[0] = QuickButtonOnGraphs[1] = -1;
  PanicGraph = -1;
}
