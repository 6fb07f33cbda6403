// Temporary stand-ins (see input_pending.h).
#include "engine/input_pending.h"

#include "core/mode_cells.h"
#include "graphics/text_page.h"
#include "screens/save_load.h"
#include "script/script_cells.h"
#include "script/script_vars.h"

namespace {
// Of the quick-button actions, quick save (5) and quick load (6) are built: the keys S and L
// reach them until the quick-button bar takes over its actions.
InputHooks default_hooks() {
  InputHooks d;
  d.run_quick_button_action = [](int action) {
    if (action == 5) {
      ShowAllGlyphsIfTyping();
      QuickSave();
    } else if (action == 6 && SysVar[S_SaveLockLevel] <= 1 && !BlockingFrameActive) {
      // Not inside a blocking animation: the load would replace the script under it.
      ShowAllGlyphsIfTyping();
      QuickLoad();
    }
  };
  return d;
}
}  // namespace

InputHooks& input_hooks() {
  static InputHooks h = default_hooks();
  return h;
}
void ResetInputStandIns() { input_hooks() = default_hooks(); }
