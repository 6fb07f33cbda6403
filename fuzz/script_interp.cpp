// Fuzz target: the interpreter running a loaded compiled script for a bounded number of
// instructions, on the headless host. Every wait is answered at once, as a player clicking
// through would.
//
// The input is a compiled script image (one the loader refuses is run as raw code). It runs twice:
// first in context 0 as the story script, then in context 1 as a CALL2 sub-script over the story
// script left waiting at the top level. Every input starts from the engine's state at program
// start (ResetEngineState), so that what one input leaves behind (a sub-script chain, blocks,
// pictures, sounds) never changes how the next one runs, and a saved input runs as it ran here.
//
// Each run is bounded as the engine bounds a frame's script: by instructions and by their work
// (ScriptWork, where a save or a load from the disk weighs much more than a test). Blocking
// animations (sprite slides, an effect object's blocking animation) run whole frames of the loop
// from inside their command; an input gets a few dozen of those frames, after which a blocking
// frame counts as run so late that the animation ends, so that a slide the script asks to last a
// minute costs no more than a short one.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/loop_hooks.h"
#include "engine/engine_reset.h"
#include "engine/game_step.h"
#include "platform/kit.h"
#include "platform/settings_store.h"
#include "platform/web_open.h"
#include "script/script_context.h"
#include "interpreter/script_interp.h"

namespace {
constexpr int kInstructionBudget = 3000;
// What the engine runs in one frame at most: 10 instructions that go to the disk, 200 commands.
constexpr int64_t kWorkBudget = 200000;
constexpr int kBlockingFrames = 40;
int BlockingFramesLeft = 0;

int no_browser(const std::string&) { return 0; }

int bounded_blocking_frame() {
  if (BlockingFramesLeft <= 0) return 1 << 20;
  --BlockingFramesLeft;
  return RunBlockingFrame();
}

// The engine at program start on the headless host. The loop's hook points are filled as the
// engine fills them before its first frame (ResetEngineState does), for inputs run blocking
// commands and display-mode switches; only the blocking frame is bounded.
void start_engine() {
  ResetEngineState();
  settings_set_file("registry.ini");
  set_web_launcher(no_browser);
  kit_select_host(KitHost::headless);
  kit_init();
  LoopHooks.run_blocking_frame = bounded_blocking_frame;
  BlockingFramesLeft = kBlockingFrames;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  start_engine();
  return 0;
}

// Loads the input into a context; false when there is nothing to run.
bool load_input(int c, const uint8_t* data, size_t size) {
  if (LoadCompiledImage(c, data, size) == 0) return true;
  // An image the loader refuses runs here as raw code all the same, so that the interpreter's
  // own defences against broken records, operands and jump targets stay under test.
  const size_t n = std::min<size_t>(size, kScriptCodeCapacity);
  if (n == 0) return false;
  std::memcpy(ScriptCode[c], data, n);
  ScriptCodeSize[c] = static_cast<int32_t>(n);
  ScriptStrings[c].clear();
  ScriptLabelNames[c].clear();
  return true;
}

void run_budget() {
  const int64_t start = ScriptWork;
  for (int n = 0; n < kInstructionBudget && ScriptWork - start < kWorkBudget && GameMode == 1; ++n) {
    WaitState = 0;
    SleepTimer = 0;
    YieldRequest = 0;
    RunOnCount = 0;
    ScreenEffectState = 0;
    RunScriptInstruction(0);
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  start_engine();
  if (!load_input(0, data, size)) return 0;
  GameMode = 1;
  run_budget();
  // The same code again as a CALL2 sub-script, over a main script waiting at the top level: the
  // flow commands read what follows them in a sub-script. The interpreter is as a CALL2 there
  // leaves it: no block or call open, no sub-script chain, the sub-script's blocks opening from
  // depth 0.
  if (!load_input(1, data, size)) return 0;
  ResetInterpreterState();
  ScriptOffset[1] = 0;
  CallDepth = 0;
  SubScriptName = "FUZZ";
  SetSubScriptActive(1);
  GameMode = 1;
  run_budget();
  SetSubScriptActive(0);
  return 0;
}
