// The right-click menu and the top bar (see popup_menu.h).
#include "screens/popup_menu.h"

#include "core/loop_hooks.h"
#include "core/engine_config.h"
#include "core/mode_cells.h"
#include "graphics/message_layout.h"
#include "graphics/movie.h"
#include "graphics/soft_image_ops.h"
#include "graphics/text_renderers.h"
#include "graphics/window_menu.h"
#include "platform/graph.h"
#include "platform/sjis.h"
#include "platform/soft_image.h"
#include "screens/confirm_panel.h"
#include "screens/quick_buttons.h"
#include "screens/screens.h"
#include "screens/system_defs.h"
#include "script/script_cells.h"
#include "script/script_state.h"
#include "script/script_vars.h"

MenuStateRecord MenuState;
std::string MenuLabels[13];

namespace {

constexpr uint32_t kBlack = 0xFF000000;
constexpr uint32_t kGrey = 0xFF808080;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr int kBarHeight = 24;
constexpr int kItemPitch = 120;

bool replay() { return SysVar[S_PlayState] == 2; }

int bar_items() { return replay() ? 7 : 6; }

// Draws the image for the hovered entry (0 none).
void paint() {
  MenuStateRecord& m = MenuState;
  if (m.image < 0) return;
  fill_soft_image(m.image, 192, 192, 192, 192);
  if (PopupMenuType == 1) {
    OutlineSoftImageRect(m.image, 0, 0, 80, m.rows * 20 + 2, kBlack);
    for (int i = 0; i < m.rows; ++i) {
      uint32_t colour = m.enables[i] ? kBlack : kGrey;
      if (m.hovered == i + 1) {
        FillSoftImageRect(m.image, 1, i * 20 + 1, 79, i * 20 + 21, 0xFF3030FF);
        colour = kWhite;
      }
      DrawSmallTextToSoftImage(MenuLabels[i], 8, i * 20 + 4, 118, colour, m.image);
    }
  } else {
    for (int i = 0; i < bar_items(); ++i) {
      uint32_t colour = m.enables[i] ? kBlack : kGrey;
      if (m.hovered == i + 1) {
        FillSoftImageRect(m.image, i * kItemPitch, 0, i * kItemPitch + kItemPitch, kBarHeight, 0xFF3030C0);
        colour = kWhite;
      }
      DrawSmallTextToSoftImage(MenuLabels[6 + i], i * kItemPitch + 16, 4, 90, colour, m.image);
    }
  }
  if (m.graph >= 0) delete_graph(m.graph);
  m.graph = make_graph_from_soft_image(m.image);
}

bool pointer_on_menu() {
  const MenuStateRecord& m = MenuState;
  return MouseX >= m.x && MouseX < m.x + 80 && MouseY >= m.y && MouseY < m.y + m.rows * 20;
}

// The enabled row or item under the pointer, 0 none.
int entry_at_pointer() {
  const MenuStateRecord& m = MenuState;
  if (PopupMenuType == 1) {
    if (!pointer_on_menu()) return 0;
    const int row = (MouseY - m.y) / 20 + 1;
    return row >= 1 && row <= m.rows && m.enables[row - 1] ? row : 0;
  }
  if (PopupMenuType != 2 || RawMouseY < 0 || RawMouseY >= kBarHeight) return 0;
  const int ox = ScreenOffsetX;
  if (RawMouseX < ox + 16 || RawMouseX >= ox + 856) return 0;
  // Seven items at most, the seventh only in a replay.
  const int item = (RawMouseX - ox) / kItemPitch + 1;
  return item >= 1 && item <= bar_items() && m.enables[item - 1] ? item : 0;
}

int entry_count() { return PopupMenuType == 1 ? MenuState.rows : PopupMenuType == 2 ? bar_items() : 0; }

void light(int entry) {
  if (entry == MenuState.hovered) return;
  MenuState.hovered = entry;
  paint();
}

void release() {
  MenuStateRecord& m = MenuState;
  if (m.graph >= 0) delete_graph(m.graph);
  if (m.image >= 0) delete_soft_image(m.image);
  m.graph = m.image = -1;
}

void run_menu_row(int row) {
  switch (row) {
    case 1: RunQuickButtonAction(2); break;
    case 2: RunQuickButtonAction(1); break;
    case 3: RunQuickButtonAction(4); break;
    case 4: RunQuickButtonAction(3); break;
    case 5:
      if (QuickSave() == 0) OpenConfirmPanel(PanelMessages[PmQuickSave], CpNotice);
      break;
    case 6: QuickLoad(); break;
    default: break;
  }
}

void run_bar_item(int item) {
  switch (item) {
    case 1: OpenConfirmPanel(PanelMessages[PmExit], CpExit); break;
    case 2: OpenConfirmPanel(PanelMessages[PmTitle], CpTitle); break;
    case 3: OpenSaveLoadScreen(1, 0); break;
    case 4: OpenSaveLoadScreen(0, 0); break;
    case 5: OpenConfigScreen(0); break;
    case 6: LoopHooks.set_screen_mode(0); break;
    case 7:
      if (replay()) OpenConfirmPanel(PanelMessages[PmKaiso], CpEndReplay);
      break;
    default: break;
  }
}

}  // namespace

void MenuLabelsInit() {
  static const char* const labels[13] = {"窓消",     "スキップ", "オート",     "ログ",       "Ｑセーブ",
                                         "Ｑロード", "ゲーム終了", "タイトルヘ", "セーブ",     "ロード",
                                         "設定",     "ウィンドウ", "回想を終了"};
  for (int i = 0; i < 13; ++i) MenuLabels[i] = utf8_to_sjis(labels[i]);
}

void MenuLabelsExit() {
  for (std::string& l : MenuLabels) l.clear();
}

void OpenPopupMenu(int type) {
  if (type != 1 && type != 2) return;
  if (MenuLabels[0].empty()) MenuLabelsInit();
  release();
  MenuStateRecord& m = MenuState;
  PopupMenuType = type;
  UpdateMenuItemStates(3);
  for (int32_t& e : m.enables) e = 1;
  int lock = SysVar[S_SaveLockLevel];
  if (type == 1) {
    if (lock >= 1) m.enables[4] = 0;
    if (lock >= 2) m.enables[5] = 0;
    if (SysVar[S_LineAlreadyRead] == 0 && VarG[65] < 2) m.enables[1] = 0;
  } else {
    if (lock >= 1) m.enables[2] = 0;
    if (lock >= 2) m.enables[3] = 0;
    if (lock >= 3) m.enables[4] = 0;
    // Over the configuration and save/load screens nothing acts (they are left with their own
    // buttons); over any other screen of its own (the hidden window, the wheel replay, the battle,
    // the extras viewer) only "ゲーム終了" acts, as in the window's menu bar: the other items would
    // open beneath what stands.
    if (SystemScreenId == 4 || SystemScreenId == 5) {
      for (int32_t& e : m.enables) e = 0;
    } else if (ScreenOverStory()) {
      for (int i = 1; i < 7; ++i) m.enables[i] = 0;
    }
  }
  if (TitleMode == 1) m.enables[1] = 0;
  int sw = EngineConfig.ScreenWidth, sh = EngineConfig.ScreenHeight;
  if (type == 1) {
    m.rows = EngineConfig.SaveScreenLayout[SlQuickSavePage] != 0 ? 6 : 4;
    m.image = make_soft_image_argb(80, m.rows * 20 + 2);
    m.x = MouseX;
    m.y = MouseY;
    if (m.x > sw - 80) m.x = sw - 80;
    if (m.y > sh + 2 - m.rows * 20) m.y = sh + 2 - m.rows * 20;
    // Opened from the keyboard with the pointer beside the game (on the window's menu strip, on
    // a bar of the full screen), it stands inside the game's area.
    if (m.x < 0) m.x = 0;
    if (m.y < 0) m.y = 0;
  } else {
    m.image = make_soft_image_argb(sw, kBarHeight);
  }
  m.hovered = 0;
  m.pointer_entry = -1;
  paint();
}

void ClosePopupMenu() {
  if (PopupMenuType == 0 && MenuState.image < 0) return;
  release();
  MenuState.hovered = 0;
  PopupMenuType = 0;
  UpdateMenuItemStates(0);
}

void DrawPopupMenu() {
  const MenuStateRecord& m = MenuState;
  if (m.graph < 0) return;
  if (PopupMenuType == 1)
    draw_graph(ScreenOffsetX + m.x, ScreenOffsetY + m.y, m.graph, 0);
  else if (PopupMenuType == 2)
    draw_graph(ScreenOffsetX, 0, m.graph, 0);
}

void UpdatePopupMenuHover() {
  MenuStateRecord& m = MenuState;
  if (PopupMenuType == 0) {
    if (RawMouseY >= kBarHeight) m.bar_put_away = 0;
    if (RawMouseY < kBarHeight && ScreenMode != 0 && m.bar_put_away == 0 && !ScriptHeldFromMenu() && ConfirmKind == 0)
      OpenPopupMenu(2);
    return;
  }
  if (PopupMenuType == 2 && RawMouseY >= kBarHeight) {
    ClosePopupMenu();
    return;
  }
  // The hover runs every few frames even while the pointer rests: a row the keys lit stays lit
  // until the pointer reaches another entry.
  const int at = entry_at_pointer();
  if (at == m.pointer_entry) return;
  m.pointer_entry = at;
  light(at);
}

int HandleRightClickOrMenuClick(int flags) {
  if (MovieGraph != -1 || JpegMovieState.fps != 0 || ConfirmKind != 0 || EffectObjectWait != 0) return 0;
  bool right = (flags & 2) != 0;
  if (right && SkipActive) {
    SkipActive = 0;
    SkipRequest = 0;
    SysVar[S_ScriptSkipFlag] = 0;
    return 1;
  }
  if (right && AutoWait != 0) {
    AutoWait = 0;
    return 1;
  }
  if (PopupMenuType == 0) {
    // The extras viewer takes its right clicks itself (back, or closed) also during a game.
    if (!right || GameMode == 4 || GameMode == 5 || SysVar[S_PlayState] == 0 || SystemScreenId != 0) return 0;
    switch (VarG[66]) {
      case 0:
        if (SysVar[S_SaveLockLevel] < 3) OpenPopupMenu(1);
        return 1;
      case 1: RunQuickButtonAction(2); return 1;
      case 2: RunQuickButtonAction(1); return 1;
      case 3:
        switch (EngineConfig.RightClickExtraAction) {
          case 0: RunQuickButtonAction(9); break;
          case 1: RunQuickButtonAction(16); break;
          case 2: RunQuickButtonAction(4); break;
          default: break;  // no action of its own: the click is still taken
        }
        return 1;
      case 4: RunQuickButtonAction(16); return 1;
      default: return 0;
    }
  }
  // The row or item is the one under the pointer at the click, whatever the keys lit.
  const int entry = entry_at_pointer();
  if (PopupMenuType == 1) {
    // A click on a greyed row closes the menu and stays there; one beside the menu closes it and
    // goes on to what it was on.
    const bool on_menu = pointer_on_menu();
    ClosePopupMenu();
    if (right) return 1;
    if (entry == 0) return on_menu ? 1 : 0;
    run_menu_row(entry);
    return 1;
  }
  // The bar: a press on it belongs to it (what lies beneath its strip is not reached); a
  // pointer below it finds it closed.
  if (RawMouseY < 0 || RawMouseY >= kBarHeight) {
    ClosePopupMenu();
    return 0;
  }
  if (!(flags & 1) || entry == 0) return 1;
  ClosePopupMenu();
  run_bar_item(entry);
  return 1;
}

void MovePopupMenuEntry(int step) {
  const int n = entry_count();
  if (n <= 0 || step == 0) return;
  const MenuStateRecord& m = MenuState;
  int entry = m.hovered;
  for (int tried = 0; tried < n; ++tried) {
    if (entry == 0)
      entry = step > 0 ? 1 : n;
    else
      entry = (entry - 1 + (step > 0 ? 1 : n - 1)) % n + 1;
    if (m.enables[entry - 1]) {
      light(entry);
      return;
    }
  }
}

void PutAwayPopupMenu() {
  if (PopupMenuType == 2) MenuState.bar_put_away = 1;
  ClosePopupMenu();
}

void ChoosePopupMenuEntry() {
  const int type = PopupMenuType, entry = MenuState.hovered;
  if (entry == 0) {
    PutAwayPopupMenu();
    return;
  }
  ClosePopupMenu();
  if (type == 1)
    run_menu_row(entry);
  else if (type == 2)
    run_bar_item(entry);
}

void CloseStalePopupMenu() {
  if (PopupMenuType == 0) return;
  bool stale = ScriptHeldFromMenu() || ConfirmKind != 0;
  // The right-click menu serves the game's own modes with no screen over them; the top bar the
  // full-screen modes, over play and the screens whose pointer it follows.
  const int screen = SystemScreenId;
  if (PopupMenuType == 1) stale = stale || screen != 0 || GameMode < 1 || GameMode > 3;
  if (PopupMenuType == 2) stale = stale || ScreenMode == 0 || screen == 2 || screen > 5;
  if (stale) ClosePopupMenu();
}

void ResetPopupMenu() {
  release();
  MenuState = MenuStateRecord();
  MenuLabelsExit();
}
