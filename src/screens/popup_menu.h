#pragma once
// The right-click menu (PopupMenuType 1) and the top bar of the full-screen modes
// (PopupMenuType 2), both drawn by the engine over the game, and what a right click does.
#include <cstdint>
#include <string>

struct MenuStateRecord {
  int image = -1, graph = -1;
  int32_t hovered = 0;  // row or item, 1-based; 0 none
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
void ResetPopupMenu();
