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
  const bool over = screen >= 1 || ConfirmKind != 0 || PopupMenuType != 0;
  if (over || ScriptHeldFromMenu()) {
    for (const std::string* t : {&m.save, &m.load, &m.settings, &m.quit, &m.maximise, &m.replay_end, &m.standard_size})
      grey(*t);
    if ((over && (screen != 5 || ConfirmKind != 0 || PopupMenuType != 0)) || JpegMoviePlaying()) grey(m.to_title);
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

int UpdateMenuItemStates(int kind) {
  int end = 1, save = 1, load = 1, settings = 1, title = 1;
  if (SystemScreenId == 4 || ScriptMenuReady == 0) end = 0;
  if (kind == 1) save = 0;
  if (kind == 2) save = load = 0;
  if (kind == 3) title = settings = save = load = 0;
  int lock = SysVar[S_SaveLockLevel];
  if (lock == 1) save = 0;
  if (lock == 2) save = load = 0;
  if (lock == 3) title = settings = save = load = 0;
  // The rules of the bar as it is built hold here too: before the script set its save rules
  // every game item stays greyed, and there is nothing to save outside a game.
  if (ScriptMenuReady == 0) title = settings = save = load = 0;
  if (SysVar[S_PlayState] != 1) save = 0;
  if (SystemScreenId >= 2) {
    title = settings = save = load = 0;
    if (SystemScreenId == 5) title = 1;
  }
  // Over the hidden window, an open panel or an open popup menu the game items would open beneath
  // what is drawn: they stay greyed while it stands, whoever sets the items meanwhile.
  if (SystemScreenId == 1 || ConfirmKind != 0 || PopupMenuType != 0) title = settings = save = load = 0;
  // While a movie or effect objects hold the script the input side throws the save, load and
  // settings items away (the end and title items wait until the hold is over, then act); a
  // JPEG-sequence movie greys the title item too.
  if (ScriptHeldFromMenu()) {
    settings = save = load = 0;
    if (JpegMoviePlaying()) title = 0;
  }
  HoldShown = ScriptHeldFromMenu();
  if (TitleMode == 1) title = 0;
  const WindowMenuTexts& m = MenuTexts();
  set_menu_item_enabled(m.game_end, end);
  set_menu_item_enabled(m.save, save);
  set_menu_item_enabled(m.load, load);
  for (const std::string* t : {&m.settings, &m.quit, &m.replay_end, &m.maximise, &m.standard_size})
    set_menu_item_enabled(*t, settings);
  set_menu_item_enabled(m.to_title, title);
  SaveDisabled = save == 0 ? 1 : 0;
  HoveredQuickButton = 0;
  return 0;
}

void FollowScriptHold() {
  if (ScriptHeldFromMenu() != HoldShown) UpdateMenuItemStates(0);
}

void ResetWindowMenu() {
  SaveDisabled = 0;
  HoldShown = false;
}
