/*
 * Defines the interpreter's shared cells and the error reporters. The reporters prefix each
 * message with the place of the instruction being run, taken from RunningScriptName and
 * RunningScriptLine.
 */
#include "script/script_state.h"

#include "core/debug_log.h"
#include "platform/sjis.h"
#include "script/script_cells.h"
#include "script/script_vars.h"

int32_t IfSkipState;
int32_t BlockDepth;
int32_t BlockBreakTargets[kMaxBlockDepth];
std::string ChoiceTexts[kMaxBlockDepth][kMaxChoiceItems];
int32_t ChoiceTargets[kMaxBlockDepth][kMaxChoiceItems];
int32_t ChoiceCounts[kMaxBlockDepth];
int32_t ChoiceEnabled[kMaxChoiceItems];
int32_t ChoiceCancelTarget;
std::string SubScriptName;
int32_t JustLoaded;
int32_t TitleMode;
int32_t ScriptMenuReady;
int32_t NameEntryField;
int32_t MovieWaitFlag;
std::string LastVoiceName;
std::string LoopVoiceName;
std::string SaveThumbName;
bool ScriptCodeFault;
int32_t ScriptErrorCount;
std::string LastScriptError;

std::string RunningScriptName;
// Starts at -1 so a report made before any instruction runs carries no place.
int32_t RunningScriptLine = -1;

std::string SourcePlace(const std::string& name_in, int32_t line) {
  if (line < 0) return std::string();
  std::string name = name_in;
  for (size_t i = 0; i < name.size(); i = sjis_next(name, i))
    if (name[i] >= 'A' && name[i] <= 'Z') name[i] = static_cast<char>(name[i] - 'A' + 'a');
  return name + ".s:" + std::to_string(line + 1) + ": ";
}

// The kind argument is ignored; each call counts as one error.
void ReportScriptError(int, const std::string& message) {
  ++ScriptErrorCount;
  LastScriptError = message;
  EchoEngineErrorOnce(SourcePlace(RunningScriptName, RunningScriptLine) + message);
}

void ReportMissingFile(const std::string& what) {
  ReportFileNotFound(SourcePlace(RunningScriptName, RunningScriptLine), what);
}

bool ReportDamagedFile(const std::string& message) {
  // The fault is counted and kept as the last error only when ReportFileFault returns true.
  if (!ReportFileFault(SourcePlace(RunningScriptName, RunningScriptLine), message)) return false;
  ++ScriptErrorCount;
  LastScriptError = message;
  return true;
}

int32_t SubScriptActive() { return SysVar[S_SubScriptActive]; }
void SetSubScriptActive(int32_t v) { SysVar[S_SubScriptActive] = v; }
