#pragma once
// The right-click menu (PopupMenuType 1) and the top bar of the full-screen modes
// (PopupMenuType 2), both drawn by the engine over the game, and what a right click does.
#include <cstdint>
#include <string>

struct MenuStateRecord {
  int image = -1, graph = -1;
  int32_t hovered = 0;  // row or item, 1-based; 0 none
  // The enabled row or item under the pointer when the hover last looked (-1 not yet): the hover
  // follows the pointer when it reaches another entry, and otherwise keeps what the keys chose.
  int32_t pointer_entry = -1;
  // 1 while the top bar, put away by a key, stays away until the pointer leaves the top rows.
  int32_t bar_put_away = 0;
  int32_t enables[7] = {1, 1, 1, 1, 1, 1, 1};
  int32_t x = 0, y = 0;  // the right-click menu's position (game coordinates)
  int32_t rows = 0;      // rows of the right-click menu: 6 with a quick-save page, else 4
};
extern MenuStateRecord MenuState;

// The 13 labels: rows of the right-click menu (0..5), items of the top bar (6..12).
extern std::string MenuLabels[13];
void MenuLabelsInit();
void MenuLabelsExit();

void OpenPopupMenu(int type);
void ClosePopupMenu();
void DrawPopupMenu();
void UpdatePopupMenuHover();
// flags: 1 left, 2 right. 1 when the click was taken.
int HandleRightClickOrMenuClick(int flags);
// The keys of an open menu: step -1 lights the entry before the lit one, 1 the one after (the
// first or last when none is lit, round at the ends; greyed entries are passed over);
// choosing closes the menu and runs the lit entry's action (none lit: it only closes).
void MovePopupMenuEntry(int step);
void ChoosePopupMenuEntry();
// Closes the open menu at a key that is not its own; the top bar then stays away until the
// pointer has left the top rows (a pointer resting there would open it again at once).
void PutAwayPopupMenu();
// Closes an open menu that can no longer be used where it stands: a movie or effect objects
// hold the script, a panel or a screen opened, or the game left the modes the menu serves.
void CloseStalePopupMenu();
void ResetPopupMenu();
