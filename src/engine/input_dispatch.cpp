// Input polling and event dispatch (see input_dispatch.h).
#include "engine/input_dispatch.h"

#include <cstring>
#include <string>

#include "core/mode_cells.h"
#include "engine/display_modes.h"
#include "core/engine_config.h"
#include "engine/frame_loop.h"
#include "engine/game_step.h"
#include "extras/game_hooks.h"
#include "graphics/new_game.h"
#include "graphics/effect_objects.h"
#include "screens/choices.h"
#include "extras/viewer.h"
#include "screens/screens.h"
#include "graphics/background.h"
#include "script/script_context.h"
#include "interpreter/script_interp.h"
#include "script/script_vars.h"
#include "sound/sound.h"
#include "graphics/message_layout.h"
#include "graphics/movie.h"
#include "graphics/text_page.h"
#include "core/engine_config.h"
#include "graphics/text_window.h"
#include "graphics/transitions.h"
#include "graphics/window_menu.h"
#include "platform/kit.h"
#include "platform/sjis.h"
#include "screens/popup_menu.h"
#include "screens/scene_reset.h"


namespace {

template <typename F, typename... A>
void call(const F& f, A... a) {
  if (f) f(a...);
}
template <typename F, typename... A>
bool ask(const F& f, A... a) {
  return f ? f(a...) : false;
}

// The script named by a dropped file: its name without folder and extension.
std::string script_name_of(const std::string& path) {
  size_t cut = 0;
  for (size_t i = 0; i < path.size(); i = sjis_next(path, i))
    if (sjis_char_len(path, i) == 1 && (path[i] == '\\' || path[i] == '/')) cut = i + 1;
  std::string name = path.substr(cut);
  size_t dot = sjis_rfind(name, '.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

bool poll_dropped_files() {
  // Inside a blocking animation the script must not be replaced: the drop waits for the
  // next main-loop frame.
  if (BlockingFrameActive || get_dropped_file_count() <= 0) return false;
  std::string path;
  if (take_dropped_file(path) == 0) {
    std::string name = script_name_of(path);
    if (!name.empty()) {
      ResetScene();
      GameMode = 1;
      BlockDepth = 0;
      CallDepth = 0;
      RunScript(name, 0);
      SetupSpritePositions();
    }
  }
  clear_dropped_files();
  return true;
}

// Returns 1 consumed, 0 go on.
bool poll_menu() {
  const WindowMenuTexts& m = MenuTexts();
  // The window's menu bar stands in the window mode only.
  const bool bar = ScreenMode == 0;
  if (ScriptHeldFromMenu()) {
    // Thrown away (the items are greyed meanwhile); the end and title items are kept until the
    // movie (and whatever holds the script after it) is over. They are taken now: a
    // JPEG-sequence movie greys the title item, and a greyed item loses its choice.
    if (!bar) return false;
    for (const std::string* t : {&m.save, &m.load, &m.settings, &m.quit, &m.standard_size, &m.maximise})
      menu_item_selected(*t);
    for (const std::string* t : {&m.game_end, &m.to_title})
      if (menu_item_selected(*t)) DeferMenuChoice(*t);
    return false;
  }
  // A kept choice acts once the hold is over, in whatever display mode the game is by then: the
  // choice was made (as the top bar's items act in full screen).
  const std::string deferred = TakeDeferredMenuChoice();
  if (!bar && deferred.empty()) return false;
  // An item taken closes an open right-click menu first: what it opens is not left under a dead
  // menu.
  auto menu_item_selected = [&deferred, bar](const std::string& text) {
    const bool chosen = bar && ::menu_item_selected(text);
    if (!chosen && deferred != text) return false;
    ClosePopupMenu();
    return true;
  };
  if (menu_item_selected(m.save)) {
    OpenSaveLoadScreen(1, 0);
    return true;
  }
  if (menu_item_selected(m.load)) {
    OpenSaveLoadScreen(0, 0);
    MouseButtons = 0;
    return true;
  }
  if (menu_item_selected(m.settings)) {
    OpenConfigScreen(1);
    return true;
  }
  if (menu_item_selected(m.quit) || menu_item_selected(m.game_end)) {
    OpenConfirmPanel(PanelMessages[PmExit], CpExit);
    return true;
  }
  if (menu_item_selected(m.replay_end)) {
    OpenConfirmPanel(PanelMessages[PmKaiso], CpEndReplay);
    return true;
  }
  if (menu_item_selected(m.to_title)) {
    if (GameMode == 7) {
      ResetScene();
      SysVar[1] = 0;
      SetBackground("S000", 1);
      RunScript("stitle", 0);
    } else {
      OpenConfirmPanel(PanelMessages[PmTitle], CpTitle);
    }
    return true;
  }
  if (menu_item_selected(m.standard_size)) {
    if (JpegMoviePlaying()) return true;
    ShowStandardSizeItem(false);
    WindowScale = 1.0;
    set_window_extend_rate(1.0, -1.0);
  }
  if (menu_item_selected(m.maximise)) {
    if (JpegMoviePlaying()) return true;
    SetScreenMode(2);
    return true;
  }
  return false;
}

void poll_window_size() {
  double r = get_window_extend_rate();
  if (r == WindowScale) return;
  if (ScreenMode == 2) LeavePseudoFullScreen();
  int policy = EngineConfig.WindowResizePolicy;
  if (policy == 1 || (policy == 2 && r < 1.0)) {
    set_window_extend_rate(WindowScale, -1.0);
    return;
  }
  // "標準サイズ" stands in the bar while the window is scaled, and goes when the player has
  // brought it back to the game's size.
  // It comes greyed where the bar's other items are (a movie, a screen over the story).
  ShowStandardSizeItem(r != 1.0);
  WindowScale = r;
}

bool inside_game_area() {
  return MouseX >= 0 && MouseY >= 0 && MouseX < EngineConfig.ScreenWidth && MouseY < EngineConfig.ScreenHeight;
}

// The click of the current wait state.
bool wait_state_click(int pressed) {
  if (!(pressed & 1)) return false;
  int32_t& ws = WaitState;
  switch (ws) {
    case 0:
      ShowAllGlyphsIfTyping();
      return true;
    case 1:
      if (TypingState != 0) {
        ShowAllGlyphs();
      } else {
        ClearTextPage();
        ws = 0;
      }
      return true;
    case 2:
    case 3:
    case 4:
    case 5:
      ws = 0;
      return true;
    case 7:
      return true;
    default:
      return false;
  }
}

bool refused(int flag) { return flag >= 0 && flag < 6 && EngineConfig.ShortcutKeyDisable[flag] != 0; }

}  // namespace

namespace {

// A press of the mouse, or of the key that stands for it (Return a left click, Escape a right
// one). A press of the mouse on the menu strip (above the game area) is the strip's; a key acts on
// the game wherever the pointer rests.
bool mouse_down(int pressed, bool by_key) {
  int mode = GameMode;
  // A choice with a cancel target takes the right click itself, but an open menu above it still
  // takes its clicks.
  if (mode >= 1 && mode <= 5 && (ChoiceCancelTarget == 0 || PopupMenuType != 0) &&
      HandleRightClickOrMenuClick(pressed) != 0)
    return true;
  if (MouseY < 0 && !by_key) return false;
  if (ConfirmKind != 0) {
    HandleConfirmPanelClick(pressed);
    return true;
  }
  if (SleepTimer > 0 && SysVar[3] == 0) SleepTimer = 0;
  if ((pressed & 1) && VarG[63] == 0) StopVoice();
  if (TextClickWait == 1) TextClickWait = 2;
  int screen = SystemScreenId;
  if (screen >= 1 && screen <= 7) {
    if (SystemScreenOperations[screen].click) SystemScreenOperations[screen].click(pressed);
    return true;
  }
  if (SysVar[20] != 0) return false;
  if (ScreenEffectState == 1) {
    EndMovieByClick();
    return false;
  }
  if (ScreenEffectState == 2) {
    CutTransition();
    return true;
  }
  if (EffectObjectWait == 2 && (pressed & 1)) {
    FinishManpuWaits();
    return true;
  }
  if (mode == 1) {
    FinishCurrentGlyph();
    if (MouseX >= EngineConfig.ScreenWidth || MouseY >= EngineConfig.ScreenHeight) return false;
    if (SkipActive || SkipRequest) {
      SkipActive = SkipRequest = 0;
      SysVar[8] = 0;
      UpdateQuickButtonHover();
      return true;
    }
    if (AutoWait != 0) {
      AutoWait = 0;
      UpdateQuickButtonHover();
      return true;
    }
    if (HandleQuickButtonClick(pressed)) return true;
    return wait_state_click(pressed);
  }
  if (mode == 0) return wait_state_click(pressed);
  if (mode >= 0 && mode < 11 && GameModeOperations[mode].click) return GameModeOperations[mode].click(pressed) != 0;
  return false;
}

}  // namespace

bool OnMouseDown(int pressed) { return mouse_down(pressed, false); }

bool OnMouseUp(int released) {
  int screen = SystemScreenId;
  const ScreenOperations* ops = nullptr;
  if (screen > 0 && screen < 8) ops = &SystemScreenOperations[screen];
  else if (screen == 0 && GameMode >= 0 && GameMode < 11) ops = &GameModeOperations[GameMode];
  return ops && ops->release ? ops->release(released) != 0 : false;
}

void OnMouseMove() {
  if (ConfirmKind != 0) {
    UpdateConfirmPanelHover();
    return;
  }
  int screen = SystemScreenId;
  // The popup menu's hover: in the configuration and save/load screens, and in game modes 1..5
  // where the hover is the game mode's (no screen, the hidden window, the wheel replay).
  bool game_hover = screen == 0 || screen == 1 || screen == 3;
  if (screen == 4 || screen == 5 || (game_hover && GameMode >= 1 && GameMode <= 5)) UpdatePopupMenuHover();
  const ScreenOperations* ops = nullptr;
  if (screen > 0 && screen < 8) ops = &SystemScreenOperations[screen];
  else if (screen == 0 && GameMode >= 0 && GameMode < 11) ops = &GameModeOperations[GameMode];
  if (ops && ops->hover) ops->hover();
}

bool OnMouseWheel() {
  if (JpegMoviePlaying()) return false;
  // An open menu takes the wheel: away from the player lights the entry before, towards the next.
  if (PopupMenuType != 0) {
    MovePopupMenuEntry(MouseWheel > 0 ? -1 : 1);
    return true;
  }
  if (ConfirmKind != 0) return true;
  int mode = GameMode;
  if (mode == 5) {
    HandleViewerWheel();
    return true;
  }
  if (SysVar[1] == 0) return false;
  int screen = SystemScreenId;
  if (screen != 0) {
    if (screen == 1 || screen == 4 || screen == 5) return false;
    if (screen < 8 && SystemScreenOperations[screen].wheel) SystemScreenOperations[screen].wheel(MouseWheel);
    return true;
  }
  if (mode >= 1 && mode <= 3 && inside_game_area()) {
    if (MouseWheel < 0) {
      if (VarG[63] == 0) StopVoice();
      int32_t& ws = WaitState;
      if (ws == 1) {
        if (TypingState != 0) {
          ShowAllGlyphs();
        } else {
          ClearTextPage();
          ws = 0;
        }
      } else if (ws == 2) {
        ws = 0;
      }
      return true;
    }
    if (MouseWheel > 0 && TypingState == 0) {
      ShowAllGlyphsIfTyping();
      if (VarG[56] == 0)
        EnterWheelReplay();
      else
        OpenBacklogScreen();
      return true;
    }
    return false;
  }
  if (mode == 4) {
    HandleBattleWheel();
    return true;
  }
  return false;
}

namespace {

// A key while a menu is open acts on the menu or only closes it: what lies beneath is not
// reached. W over the top bar does what its "ウィンドウ" item does: the display mode changes.
bool popup_menu_key(int code) {
  switch (code) {
    case 200: MovePopupMenuEntry(-1); return true;
    case 208: MovePopupMenuEntry(1); return true;
    case 28:
    case 156: ChoosePopupMenuEntry(); return true;
    case 17:
      if (PopupMenuType == 2 && !refused(0)) {
        ClosePopupMenu();
        SetScreenMode(ScreenMode == 2 ? 0 : 2);
        return true;
      }
      PutAwayPopupMenu();
      return true;
    case 1:    // Escape
    case 14:   // Backspace
    case 19:   // R
    case 29:   // Ctrl
    case 157:
    case 30:   // A
    case 31:   // S
    case 38:   // L
    case 57:   // Space
    case 201:  // Page Up
    case 209:  // Page Down
      PutAwayPopupMenu();
      return true;
    default: return false;
  }
}

// A key while a panel stands: Escape is its "no" (a right click) and Return its "yes" (or its
// single button; the button under the pointer when it rests on one), wherever the pointer is, and
// W changes the display; the other keys of the game do nothing, for they would act beneath the
// panel.
bool panel_key(int code) {
  switch (code) {
    case 1: return mouse_down(2, true);
    case 28:
    case 156:
      PressConfirmPanelButton();
      return true;
    case 17:
      if (refused(0)) return false;
      SetScreenMode(ScreenMode == 2 ? 0 : 2);
      return true;
    default: return false;
  }
}

}  // namespace

bool OnKeyDown(int code) {
  if (ConfirmKind == 1) return true;
  if (PopupMenuType != 0) return popup_menu_key(code);
  if (ConfirmKind != 0) return panel_key(code);
  bool title = SysVar[1] == 0;
  switch (code) {
    case 1:
      return mouse_down(2, true);
    case 14:
      if (title) return false;
      RunQuickButtonAction(3);
      return true;
    case 17:
      if (refused(0)) return false;
      SetScreenMode(ScreenMode == 2 ? 0 : 2);
      return true;
    case 19:
      if (refused(3) || title) return false;
      RunQuickButtonAction(10);
      return true;
    case 28:
    case 156:
      return mouse_down(1, true);
    case 29:
    case 157:
      // Not under a screen (the backlog, the wheel replay, ...): skipping would stop its voice and
      // run on once it closes.
      if (SystemScreenId >= 2) return false;
      StopVoice();
      SkipActive = 1;
      ForcedSkip = 1;
      SysVar[8] = 1;
      return true;
    case 30:
      if (refused(2) || title) return false;
      RunQuickButtonAction(4);
      return true;
    case 31:
      if (refused(1) || SysVar[1] != 1) return false;
      RunQuickButtonAction(5);
      return true;
    case 38:
      if (refused(1)) return false;
      RunQuickButtonAction(6);
      return true;
    case 57:
      if (title) return false;
      if (SystemScreenId == 1) {
        SystemScreenId = 0;
        UpdateMenuItemStates(0);
        ShowTextWindow(500);
      } else if (SysVar[14]) {
        RunQuickButtonAction(2);
      }
      return true;
    case 200:
    case 208:
      // While a choice is open the keys move between its choices (Enter takes one).
      if ((GameMode == 2 || GameMode == 3) && SystemScreenId == 0 && ConfirmKind == 0 && PopupMenuType == 0) {
        if (refused(4)) return false;
        MoveChoiceHover(code == 200 ? -1 : 1);
        return true;
      }
      if (refused(4) || title) return false;
      MouseWheel = code == 200 ? 2 : -2;
      return OnMouseWheel();
    case 201:
      if (refused(5) || title) return false;
      if (SystemScreenId == 3) {
        MouseWheel = 2;
        HandleWheelReplayWheel(MouseWheel);
      } else if (SystemScreenId <= 1 && GameMode >= 1 && GameMode <= 3) {
        // Not under a screen, whose state it would leave behind.
        EnterWheelReplay();
      }
      return true;
    case 209:
      if (refused(5) || title) return false;
      if (SystemScreenId == 3) {
        MouseWheel = -2;
        HandleWheelReplayWheel(MouseWheel);
      }
      return true;
    default:
      return false;
  }
}

bool OnKeyUp(int code) {
  if (code == 29 || code == 157) {
    SkipActive = 0;
    ForcedSkip = 0;
    SysVar[8] = 0;
    return true;
  }
  return false;
}

bool ProcessInput() {
  // The window menu follows a movie or effect objects that started or stopped holding the
  // script, and a right-click menu that can no longer be used goes, before anything is read.
  FollowScriptHold();
  CloseStalePopupMenu();
  if (poll_dropped_files()) return true;
  if (!is_window_active()) return false;
  if (poll_menu()) return true;
  poll_window_size();

  int x = 0, y = 0;
  get_mouse_position(&x, &y);
  RawMouseX = x;
  RawMouseY = y;
  x -= ScreenOffsetX;
  y -= ScreenOffsetY;
  if (x != MouseX || y != MouseY || (FrameCounter & 7) == 0) {
    MouseX = x;
    MouseY = y;
    OnMouseMove();
  }

  int b = get_mouse_buttons();
  SysVar[5] = b;
  int old = MouseButtons;
  MouseButtons = b;
  if (b != old) {
    int pressed = (b ^ old) & b;
    int released = (b ^ old) & old;
    if (pressed && OnMouseDown(pressed)) {
      // A release in the same poll is kept for the next poll instead of being lost.
      MouseButtons |= released;
      return true;
    }
    if (released && OnMouseUp(released)) return true;
  }

  MouseWheel = get_mouse_wheel(1);
  if (MouseWheel != 0 && OnMouseWheel()) return true;

  int prev = KeyBufferIndex;
  KeyBufferIndex ^= 1;
  uint8_t* now = KeyStateBuffers[KeyBufferIndex];
  const uint8_t* before = KeyStateBuffers[prev];
  get_all_key_states(now);
  ShiftHeld = (now[42] || now[54]) ? 1 : 0;
  CtrlHeld = (now[29] || now[157]) ? 1 : 0;
  for (int code = 0; code < 256; ++code) {
    if ((now[code] != 0) == (before[code] != 0)) continue;
    bool consumed = now[code] ? OnKeyDown(code) : OnKeyUp(code);
    if (consumed) {
      // Later changes of this poll are delivered by the next one.
      std::memcpy(now + code + 1, before + code + 1, static_cast<size_t>(255 - code));
      return true;
    }
  }
  return false;
}
