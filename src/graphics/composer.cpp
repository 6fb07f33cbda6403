// The screen composer.
#include "graphics/composer.h"


#include "core/engine_config.h"
#include "core/engine_random.h"
#include "core/kit_archive_layer.h"
#include "core/mode_cells.h"
#include "graphics/background.h"
#include "graphics/bg_animation.h"
#include "graphics/effect_objects.h"
#include "graphics/message_layout.h"
#include "graphics/movie.h"
#include "graphics/movie.h"
#include "graphics/scene_objects.h"
#include "graphics/text_page.h"
#include "graphics/text_window.h"
#include "graphics/transitions.h"
#include "platform/clock.h"
#include "platform/graph.h"
#include "platform/kit.h"
#include "platform/movie.h"
#include "platform/soft_image.h"
#include "script/script_vars.h"

ComposerStateRecord ComposerState;
int ProbeGraph = -1;
int32_t MovieEnded = 0;
int ScreenCaptureImage = -1;
ShakeStateRecord ShakeState;

namespace {

int32_t& S(int n) { return SysVar[n]; }

void opacity(int p) { set_blend_mode(1, p); }

// x draws at the game-area origin.
int gx(int x) { return ScreenOffsetX + x; }
int gy(int y) { return ScreenOffsetY + y; }

}  // namespace

// Sets full opacity before the early return, so the blend mode is reset even when the icon is not
// drawn. The frame only advances while the icon is shown: it steps once every
// ClickWaitIconConfig[2] calls. In ping-pong mode a count of 4 cycles through indices 0,1,2,3,2,1,
// a period of 2*count-2.
void DrawClickWaitIcon() {
  opacity(255);
  if (SystemScreenId != 0 || GameMode != 1 || WaitState != 1 || SkipActive != 0 || TypingState != 0) return;
  const int pingpong = EngineConfig.ClickWaitIconConfig[0];
  const int count = EngineConfig.ClickWaitIconConfig[1];
  const int ticks = EngineConfig.ClickWaitIconConfig[2];
  if (++ComposerState.click_tick >= ticks) {
    ++ComposerState.click_frame;
    ComposerState.click_tick = 0;
  }
  // Wraps by comparison, so a frame count of 0 cannot divide by zero.
  int index;
  if (!pingpong) {
    if (ComposerState.click_frame >= count) ComposerState.click_frame = 0;
    index = ComposerState.click_frame;
  } else {
    if (ComposerState.click_frame >= 2 * count - 2) ComposerState.click_frame = 0;
    index = ComposerState.click_frame < count ? ComposerState.click_frame : 2 * count - 2 - ComposerState.click_frame;
  }
  // Catches a count of 0 or below, and a ping-pong count of 0, whose reflected index would be
  // negative.
  if (index < 0 || index >= count) return;
  int x, y;
  // S803 chooses the offset from the S184/S185 base: 0 takes the configured offsets, 1 and 2 take
  // S182/S183, and any other value draws no icon.
  if (S(803) == 0) {
    x = S(184) + EngineConfig.ClickWaitIconConfig[3];
    y = S(185) + EngineConfig.ClickWaitIconConfig[4];
  } else if (S(803) == 1 || S(803) == 2) {
    x = S(184) + S(182);
    y = S(185) + S(183);
  } else {
    return;
  }
  const int fw = ClickWaitIcon.frame_w, fh = ClickWaitIcon.frame_h;
  // Frames lie side by side in ClickWaitGraph, so frame 2 of 32-pixel frames is read from x = 64.
  draw_graph_part(gx(x), gy(y), index * fw, 0, fw, fh, ClickWaitGraph, 1);
}

// Every call first zeroes both offset pairs, so a shake that has ended leaves no offset behind.
// Modes 1 and 2 swing by a*c/d and flip the sign on odd counts. With amplitude 10, count 3 and
// divisor 2 this gives -15; at count 2 it gives +10. The swing therefore shrinks as the count
// falls.
void UpdateScreenShake() {
  ComposerState.bg_shake_x = ComposerState.bg_shake_y = 0;
  ComposerState.scene_shake_x = ComposerState.scene_shake_y = 0;
  const int64_t a = ShakeState.amplitude, c = ShakeState.count;
  const int64_t d = ShakeState.divisor > 0 ? ShakeState.divisor : 1;  // a divisor below 1 counts as 1
  // rand() mod 2a - a, no offset for an amplitude below 1.
  auto wobble = [&]() -> int64_t { return a > 0 ? NextRandom() % (2 * a) - a : 0; };
  switch (ShakeState.mode) {
    case 1:
      ComposerState.scene_shake_x = static_cast<int32_t>((c & 1) ? -(a * c / d) : a * c / d);
      break;
    case 2:
      ComposerState.scene_shake_y = static_cast<int32_t>((c & 1) ? -(a * c / d) : a * c / d);
      break;
    case 3:
      // Mode 3 shakes the scene randomly on both axes, scaled by count/divisor like modes 1 and 2.
      ComposerState.scene_shake_x = static_cast<int32_t>(wobble() * c / d);
      ComposerState.scene_shake_y = static_cast<int32_t>(wobble() * c / d);
      break;
    case 4:
      // Mode 4 moves only the background offsets, and its random wobble is not scaled by the
      // count.
      ComposerState.bg_shake_x = static_cast<int32_t>(wobble());
      ComposerState.bg_shake_y = static_cast<int32_t>(wobble());
      break;
    default:
      break;
  }
  // The count drops on every third call, when sub_counter has reached 2. When it reaches 0 the
  // mode and ScreenEffectState are cleared together, which ends the shake.
  if (ShakeState.count != 0) {
    if (ShakeState.sub_counter >= 2) {
      ShakeState.sub_counter = 0;
      if (--ShakeState.count == 0) {
        ShakeState.mode = 0;
        ScreenEffectState = 0;
      }
    } else {
      ++ShakeState.sub_counter;
    }
  }
}

void DrawOverlaySlot(int slot) {
  if (OverlayGraph == -1 || S(18) != slot) return;
  // The overlay follows the scene shake offsets, not the background ones.
  draw_graph(gx(ComposerState.scene_shake_x), gy(ComposerState.scene_shake_y), OverlayGraph, 1);
}

// Deletes the previous capture before making a new one, so only one capture image is held at a
// time. The returned handle is whatever make_soft_image_argb gave; when it is negative, nothing is
// captured.
int CaptureScreen() {
  delete_soft_image(ScreenCaptureImage);
  ScreenCaptureImage = make_soft_image_argb(EngineConfig.ScreenWidth, EngineConfig.ScreenHeight);
  if (ScreenCaptureImage >= 0)
    capture_screen_to_soft_image(gx(0), gy(0), gx(EngineConfig.ScreenWidth), gy(EngineConfig.ScreenHeight),
                                 ScreenCaptureImage);
  return ScreenCaptureImage;
}

void ResetComposerState() {
  ComposerState = ComposerStateRecord{};
  ProbeGraph = -1;
  MovieEnded = 0;
  ScreenCaptureImage = -1;
  ShakeState = ShakeStateRecord{};
}
