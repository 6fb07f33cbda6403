#pragma once
// Temporary stand-ins for what input dispatch needs from units that have not landed yet:
// mode words and display cells of the game step, and the handlers of screens and modes. The
// handlers default to doing nothing (and not consuming the event).
#include <cstdint>
#include <functional>
#include <string>

struct InputHooks {
  std::function<void()> open_config_screen;
  std::function<bool(int)> quick_button_click;
  std::function<void(int)> run_quick_button_action;
};
InputHooks& input_hooks();
// Cells and hooks back to their defaults.
void ResetInputStandIns();
