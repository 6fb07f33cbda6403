#pragma once
// The configuration screen (SystemScreenId 4): the player changes the user settings G0..G99 live
// through the rows of ConfigButtonTable (choices, toggles, sliders, buttons, pairs), with sound
// tests; OK keeps the changes, Cancel restores every setting as it was at opening. The game
// supplies the look as pictures ("sys_cfg1" base, "sys_cfg2" selected, "sys_cfg3" knob,
// "sys_cfg4" hover, "sys_cfg_sample", "CFG_OM1".."CFG_OM10"; "sys_pv*" for the per-voice page).
#include <cstdint>

struct ConfigScreenStateRecord {
  int base_image = -1, selected_image = -1, knob_image = -1, hover_image = -1, sample_image = -1;
  int base_graph = -1, selected_graph = -1, knob_graph = -1, hover_graph = -1, sample_graph = -1;
  int mark_images[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  int mark_graphs[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  int32_t hovered = 0;     // row + 1, 0 none
  int32_t arrow_part = 0;  // 0 the body, 1 the minus arrow, 2 the plus arrow
  int32_t click_guard = 0;  // frames left in which hover and clicks are ignored
  int32_t knob_width = 0;
};
extern ConfigScreenStateRecord ConfigScreenState;

// The font picker, a panel inside the configuration screen (row 30): the installed faces
// (FontNameList), 48 a page in up to three columns of 16, the bold switch, apply and the page
// arrows. Hovered: 0 none, 1..48 a name of the page, 110 bold, 111 apply, 112 previous, 113 next.
struct FontPickerStateRecord {
  int32_t open = 0;
  int image = -1, graph = -1;
  int32_t columns = 0, rows = 0;
  int32_t hovered = 0;
  int32_t count = 0;
  int32_t x = 0, y = 0;
  int32_t chosen = 0;  // 1-based index into FontNameList, 0 none
  int32_t page = 0, pages = 1;
  int32_t bold_at_open = 0;
  // Apply rebuilds the atlas one slice a frame (StepFontPickerRebuild) under a progress bar; the
  // picker takes no input until the rebuild is done, then closes.
  int32_t rebuilding = 0;
};

struct ConfigWorkCopyRecord {
  int32_t g[100] = {};    // G0..G99 at opening
  int32_t screen_mode = 0;
  int32_t page = 0;       // 0 main, 1 per-voice
  int32_t held = 0;       // the mouse button is held since a click on a row
  FontPickerStateRecord picker;
};
extern ConfigWorkCopyRecord ConfigWorkCopy;

// noTransition 0 starts transition 1 before the screen shows.
void OpenConfigScreen(int no_transition);
// cancel nonzero restores the settings of the opening.
void CloseConfigScreen(int cancel);
void UpdateConfigHover();
// flags: 1 left, 2 right.
void HandleConfigClick(int flags);
void HandleConfigMouseUp();
// Every frame: the click guard counts down, a running font-picker rebuild takes its slice and a
// held slider follows the pointer (or its held arrow moves it by 16).
void StepConfigClickGuard();
void DrawConfigScreen();
void MakeConfigGraphs();
void ResetConfigDefaults();
// The value of slider row for the pointer (or its arrows), from the old value v; 0..255.
int ConfigSliderValue(int row, int v);
// 1 when row is shown selected by the settings now.
int ConfigRowSelected(int row);

void OpenFontPicker();
void DrawFontPicker();
// The hovered item for the pointer (see FontPickerStateRecord); redraws when it changed.
void FontPickerHover();
void FontPickerClick(int flags);
// Closing while the atlas is being rebuilt finishes the rebuild first (the atlas is never left
// half made).
void CloseFontPicker();
// One frame of the rebuild started by apply: a slice of the atlas, then the progress redrawn; the
// last slice applies the face and closes the picker.
void StepFontPickerRebuild();

void ResetConfigScreen();
