#pragma once
// The quick-button bar: up to sixteen small buttons on or near the text window (skip, hide the
// window, backlog, auto, quick save and load, save, load, configuration, replay the voice, end
// the game, two title hooks, the panic picture). A button exists when its picture "SYS_QB%02dA"
// exists (the pictures are loaded with the window parts). The same actions serve the keyboard
// shortcuts and the right-click menu.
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
// A click in the game: 1 when a quick button took it (its action has run), else 0.
int HandleQuickButtonClick(int flags);
// Runs quick-button action n (1 skip, 2 hide the window, 3 backlog, 4 auto, 5 quick save,
// 6 quick load, 7 save screen, 8 load screen, 9 configuration, 10 replay the voice, 11/14/15 end
// the game or the replay, 12/13 title hooks, 16 panic picture). Refused actions do nothing.
void RunQuickButtonAction(int action);
void HandleQuickButtonMouseUp();
void QuickButtonPageHook();
// The buttons' graphs made anew from their pictures (after the window parts were loaded or the
// graphics device was lost); the panic picture is loaded again while it is shown.
void MakeQuickButtonGraphs();
// The clicks of the hidden window (SystemScreenId 1: shows the window again) and of the panic
// picture (SystemScreenId 7: closes it and gives the volumes back). Both take every press.
int ClickHiddenWindow(int buttons);
int ClickPanicPicture(int buttons);
// The auto-mode wait for auto speed g (G69): (255 - e) / 16 + 1, e the auto-speed table entry of
// g (clamped into the table) when the table exists, else g.
int QuickAutoWait(int g);

void ResetQuickButtons();
