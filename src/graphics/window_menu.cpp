// The window menu bar and its item states (see window_menu.h).
#include "graphics/window_menu.h"

#include "core/engine_config.h"
#include "core/mode_cells.h"
#include "graphics/movie.h"
#include "graphics/quick_button_bar.h"
#include "platform/kit.h"
#include "platform/sjis.h"
#include "script/script_cells.h"
#include "script/script_state.h"
#include "script/script_vars.h"

int32_t SaveDisabled = 0;

namespace {

// Whether the items were last set while something held the script (see FollowScriptHold).
bool HoldShown = false;
// Whether they were last set while the extras stood over the story (see FollowScriptHold).
bool ExtrasShown = false;

// The battle, the extras viewer, the choice tree and the per-game scene are screens of their own
// over the story: the game items wait until they close, as under the system screens. (The staff
// roll has a bar of its own.)
bool extras_screen_open() { return GameMode == 4 || GameMode == 5 || GameMode == 9 || GameMode == 10; }

}  // namespace

bool ScriptHeldFromMenu() { return EffectObjectWait != 0 || MovieGraph != -1 || JpegMoviePlaying(); }

const WindowMenuTexts& MenuTexts() {
  static const WindowMenuTexts t = {
      utf8_to_sjis("ゲーム終了"), utf8_to_sjis("タイトルへ戻る"), utf8_to_sjis("セーブ"),
      utf8_to_sjis("ロード"),     utf8_to_sjis("設定"),           utf8_to_sjis("最大化"),
      utf8_to_sjis("標準サイズ"), utf8_to_sjis("回想終了"),       utf8_to_sjis("終了")};
  return t;
}

namespace {

// The switches of the items: ゲーム終了; セーブ; ロード; 設定 with the items that follow it; タイトルへ戻る.
struct MenuSwitches {
  int end = 1, save = 1, load = 1, settings = 1, title = 1;
};

// The staff roll's bar stands (see ShowStaffRollMenu).
bool StaffRollBar = false;

// The switches last put on the bar (all off after GreyWindowMenu): an item put in later follows them.
MenuSwitches Shown;

// The one rule of the items' states, for restriction kind 0 (normal) .. 3 (all game items greyed).
MenuSwitches menu_switches(int kind) {
  MenuSwitches s;
  if (SystemScreenId == 4 || ScriptMenuReady == 0) s.end = 0;
  if (kind == 1) s.save = 0;
  if (kind == 2) s.save = s.load = 0;
  if (kind == 3) s.title = s.settings = s.save = s.load = 0;
  int lock = SysVar[S_SaveLockLevel];
  if (lock == 1) s.save = 0;
  if (lock == 2) s.save = s.load = 0;
  if (lock == 3) s.title = s.settings = s.save = s.load = 0;
  // Before the script set its save rules every game item stays greyed, and there is nothing to
  // save outside a game.
  if (ScriptMenuReady == 0) s.title = s.settings = s.save = s.load = 0;
  if (SysVar[S_PlayState] != 1) s.save = 0;
  // Over a screen of its own, an open panel or an open popup menu the game items would open
  // beneath what is drawn: they stay greyed while it stands, whoever sets the items meanwhile.
  // From the save/load screen "タイトルへ戻る" acts (its yes leaves the screen for the title), once
  // the script set its save rules.
  if (ScreenOverStory() || ConfirmKind != 0 || PopupMenuType != 0) {
    s.title = s.settings = s.save = s.load = 0;
    const bool save_load_alone = SystemScreenId == 5 && ConfirmKind == 0 && PopupMenuType == 0 && !extras_screen_open();
    if (save_load_alone && ScriptMenuReady != 0) s.title = 1;
  }
  // While a movie or effect objects hold the script the input side throws the save, load and
  // settings items away (the end and title items wait until the hold is over, then act); a
  // JPEG-sequence movie greys the title item too.
  if (ScriptHeldFromMenu()) {
    s.settings = s.save = s.load = 0;
    if (JpegMoviePlaying()) s.title = 0;
  }
  if (TitleMode == 1) s.title = 0;
  // The staff roll's one item goes to the title at once.
  if (StaffRollBar) s.title = 1;
  return s;
}

// Puts the switches on the bar's items (an item not in the bar is passed over).
void show_switches(const MenuSwitches& s) {
  Shown = s;
  HoldShown = ScriptHeldFromMenu();
  ExtrasShown = extras_screen_open();
  const WindowMenuTexts& m = MenuTexts();
  set_menu_item_enabled(m.game_end, s.end);
  set_menu_item_enabled(m.save, s.save);
  set_menu_item_enabled(m.load, s.load);
  for (const std::string* t : {&m.settings, &m.quit, &m.replay_end, &m.maximise, &m.standard_size})
    set_menu_item_enabled(*t, s.settings);
  set_menu_item_enabled(m.to_title, s.title);
}

// "ゲーム終了" or "タイトルへ戻る" chosen while the script was held, to act once the hold is over.
std::string DeferredChoice;

}  // namespace

bool ScreenOverStory() { return SystemScreenId >= 1 || extras_screen_open(); }

void BuildWindowMenu(int add) {
  const WindowMenuTexts& m = MenuTexts();
  clear_menu();
  // The flag says whether "標準サイズ" stands in the bar, so that the next resize offers it again.
  StandardSizeItemShown = 0;
  if (ScreenMode != 0) return;
  if (add == 1 && StaffRollBar) {
    add_menu_item(m.to_title);
  } else if (add == 1) {
    for (const std::string* t : {&m.game_end, &m.to_title, &m.save, &m.load, &m.settings, &m.maximise})
      add_menu_item(*t);
    if (WindowScale != 1.0) ShowStandardSizeItem(true);
    if (SysVar[S_PlayState] == 2) add_menu_item(m.replay_end, m.quit);
  }
  // A bar built while a screen, a panel or a menu stands, or while the script is held (the
  // display mode changed meanwhile), is set as the item states are.
  show_switches(menu_switches(0));
}

void ShowStaffRollMenu(bool on) {
  StaffRollBar = on;
  BuildWindowMenu(1);
}

void ShowStandardSizeItem(bool shown) {
  const std::string& item = MenuTexts().standard_size;
  if (!shown) {
    delete_menu_item(item);
    StandardSizeItemShown = 0;
    return;
  }
  if (StandardSizeItemShown != 0 || StaffRollBar) return;
  add_menu_item(item);
  set_menu_item_enabled(item, Shown.settings);
  StandardSizeItemShown = 1;
}

int UpdateMenuItemStates(int kind) {
  const MenuSwitches s = menu_switches(kind);
  show_switches(s);
  SaveDisabled = s.save == 0 ? 1 : 0;
  HoveredQuickButton = 0;
  return 0;
}

void DeferMenuChoice(const std::string& item) { DeferredChoice = item; }

std::string TakeDeferredMenuChoice() {
  if (DeferredChoice.empty() || ScriptHeldFromMenu()) return std::string();
  std::string item;
  item.swap(DeferredChoice);
  // What the game came to meanwhile may have greyed the item (the title screen, a screen or a
  // panel that opened): then it is dropped, as a grey item is never chosen.
  const WindowMenuTexts& m = MenuTexts();
  const MenuSwitches s = menu_switches(0);
  if ((item == m.game_end && s.end == 0) || (item == m.to_title && s.title == 0)) return std::string();
  return item;
}

void GreyWindowMenu() {
  const WindowMenuTexts& m = MenuTexts();
  Shown = MenuSwitches{0, 0, 0, 0, 0};
  for (const std::string* t : {&m.game_end, &m.to_title, &m.save, &m.load, &m.settings, &m.maximise,
                               &m.standard_size, &m.replay_end, &m.quit})
    set_menu_item_enabled(*t, 0);
}

void FollowScriptHold() {
  if (ScriptHeldFromMenu() != HoldShown || extras_screen_open() != ExtrasShown) UpdateMenuItemStates(0);
}

void ResetWindowMenu() {
  SaveDisabled = 0;
  Shown = MenuSwitches();
  StaffRollBar = false;
  HoldShown = false;
  ExtrasShown = false;
  DeferredChoice.clear();
}
