#pragma once
// The composer's parts below the screens: its cells, the click-wait icon, the screen shake, the
// overlay slots and the screen capture for save thumbnails (the whole frame: engine/frame_composer.h).
#include <cstdint>

struct ComposerStateRecord {
  int32_t click_frame = 0;
  int32_t click_tick = 0;
  int32_t bg_shake_x = 0;
  int32_t bg_shake_y = 0;
  int32_t scene_shake_x = 0;
  int32_t scene_shake_y = 0;
};
extern ComposerStateRecord ComposerState;
// QUAKE: the screen shake, stepped by UpdateScreenShake.
struct ShakeStateRecord {
  int32_t mode = 0;
  int32_t amplitude = 0;
  int32_t count = 0;
  int32_t divisor = 0;
  int32_t sub_counter = 0;  // counts 0, 1, 2: the count falls every third frame
};
extern ShakeStateRecord ShakeState;
// 1 x 1 graph drawn at opacity 0 at the start of every frame: a failed draw means a lost device.
extern int ProbeGraph;
extern int32_t MovieEnded;
extern int ScreenCaptureImage;

void DrawClickWaitIcon();
void UpdateScreenShake();
// Draws the overlay when S18 equals slot (0 above the sprites, 2 above the text window).
void DrawOverlaySlot(int slot);
// A new screen-sized ARGB soft image of the game area (ScreenCaptureImage).
int CaptureScreen();

// The composer's state, shake and probe cells back to program start.
void ResetComposerState();
