#include "engine/game_step.h"

#include <algorithm>
#include <iterator>

#include "core/loop_hooks.h"
#include "engine/display_modes.h"
#include "engine/frame_loop.h"
#include "engine/input_dispatch.h"
#include "script/script_context.h"
#include "interpreter/script_interp.h"
#include "script/script_vars.h"

#include "graphics/background.h"
#include "graphics/composer.h"
#include "screens/frame_composer.h"
#include "graphics/effect_objects.h"
#include "interpreter/sync_commands.h"
#include "script/sync_queue.h"
#include "graphics/picture_cache.h"
#include "graphics/message_layout.h"
#include "graphics/text_page.h"
#include "graphics/text_renderers.h"
#include "graphics/text_window.h"
#include "extras/extras.h"
#include "graphics/movie.h"
#include "graphics/scene_objects.h"
#include "platform/clock.h"
#include "platform/kit.h"
#include "screens/choices.h"
#include "screens/screens.h"
#include "sound/sound.h"

int (*RunInstructionCall)(int context) = RunScriptInstruction;

namespace {

// The script work one frame runs at most, in plain instructions (ScriptWork): 200000 plain
// instructions, 200 commands or 10 instructions that go to the disk. Whatever ends the loop
// otherwise (a wait, the 12-ms budget), a script that never waits cannot hold the frame past it:
// the frame ends, is shown, and play goes on in the next one. The bound matters where the clock
// does not move while the interpreter runs (the headless host's) and where the run-on counts
// pass over the budget; no script that waits in time reaches it.
constexpr int64_t kMaxWorkPerFrame = 200000;

void StepStaffRollMode() {
  if (StaffRollWantsLine()) RunScriptInstruction(0);
  StepStaffRoll();
}

void StepBattleMode() {
  StepManpu();
  StepBattle();
}

// The configuration screen's handlers in the table's form.
int ClickConfigScreen(int buttons) {
  HandleConfigClick(buttons);
  return 1;
}
int ReleaseConfigScreen(int) {
  HandleConfigMouseUp();
  return 1;
}
int HoverConfigScreen() {
  UpdateConfigHover();
  return 0;
}
// Script play: the pointer over the quick-button bar.
int HoverScriptPlay() {
  UpdateQuickButtonHover();
  return 0;
}
// Text choices: the quick-button bar takes its clicks first.
int ClickTextChoices(int buttons) {
  if (HandleQuickButtonClick(buttons)) return 1;
  HandleChoiceClick(buttons);
  return 1;
}
int HoverTextChoices() {
  UpdateQuickButtonHover();
  UpdateChoiceHover();
  return 0;
}
// Map choices: the quick-button bar only while the map lies over the scene.
int ClickMapChoice(int buttons) {
  if (MapOverScene == 1 && HandleQuickButtonClick(buttons)) return 1;
  HandleChoiceClick(buttons);
  return 1;
}
int HoverMapChoice() {
  UpdateChoiceHover();
  if (MapOverScene == 1) UpdateQuickButtonHover();
  return 0;
}

}  // namespace

namespace {

const ScreenOperations kSystemScreenStart[8] = {
    {},
    {nullptr, ClickHiddenWindow, nullptr, nullptr, nullptr, nullptr, nullptr},
    {StepBacklogHoldScroll, HandleBacklogClick, HandleBacklogMouseUp, UpdateBacklogHover, HandleBacklogWheel,
     DrawBacklogScreen, MakeBacklogGraphs},
    {nullptr, HandleWheelReplayClick, nullptr, nullptr, HandleWheelReplayWheel, nullptr, nullptr},
    {StepConfigClickGuard, ClickConfigScreen, ReleaseConfigScreen, HoverConfigScreen, nullptr, nullptr, nullptr},
    {nullptr, HandleSaveLoadClick, nullptr, UpdateSaveLoadHover, nullptr, DrawSaveLoadScreen, MakeSaveLoadGraphs},
    {StepTitleOverlay, HandleTitleOverlayClick, HandleTitleOverlayMouseUp, UpdateTitleOverlayHover,
     HandleTitleOverlayWheel, nullptr, nullptr},
    {nullptr, ClickPanicPicture, nullptr, nullptr, nullptr, nullptr, nullptr},
};

const ScreenOperations kGameModeStart[11] = {
    {},
    {StepScriptPlay, nullptr, nullptr, HoverScriptPlay, nullptr, nullptr, nullptr},
    {StepManpu, ClickTextChoices, nullptr, HoverTextChoices, nullptr, nullptr, nullptr},
    {nullptr, ClickMapChoice, nullptr, HoverMapChoice, nullptr, nullptr, nullptr},
    {StepBattleMode, HandleBattleClick, HandleBattleMouseUp, UpdateBattleHover, nullptr, nullptr, nullptr},
    {StepViewerScroll, HandleViewerClick, HandleViewerMouseUp, UpdateViewerHover, nullptr, nullptr, nullptr},
    {},
    {StepStaffRollMode, HandleStaffRollClick, nullptr, nullptr, nullptr, nullptr, nullptr},
    {},
    {nullptr, HandleSeltreeClick, HandleSeltreeMouseUp, UpdateSeltreeHover, nullptr, DrawSeltree, MakeSeltreeGraphs},
    {nullptr, HandleTitleSceneClick, nullptr, nullptr, nullptr, nullptr, nullptr},
};

}  // namespace

ScreenOperations SystemScreenOperations[8];
ScreenOperations GameModeOperations[11];

void ResetGameStepTables() {
  std::copy(std::begin(kSystemScreenStart), std::end(kSystemScreenStart), SystemScreenOperations);
  std::copy(std::begin(kGameModeStart), std::end(kGameModeStart), GameModeOperations);
  RunInstructionCall = RunScriptInstruction;
}

namespace {
// The tables hold their start entries from program start on.
const bool kTablesFilled = (ResetGameStepTables(), true);
}  // namespace



void RunInterpreterLoop() {
  const int64_t start = ScriptWork;
  // Each instruction counts at least one, whoever runs it.
  for (int64_t count = 0; count < kMaxWorkPerFrame && ScriptWork - start < kMaxWorkPerFrame; ++count) {
    // A command that ended script play (a nesting error, a choice, the viewer) ends the loop.
    if (GameMode != 1) return;
    int c = RunInstructionCall(0);
    if (RunOnCount > 0) {
      --RunOnCount;
      YieldRequest = 0;
      continue;
    }
    if (SysVar[29] > 0) {
      --SysVar[29];
      YieldRequest = 0;
      continue;
    }
    if (YieldRequest) {
      YieldRequest = 0;
      RunOnCount = 0;
      return;
    }
    if (ScreenEffectState) return;
    if (c == 1) return;
    if (c != 0) continue;
    if (ElapsedMs(FrameStartTime, get_now_ms()) > 12) return;
  }
}

void StepScriptPlay() {
  if (SkipActive) {
    if (WaitState == 1) {
      ClearTextPage();
      WaitState = 0;
    } else if (WaitState == 2) {
      WaitState = 0;
    }
  }
  switch (WaitState) {
    case 0:
      RunInterpreterLoop();
      break;
    case 1:
    case 2:
      if (TypingState == 0 && AutoWait != 0 && AutoCounter != 0) {
        --AutoCounter;
        // Auto mode waits for the voice to end.
        if (AutoCounter == 0 && IsVoicePlaying()) AutoCounter = 1;
        if (AutoCounter == 0) {
          if (WaitState == 1) ClearTextPage();
          WaitState = 0;
        }
      }
      break;
    case 3:
      if (!IsVoicePlaying()) WaitState = 0;
      break;
    case 4:
      if (!IsSEPlaying()) WaitState = 0;
      break;
    case 5:
      if (!IsVoicePlaying() && !IsSEPlaying()) WaitState = 0;
      break;
    case 7:
      if (SysVar[152] == 0) WaitState = 0;
      break;
    default:
      break;
  }
  RunDueSyncCommands();
  StepManpu();
}

void GameStep() {
  UpdateSound();
  if (ProcessInput()) {
    ComposeFrame();
    return;
  }
  // A save that could not be written is told as soon as no panel stands.
  if (ConfirmKind == 0) TellSaveFailure();
  if (SleepTimer != 0) {
    int64_t left = static_cast<int64_t>(SleepTimer) - 16 - 16 * static_cast<int64_t>(FrameSkipTicks);
    SleepTimer = left < 0 ? 0 : static_cast<int32_t>(left);
    ComposeFrame();
    return;
  }
  if (ScreenEffectState != 0 || ConfirmKind != 0) {
    ComposeFrame();
    return;
  }
  if (SystemScreenId == 0 && PreviousSystemScreenId != 0) UpdateQuickButtonHover();
  PreviousSystemScreenId = SystemScreenId;
  switch (SystemScreenId) {
    case 1:
    case 3:
    case 5:
      break;
    case 2:
    case 4:
    case 6:
      if (SystemScreenOperations[SystemScreenId].step) SystemScreenOperations[SystemScreenId].step();
      break;
    default:
      if (GameMode >= 0 && GameMode <= 10 && GameModeOperations[GameMode].step) GameModeOperations[GameMode].step();
      break;
  }
  ComposeFrame();
}

int RunBlockingFrame() {
  FrameStartTime = get_now_ms();
  BlockingFrameActive = 1;
  ProcessInput();
  BlockingFrameActive = 0;
  UpdateSound();
  ComposeFrame();
  int d = ElapsedMs(FrameStartTime, get_now_ms());
  FrameSkipTicks = d < 16 ? 0 : d / 16;
  if (FrameSkipTicks > 8) FrameSkipTicks = 0;
  FramePresent();
  return FrameSkipTicks;
}

void InstallLoopHooks() {
  LoopHooks.run_blocking_frame = RunBlockingFrame;
  LoopHooks.set_screen_mode = SetScreenMode;
}
