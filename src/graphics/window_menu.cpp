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

void BuildWindowMenu(int add) {
  const WindowMenuTexts& m = MenuTexts();
  clear_menu();
  // The flag says whether "標準サイズ" stands in the bar, so that the next resize offers it again.
  StandardSizeItemShown = 0;
  if (ScreenMode != 0) return;
  if (add == 1) {
    for (const std::string* t : {&m.game_end, &m.to_title, &m.save, &m.load, &m.settings, &m.maximise})
      add_menu_item(*t);
    if (WindowScale != 1.0) {
      add_menu_item(m.standard_size);
      StandardSizeItemShown = 1;
    }
    if (SysVar[S_PlayState] == 2) add_menu_item(m.replay_end, m.quit);
  }
  auto grey = [](const std::string& t) { set_menu_item_enabled(t, 0); };
  HoldShown = ScriptHeldFromMenu();
  ExtrasShown = extras_screen_open();
  if (ScriptMenuReady == 0) grey(m.game_end);
  if (SystemScreenId == 4 || ScriptMenuReady == 0) {
    for (const std::string* t : {&m.load, &m.save, &m.settings, &m.quit, &m.maximise, &m.replay_end,
                                 &m.standard_size, &m.to_title})
      grey(*t);
    return;
  }
  // A bar built while a screen, a panel or a menu stands over play, or while a movie or effect
  // objects hold the script (the display mode changed meanwhile), greys what cannot act then, as
  // the item states do.
  const int screen = SystemScreenId;
  const bool over = screen >= 1 || ConfirmKind != 0 || PopupMenuType != 0 || extras_screen_open();
  if (over || ScriptHeldFromMenu()) {
    for (const std::string* t : {&m.save, &m.load, &m.settings, &m.quit, &m.maximise, &m.replay_end, &m.standard_size})
      grey(*t);
    if ((over && (screen != 5 || ConfirmKind != 0 || PopupMenuType != 0 || extras_screen_open())) || JpegMoviePlaying())
      grey(m.to_title);
  }
  int lock = SysVar[S_SaveLockLevel];
  if (SysVar[S_PlayState] == 1) {
    if (lock >= 1) grey(m.save);
    if (lock >= 2) grey(m.load);
    if (lock == 3)
      for (const std::string* t : {&m.settings, &m.quit, &m.maximise}) grey(*t);
  } else {
    grey(m.save);
    if (lock == 2 || lock == 3) grey(m.load);
  }
  if (TitleMode == 1) grey(m.to_title);
}

namespace {

// The switches of the items: ゲーム終了; セーブ; ロード; 設定 with the items that follow it; タイトルへ戻る.
struct MenuSwitches {
  int end = 1, save = 1, load = 1, settings = 1, title = 1;
};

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
  // The rules of the bar as it is built hold here too: before the script set its save rules
  // every game item stays greyed, and there is nothing to save outside a game.
  if (ScriptMenuReady == 0) s.title = s.settings = s.save = s.load = 0;
  if (SysVar[S_PlayState] != 1) s.save = 0;
  if (SystemScreenId >= 2) {
    s.title = s.settings = s.save = s.load = 0;
    if (SystemScreenId == 5) s.title = 1;
  }
  // Over the hidden window, an open panel, an open popup menu, the battle or the extras the game
  // items would open beneath what is drawn: they stay greyed while it stands, whoever sets the
  // items meanwhile.
  if (SystemScreenId == 1 || ConfirmKind != 0 || PopupMenuType != 0 || extras_screen_open())
    s.title = s.settings = s.save = s.load = 0;
  // While a movie or effect objects hold the script the input side throws the save, load and
  // settings items away (the end and title items wait until the hold is over, then act); a
  // JPEG-sequence movie greys the title item too.
  if (ScriptHeldFromMenu()) {
    s.settings = s.save = s.load = 0;
    if (JpegMoviePlaying()) s.title = 0;
  }
  if (TitleMode == 1) s.title = 0;
  return s;
}

// "ゲーム終了" or "タイトルへ戻る" chosen while the script was held, to act once the hold is over.
std::string DeferredChoice;

}  // namespace

int UpdateMenuItemStates(int kind) {
  const MenuSwitches s = menu_switches(kind);
  HoldShown = ScriptHeldFromMenu();
  ExtrasShown = extras_screen_open();
  const WindowMenuTexts& m = MenuTexts();
  set_menu_item_enabled(m.game_end, s.end);
  set_menu_item_enabled(m.save, s.save);
  set_menu_item_enabled(m.load, s.load);
  for (const std::string* t : {&m.settings, &m.quit, &m.replay_end, &m.maximise, &m.standard_size})
    set_menu_item_enabled(*t, s.settings);
  set_menu_item_enabled(m.to_title, s.title);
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
  for (const std::string* t : {&m.game_end, &m.to_title, &m.save, &m.load, &m.settings, &m.maximise,
                               &m.standard_size, &m.replay_end, &m.quit})
    set_menu_item_enabled(*t, 0);
}

void FollowScriptHold() {
  if (ScriptHeldFromMenu() != HoldShown || extras_screen_open() != ExtrasShown) UpdateMenuItemStates(0);
}

void ResetWindowMenu() {
  SaveDisabled = 0;
  HoldShown = false;
  ExtrasShown = false;
  DeferredChoice.clear();
}
