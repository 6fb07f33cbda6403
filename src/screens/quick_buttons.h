#pragma once
// The quick-button bar: up to sixteen small buttons on or near the text window (skip, hide the
// window, backlog, auto, quick save and load, save, load, configuration, replay the voice, end
// the game, two title hooks, the panic picture). A button exists when its picture "SYS_QB%02dA"
// exists (the pictures are loaded with the window parts). The same actions serve the keyboard
// shortcuts and the right-click menu.
#include <cstdint>

#include "graphics/quick_button_bar.h"


// A click in the game: 1 when a quick button took it (its action has run), else 0.
int HandleQuickButtonClick(int flags);
// Runs quick-button action n (1 skip, 2 hide the window, 3 backlog, 4 auto, 5 quick save,
// 6 quick load, 7 save screen, 8 load screen, 9 configuration, 10 replay the voice, 11/14/15 end
// the game or the replay, 12/13 title hooks, 16 panic picture). Refused actions do nothing.
void RunQuickButtonAction(int action);
void HandleQuickButtonMouseUp();
// The clicks of the hidden window (SystemScreenId 1: shows the window again) and of the panic
// picture (SystemScreenId 7: closes it and gives the volumes back). Both take every press.
int ClickHiddenWindow(int buttons);
int ClickPanicPicture(int buttons);
// The auto-mode wait for auto speed g (G69): (255 - e) / 16 + 1, e the auto-speed table entry of
// g (clamped into the table) when the table exists, else g.
int QuickAutoWait(int g);

