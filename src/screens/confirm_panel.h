#pragma once
// The confirmation panel: the engine's one modal question box (ConfirmKind 1..10), with the
// name entry (kind 1) and the fading notice (kind 6); and the blocking message screen of boot.
#include <cstdint>
#include <string>

// Kinds of ConfirmKind.
enum ConfirmPanelKind {
  CpNameEntry = 1, CpExit = 2, CpTitle = 3, CpOverwrite = 4, CpDelete = 5, CpNotice = 6,
  CpLoad = 7, CpEndReplay = 8, CpOverCopy = 9, CpCantSave = 10
};

struct ConfirmPanelStateRecord {
  int backdrop_image = -1, backdrop_graph = -1;
  int panel_image = -1, panel_graph = -1;
  int text_image = -1, text_graph = -1;
  int picture_image = -1, picture_graph = -1;
  int button_images[6] = {-1, -1, -1, -1, -1, -1};  // o1, o2, y1, y2, n1, n2
  int button_graphs[6] = {-1, -1, -1, -1, -1, -1};
  int32_t px = 0, py = 0, w = 0, h = 0;  // the panel (game coordinates) and its size
  int32_t bw = 0, bh = 0;                // every button's size (that of "sys_panel_n1")
  int32_t b1x = 0, b1y = 0, b2x = 0, b2y = 0;
  int32_t hovered = 0;  // 0 none, 1 the first button (yes), 2 the second
  int32_t state = 0;    // 0 idle, 1 opening, 2 yes blinking, 3 title blink
  int32_t counter = 0;
  int32_t notice_timer = 0;
  int32_t has_picture = 0;
  int32_t text_width = 0, picture_width = 0;
  int key_input = 0;  // the name entry's handle
};
extern ConfirmPanelStateRecord ConfirmPanelState;

void OpenConfirmPanel(const std::string& text, int kind);
void CloseConfirmPanel();
void UpdateConfirmPanelHover();
// flags: 1 left, 2 right.
void HandleConfirmPanelClick(int flags);
// Return on a panel: the button under the pointer when it rests on one, else "yes" (the single
// button of a panel without "yes"), wherever the pointer is.
void PressConfirmPanelButton();
void DrawConfirmPanel();
// Remakes the panel's graphs from its soft images (after a lost device).
void MakeConfirmPanelGraphs();
// Writes the edited name and every later one to the settings store; sets NamesChanged and S6.
void SaveNames();
// The alpha of the notice in its frame t (1..): 0 from frame 32 on.
int NoticeAlpha(int t);
// The name-entry rule: an empty text gives the default name; otherwise every character must be
// double-byte. True with the name to store in out.
bool AcceptEnteredName(const std::string& text, const std::string& default_name, std::string& out);

// The blocking message screen: up to five lines in a grey box, then it waits for any key or
// button (or the window's closing).
void ShowMessageAndWait(const std::string& text);

void ResetConfirmPanel();
