#pragma once
// The window menu bar (windowed display mode only) and the states of its items, which follow the
// game: what the script allows (SAVECTRL), the open screen, the title and the replay.
#include <cstdint>
#include <string>

// The items, addressed by their Shift-JIS text.
struct WindowMenuTexts {
  std::string game_end, to_title, save, load, settings, maximise, standard_size, replay_end, quit;
};
const WindowMenuTexts& MenuTexts();

// 1: quick saves are refused (the last UpdateMenuItemStates greyed saving).
extern int32_t SaveDisabled;

// Clears the bar; in the window mode with add 1 puts the items in and sets them as
// UpdateMenuItemStates(0) does.
void BuildWindowMenu(int add);
// Sets the items by restriction kind 0 (normal) .. 3 (all game items greyed). Returns 0. This is
// the one rule of the items' states; the bar built by BuildWindowMenu follows it.
int UpdateMenuItemStates(int kind);
// While the staff roll runs (on) the bar holds only "タイトルへ戻る", lit, also when it is built
// again (a trip to full screen and back); off puts the game's bar back.
void ShowStaffRollMenu(bool on);
// Puts "標準サイズ" in the bar (lit as "設定" was last set; not in the staff roll's bar) or takes
// it out; StandardSizeItemShown says whether it stands.
void ShowStandardSizeItem(bool shown);
// True while a screen of its own stands over the story: a system screen (the hidden text window,
// the backlog, the wheel replay, the configuration and save/load screens, the panic picture), the
// battle, the extras viewer, the choice tree or the per-game scene. The game items of the menu bar
// and of the top bar are greyed then.
bool ScreenOverStory();
// True while a movie or effect objects hold the script: the window menu's save, load and
// settings items are thrown away then (and greyed).
bool ScriptHeldFromMenu();
// Sets the items again when a movie or effect objects started or stopped holding the script, or
// the extras (viewer, choice tree, per-game scene) opened or closed, since they were last set;
// called once a frame before the menu is read.
void FollowScriptHold();
// "ゲーム終了" and "タイトルへ戻る" chosen while a movie or effect objects hold the script act once
// the hold is over: the input side keeps the choice here (the last one counts) and takes it back
// when nothing holds the script any more; an item greyed by then is dropped (empty text).
void DeferMenuChoice(const std::string& item);
std::string TakeDeferredMenuChoice();
// Greys every item of the bar (a message that waits for the player stands over everything); the
// next UpdateMenuItemStates sets them again.
void GreyWindowMenu();
void ResetWindowMenu();
