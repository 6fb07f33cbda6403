#pragma once
// Runs compiled scripts without a window: compiles sources, packs them into a "vr_scr.vro" in a
// private folder, loads the archive tables and drives the interpreter directly, answering
// waits and text choices as a player would.
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "core/engine_archive.h"
#include "core/engine_random.h"
#include "engine_archive_writer.h"
#include "platform/sjis.h"
#include "script/script_cells.h"
#include "script/script_context.h"
#include "interpreter/script_interp.h"
#include "engine/game_step.h"
#include "screens/screens.h"
#include "script/script_vars.h"
#include "script/script_fixtures.h"
#include "script_compiler.h"
#include "support/test_support.h"

namespace scriptrun {

// Compiles the sources (UTF-8 text by script name), writes the archive in a fresh folder, makes
// it the current folder and loads the archive tables. Returns false on a compile failure.
inline bool install(const std::map<std::string, std::string>& sources, std::string* problem = nullptr) {
  std::vector<vtool::ArchiveMemberInput> members;
  vtool::ScriptCompiler compiler;
  for (const auto& [name, text] : sources) {
    auto out = compiler.CompileScriptSource(utf8_to_sjis(text));
    if (out.failed()) {
      if (problem) *problem = name + ": " + sjis_to_utf8(out.errors.empty() ? "" : out.errors[0].message);
      return false;
    }
    members.push_back({sjis_upper(name), out.image, 0});
  }
  vtool::AssignScriptTags(members, 0);
  std::string bytes, error;
  if (!vtool::BuildEngineArchive(members, vtool::ArchiveLayout(), bytes, error)) return false;
  std::string dir = scriptfix::temp_dir("script");
  if (dir.empty() || chdir(dir.c_str()) != 0) return false;
  if (!testsupport::write_file("vr_scr.vro", bytes)) return false;
  return LoadArchiveTables() == 0;
}

// Starts a script as boot does with "_start": a jump, script play mode.
inline bool start(const std::string& target) {
  GameMode = 1;
  return RunScript(target, 0) == 0;
}

struct RunOptions {
  int max_instructions = 20000;
  std::vector<int> picks;  // items chosen at shown text choices, in order (1-based)
};

// Runs instructions until the script stops or the budget is spent; a click answers every wait,
// sleeps end at once, and a shown text choice takes the next pick (1 when none is left).
// Returns the number of instructions run.
inline int run(const RunOptions& opt = RunOptions()) {
  size_t pick = 0;
  int n = 0;
  while (n < opt.max_instructions && GameMode == 1) {
    WaitState = 0;
    SleepTimer = 0;
    YieldRequest = 0;
    RunOnCount = 0;
    ScreenEffectState = 0;
    const int c = SubScriptActive() ? 1 : 0;
    const int32_t at = ScriptOffset[c];
    const uint8_t op = at >= 0 && at + 3 < ScriptCodeSize[c] ? ScriptCode[c][at + 3] : 0;
    const int32_t depth_before = BlockDepth;
    RunScriptInstruction(0);
    ++n;
    if (op == OP_SELECT && BlockDepth == depth_before + 1 && YieldRequest) {
      int d = BlockDepth;
      int choice = pick < opt.picks.size() ? opt.picks[pick++] : 1;
      if (choice >= 1 && choice <= ChoiceCounts[d]) ScriptOffset[0] = ChoiceTargets[d][choice - 1];
      // The choice screen closes as after a decision.
      if (GameMode == 2) {
        EndTextChoices();
        GameMode = 1;
      }
    }
  }
  return n;
}

// The nonzero variables as "V1 3" lines, leaving out the interpreter's save-image cells
// S800..S852.
inline std::vector<std::string> variables() {
  std::vector<std::string> out;
  ForEachNonzeroVariable(
      [](char letter, int number, int32_t value, void* user) {
        if (letter == 'S' && number >= 800 && number <= 852) return;
        static_cast<std::vector<std::string>*>(user)->push_back(std::string(1, letter) + std::to_string(number) + " " +
                                                                std::to_string(value));
      },
      &out);
  return out;
}

}  // namespace scriptrun
