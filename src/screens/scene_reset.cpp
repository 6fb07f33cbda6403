// Closing every screen and mode and emptying the scene, and the return to the viewer that starts
// with it.
#include "screens/scene_reset.h"

#include <string>

#include "core/mode_cells.h"
#include "extras/extras.h"
#include "extras/viewer.h"
#include "graphics/background.h"
#include "graphics/effect_objects.h"
#include "graphics/message_layout.h"
#include "graphics/scene_objects.h"
#include "graphics/text_page.h"
#include "graphics/text_window.h"
#include "screens/backlog.h"
#include "screens/choices.h"
#include "screens/config_screen.h"
#include "screens/popup_menu.h"
#include "screens/save_load_screen.h"
#include "screens/screens.h"
#include "screens/seltree.h"
#include "script/script_cells.h"
#include "script/script_context.h"
#include "script/script_state.h"
#include "script/script_vars.h"
#include "sound/sound.h"

// The system screen is closed by its id first, then the scene's objects, sounds and script cells
// are emptied, and the game mode is ended last. Case 1 has nothing to close and only clears the
// id.
void ResetScene() {
  ClosePopupMenu();
  SetWindowStyle(0);
  switch (SystemScreenId) {
    case 1: SystemScreenId = 0; break;
    case 2: CloseBacklogScreen(); break;
    case 3: LeaveWheelReplay(); break;
    case 4: CloseConfigScreen(1); break;
    case 5: CloseSaveLoadScreen(); break;
    case 6: CloseTitleOverlay(); break;
    default: break;
  }
  ReleaseBackground();
  ReleaseZoomAndOverlay();
  StopManpu(-1);
  DeleteFreeSprite(-1);
  RunOnCount = 0;
  DeleteObject(-1);
  SetFace("", -1);
  StopVoice();
  StopSE();
  PlayLoopVoice("");
  PlayBGM(0);
  StopLoopSE(255);
  StopCachedSounds();
  ChoiceCancelTarget = 0;
  SysVar[26] = SysVar[15] = SysVar[20] = SysVar[14] = 0;
  SysVar[803] = -1;
  SetWindowStyle(0);
  // When SysVar[1] is 2 the viewer is closed here and the cell goes back to 0, whatever the game
  // mode.
  if (SysVar[1] == 2) {
    CloseViewer();
    SysVar[1] = 0;
  }
  // Modes 2 to 5 are ended here and put back to GameMode 1. Modes 7 and 9 are left to their own
  // close calls; CloseSeltree sets GameMode 1 itself.
  switch (GameMode) {
    case 2: EndTextChoices(); GameMode = 1; break;
    case 3: EndMapChoice(); GameMode = 1; break;
    case 4: EndBattle(); GameMode = 1; break;
    case 5: CloseViewer(); GameMode = 1; break;
    case 7: AbortStaffRoll(); break;
    case 9: CloseSeltree(); break;
    default: break;
  }
  WaitState = 0;
  ClearTextPage();
}

// CallDepth is zeroed before the reset, but the resume below then sets the call level from
// ReplayCallDepth, the depth recorded when the replayed scene was started. The viewer page opens
// last, so it is built on the emptied scene.
void ReturnToViewer() {
  ViewerState& v = Viewer;
  CallDepth = 0;
  ResetScene();
  SysVar[S_PlayState] = 0;
  SetBackground("S000", -1);
  ClearSprites(1);
  SkipActive = SkipRequest = 0;
  SysVar[S_ScriptSkipFlag] = 0;
  // The viewer's script goes on at its own call level: a scene that opened the viewer from a CALL
  // still returns to its caller afterwards.
  ResumeScript(v.return_script, v.return_offset, v.return_block_depth, ReplayCallDepth);
  WaitState = 0;
  SysVar[S_TextWindowShown] = 0;
  OpenViewerPage(v.page);
}
