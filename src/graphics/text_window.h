#pragma once
// The text window: part pictures, the three window styles (which set the text geometry),
// the tint, framed panels from "win_parts", the window fade and the name plate.
#include <cstdint>
#include <string>

constexpr int BacklogPartCount = 11;
constexpr int QuickButtonCount = 16;

struct WindowImagesRecord {
  WindowImagesRecord() {
    for (auto& b : quick_button) b[0] = b[1] = b[2] = -1;
  }
  int window = -1;       // "sys_tw" (tinted) or the picture of style 2
  int window2 = -1;      // "sys_tw2"
  int window_face = -1;  // "sys_tw_face"
  int parts = -1;        // "win_parts"
  int name_plate = -1;   // "sys_np"
  int name_text = -1;    // the speaker's name, drawn by ShowNamePlate
  int name_text_width = 0;
  int backlog[BacklogPartCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  int choice_frame = -1;  // "sys_sel" or a built frame
  int choice_hover = -1;  // "sys_sel2"
  int quick_button[QuickButtonCount][3];  // "SYS_QB%02d" A, B, C (-1 when absent)
  int quick_button_state[QuickButtonCount] = {};  // 0 present, -1 absent
  int quick_button_size[QuickButtonCount][2] = {};  // width, height of the "A" picture
  int quick_button_overlay[2] = {-1, -1};      // "SYS_QB_ON", "SYS_QB_ON2"
};
extern WindowImagesRecord WindowImages;
// The click-wait animation strip "sys_clickw": frames side by side.
struct ClickWaitIconRecord {
  int frame_w = 0, frame_h = 0;
  int image = -1;
};
extern ClickWaitIconRecord ClickWaitIcon;
extern int ClickWaitGraph;
extern int WindowGraph;
extern int WindowExtraGraphs[2];
extern int NamePlateGraphs[2];  // plate picture, name text
struct SizeRecord {
  int w = 0, h = 0;
};
extern SizeRecord WindowImageSize;
struct PitchRecord {
  int x = 0, y = 0;
};
extern PitchRecord TextPitch;
extern std::string WindowImageName;

struct WindowFadeRecord {
  int level = 0;   // 0..0xFFFF
  int step = 0;
  int frames = 0;  // frames left; the interpreter waits while nonzero
  int target = 0;
};
extern WindowFadeRecord WindowFade;
// The style applied last (S803 mirrors it; scripts and resets may clear S803).
extern int AppliedWindowStyle;
// QB_TYPE of the "_system" file.
extern int QuickButtonType;

void LoadWindowParts();
void SetWindowStyle(int style);
void LoadWindowImage(int remake);
int BuildFrameImage(int w, int h);
void ShowTextWindow(int duration);
void HideTextWindow(int duration);
// The window counts as shown at once (S14 := 1, full level), as at text speed 255.
void MarkTextWindowShown();
// One frame of a running window fade (called by the composer).
void StepWindowFade();
void ShowNamePlate(const std::string& name, int colour);

// The window pictures, click-wait icon, name plates, pitch and fade back to program start.
void ResetTextWindow();
