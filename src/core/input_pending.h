#pragma once
// Temporary stand-ins for what input dispatch needs from units that have not landed yet:
// mode words and display cells of the game step, and the handlers of screens and modes. The
// handlers default to doing nothing (and not consuming the event).
#include <cstdint>
#include <functional>
#include <string>

struct InputCells {
  int32_t ScreenMode = 0;          // 0 windowed, 1 full screen, 2 pseudo full screen
  double WindowScale = 1.0;
  int32_t ConfirmKind = 0;         // open confirmation panel (1 = name entry)
  int32_t ScreenEffectState = 0;
  int32_t SleepTimer = 0;
  int32_t FrameCounter = 0;
  int32_t MovieGraph = -1;
  int32_t JpegMoviePlaying = 0;
  int32_t ChoiceCancelTarget = 0;
  int32_t BlockDepth = 0;
  int32_t CallDepth = 0;
  int32_t MoviePlayMode = 0;
};
InputCells& input_cells();

struct InputHooks {
  std::function<void()> reset_scene;
  std::function<void(const std::string&)> run_script;  // a jump to the script's start
  std::function<void()> setup_sprite_positions;
  std::function<void(int)> open_save_load_screen;      // 0 save, 1 load
  std::function<void()> open_config_screen;
  std::function<void(int)> open_confirm_panel;         // kind
  std::function<void(int)> set_screen_mode;
  std::function<void()> leave_pseudo_full_screen;
  std::function<bool(int)> right_click_or_menu_click;  // pressed bits -> taken
  std::function<void()> confirm_panel_click;
  std::function<bool(int, int)> screen_mouse_down;     // screen, bits -> taken
  std::function<bool(int, int)> screen_mouse_up;
  std::function<void(int)> screen_mouse_move;
  std::function<bool(int)> screen_wheel;
  std::function<bool(int, int)> mode_mouse_down;       // game mode, bits
  std::function<bool(int, int)> mode_mouse_up;
  std::function<void(int)> mode_mouse_move;
  std::function<void()> stop_voice;
  std::function<void()> end_movie_by_click;
  std::function<void()> cut_transition;
  std::function<void()> finish_manpu_waits;
  std::function<void()> update_quick_button_hover;
  std::function<bool(int)> quick_button_click;
  std::function<void()> viewer_wheel;
  std::function<void()> battle_wheel;
  std::function<void()> enter_wheel_replay;
  std::function<void()> open_backlog_screen;
  std::function<void()> wheel_replay_wheel;
  std::function<void(int)> run_quick_button_action;
  std::function<void(int)> update_menu_item_states;
  std::function<void()> set_title_background;          // "S000", transition 1
};
InputHooks& input_hooks();
