#pragma once
// The quick-button bar beside the text window: the buttons' graphs, their hover states and
// their drawing. What a button does is the screens' part (screens/quick_buttons.h).
#include <cstdint>

// The quick button under the pointer, 1-based; 0 none.
extern int32_t HoveredQuickButton;
// Per button: the hover zoom 0..QuickButtonZoomMax (per cent above the normal size).
extern int32_t QuickButtonZoom[16];
// The graphs of the pictures "A", "B", "C" of each button and of the overlays "SYS_QB_ON",
// "SYS_QB_ON2"; -1 when absent.
extern int QuickButtonGraphs[16][3];
extern int QuickButtonOnGraphs[2];
// The hover and toggle states of the buttons (WindowImages.quick_button_state: -1 absent,
// 0 normal, 1 hovered, 2 on) and HoveredQuickButton from the pointer and the game state.
void UpdateQuickButtonHover();
// The bar, moved down by offset (while the window slides).
void DrawQuickButtons(int offset);
void QuickButtonPageHook();
// The buttons' graphs made anew from their pictures (after the window parts were loaded or the
// graphics device was lost); the panic picture is loaded again while it is shown.
void MakeQuickButtonGraphs();
// The panic picture (SystemScreenId 7), loaded by quick-button action 16.
extern int PanicGraph;
void ResetQuickButtons();
