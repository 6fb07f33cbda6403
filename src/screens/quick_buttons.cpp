// The quick-button actions (see quick_buttons.h; the bar itself: graphics/quick_button_bar.h).
#include "screens/quick_buttons.h"

#include <algorithm>

#include "core/engine_config.h"
#include "core/kit_archive_layer.h"
#include "core/mode_cells.h"
#include "extras/extras.h"
#include "graphics/message_layout.h"
#include "graphics/movie.h"
#include "graphics/text_page.h"
#include "graphics/text_window.h"
#include "graphics/window_menu.h"
#include "platform/graph.h"
#include "screens/confirm_panel.h"
#include "screens/save_load.h"
#include "screens/screen_draws.h"
#include "screens/screens.h"
#include "screens/system_defs.h"
#include "script/script_cells.h"
#include "script/script_state.h"
#include "script/script_vars.h"
#include "sound/sound.h"

namespace {

constexpr int kSkipPolicy = 65;  // G65: 0 read lines only, 1 request until read, 2 everything
constexpr int kAutoSpeed = 69;   // G69

int32_t& S(int n) { return SysVar[n]; }
int32_t& state(int i) { return WindowImages.quick_button_state[i]; }

// The game modes in which the bar reacts: the text (1), text choices (2) and a map choice drawn
// over the scene (3).
bool bar_mode() {
  if (GameMode <= 0 || GameMode > 3) return false;
  return GameMode != 3 || MapOverScene != 0;
}

// Any skip press turns auto mode off first. Under policy 0 skip only toggles on a read line and is
// forced off on an unread one; under policy 1 an unread line toggles only the request, keeping
// skip off until a read line comes; policy 2 toggles skip everywhere.
void toggle_skip() {
  AutoWait = 0;
  const bool read = S(S_LineAlreadyRead) != 0;
  switch (VarG[kSkipPolicy]) {
    case 0:
      SkipActive = read ? !SkipActive : 0;
      S(S_ScriptSkipFlag) = SkipActive;
      SkipRequest = 0;
      break;
    case 1:
      if (read) {
        SkipActive = SkipRequest = !SkipActive;
      } else {
        SkipRequest = !SkipRequest;
        SkipActive = S(S_ScriptSkipFlag) = 0;
      }
      break;
    case 2:
      SkipActive = S(S_ScriptSkipFlag) = !SkipActive;
      SkipRequest = 0;
      break;
    default: break;
  }
  // The voice is cut as soon as skip is running or merely requested.
  if (SkipActive || SkipRequest) StopVoice();
}

// Auto and skip exclude each other: starting or stopping auto always clears skip, and a second
// press turns auto off.
void toggle_auto() {
  SkipActive = 0;
  if (AutoWait != 0) {
    AutoCounter = AutoWait = 0;
    if (TypingState == 1) TypingState = 2;
    return;
  }
  AutoWait = QuickAutoWait(VarG[kAutoSpeed]);
  if (WaitState != 0) SetAutoModeWait(10);
}

// The screen id is set before the load and reset to 0 if PANIC.BMP is missing; the volumes are
// applied in both cases.
void show_panic_picture() {
  SystemScreenId = 7;
  delete_graph(PanicGraph);
  InitArchiveLayer();
  PanicGraph = load_graph("PANIC.BMP");
  // Without the picture the game stays as it was.
  if (PanicGraph == -1) SystemScreenId = 0;
  ApplyVolumes();
}

}  // namespace

// With no auto-speed table, g 0 gives (255 - 0) / 16 + 1 = 16 and g 255 gives 1. At most 5 table
// entries count, so g 7 with a 3-entry table reads entry 2.
int QuickAutoWait(int g) {
  int e = g;
  if (EngineConfig.AutoSpeedCount > 0) {
    const int n = std::min(EngineConfig.AutoSpeedCount, 5);
    e = EngineConfig.AutoSpeedTable[std::clamp(g, 0, n - 1)];
  }
  e = std::clamp(e, 0, 255);
  return (255 - e) / 16 + 1;
}

int HandleQuickButtonClick(int) {
  // The hover is recomputed at the click itself, so the button under the pointer now is the one
  // run. The click is taken (1) even when the action then refuses.
  if (!bar_mode() || ScreenEffectState == 1 || S(S_TextWindowShown) == 0) return 0;
  UpdateQuickButtonHover();
  if (HoveredQuickButton == 0) return 0;
  state(HoveredQuickButton - 1) = 2;
  RunQuickButtonAction(HoveredQuickButton);
  return 1;
}

void RunQuickButtonAction(int n) {
  // Nothing runs over a system screen, outside modes 1..4, during an effect-object wait, a movie
  // or a confirm panel.
  if (SystemScreenId != 0 || GameMode <= 0 || GameMode > 4 || EffectObjectWait != 0) return;
  if (JpegMovieState.fps != 0 || MovieGraph != -1 || ConfirmKind != 0) return;
  // Lock level and play state are read once and gate the cases: quick save needs lock 0 and play
  // state 1, quick load and the load screen allow lock up to 1, configuration up to 2.
  const int s0 = S(S_SaveLockLevel), s1 = S(S_PlayState);
  // The click sound plays even when the chosen case then refuses.
  PlaySystemSE(9);
  switch (n) {
    case 1: toggle_skip(); break;
    case 2:
      if (S(S_TextWindowShown) == 0) break;
      UpdateMenuItemStates(3);
      HideTextWindow(1000);
      // Screen 1 keeps the window hidden until ClickHiddenWindow brings it back.
      SystemScreenId = 1;
      break;
    case 3:
      ShowAllGlyphsIfTyping();
      OpenBacklogScreen();
      break;
    case 4: toggle_auto(); break;
    case 5:
      if (s0 != 0 || s1 != 1) break;
      ShowAllGlyphsIfTyping();
      // The notice appears only on success; a failed quick save is reported by the save code.
      if (QuickSave() == 0) OpenConfirmPanel(PanelMessages[PmQuickSave], CpNotice);
      break;
    case 6:
      // Not inside a blocking animation either: the load would replace the script under it.
      if (s0 > 1 || BlockingFrameActive) break;
      ShowAllGlyphsIfTyping();
      QuickLoad();
      break;
    case 7:
      if (s0 != 0) break;
      OpenSaveLoadScreen(1, 0);
      break;
    case 8:
      if (s0 > 1) break;
      ShowAllGlyphsIfTyping();
      OpenSaveLoadScreen(0, 0);
      break;
    case 9:
      if (s0 > 2) break;
      OpenConfigScreen(0);
      break;
    case 10:
      if (!LastVoiceName.empty()) PlayVoice(LastVoiceName);
      break;
    case 11:
    case 14:
    case 15:
      // Play state 2 is a replay, so the panel offers to end the replay instead of the game.
      if (s1 == 2)
        OpenConfirmPanel(PanelMessages[PmKaiso], CpEndReplay);
      else
        OpenConfirmPanel(PanelMessages[PmExit], CpExit);
      break;
    case 12:
    case 13:
      ShowAllGlyphsIfTyping();
      TitleHookQuickButton();
      break;
    case 16:
      ShowAllGlyphsIfTyping();
      show_panic_picture();
      break;
    default: break;
  }
  // The hover is cleared and recomputed because the action may have changed what lies under the
  // pointer.
  HoveredQuickButton = 0;
  UpdateQuickButtonHover();
}

void HandleQuickButtonMouseUp() {}
int ClickHiddenWindow(int) {
  SystemScreenId = 0;
  UpdateMenuItemStates(0);
  ShowTextWindow(500);
  return 1;
}

// Undoes show_panic_picture; the graph is set to -1 so the deleted handle is not kept.
int ClickPanicPicture(int) {
  SystemScreenId = 0;
  ApplyVolumes();
  delete_graph(PanicGraph);
  PanicGraph = -1;
  return 1;
}

//END
