#pragma once
// Temporary stand-ins for what input dispatch needs from units that have not landed yet:
// mode words and display cells of the game step, and the handlers of screens and modes. The
// handlers default to doing nothing (and not consuming the event).
#include <cstdint>
#include <functional>
#include <string>

struct InputCells {
  int32_t MovieGraph = -1;       // graph of a kit movie playing
  int32_t JpegMoviePlaying = 0;  // a JPEG-sequence movie plays
};
InputCells& input_cells();

struct InputHooks {
  std::function<void(int)> open_save_load_screen;      // 0 save, 1 load
  std::function<void()> end_movie_by_click;
  std::function<void()> viewer_wheel;
  std::function<void()> battle_wheel;
  std::function<void()> enter_wheel_replay;
  std::function<void()> open_backlog_screen;
  std::function<void()> wheel_replay_wheel;
};
InputHooks& input_hooks();
// Cells and hooks back to their defaults.
void ResetInputStandIns();
