// Temporary stand-ins (see input_pending.h).
#include "engine/input_pending.h"

// Function-local static: built on first call, then the same cells are returned every time.
InputCells& input_cells() {
  static InputCells c;
  return c;
}
InputHooks& input_hooks() {
  static InputHooks h;
  return h;
}
// Assigning fresh structs restores MovieGraph -1, JpegMoviePlaying 0 and empty hooks.
void ResetInputStandIns() {
  input_cells() = InputCells{};
  input_hooks() = InputHooks{};
}
