#pragma once
// The interpreter's cells that other units read and write: the open blocks and choices, the
// sub-script name, the title and menu modes, the last voices, and the script error reporter.
#include <cstdint>
#include <string>

constexpr int kMaxBlockDepth = 10;
constexpr int kMaxChoiceItems = 30;

// 0 normal; 1 skip the next instruction or block; 2 a block was just skipped.
extern int32_t IfSkipState;
extern int32_t BlockDepth;
extern int32_t BlockBreakTargets[kMaxBlockDepth];
extern std::string ChoiceTexts[kMaxBlockDepth][kMaxChoiceItems];
extern int32_t ChoiceTargets[kMaxBlockDepth][kMaxChoiceItems];
extern int32_t ChoiceCounts[kMaxBlockDepth];
extern int32_t ChoiceEnabled[kMaxChoiceItems];
extern int32_t ChoiceCancelTarget;
extern std::string SubScriptName;
// Set by the slot loader; cleared by the normal end of the next instruction.
extern int32_t JustLoaded;
// Title mode set by TITLEMODE; the save-menu readiness set by SAVECTRL.
extern int32_t TitleMode;
extern int32_t ScriptMenuReady;
// Name field chosen by SETNAME for the name-entry panel.
extern int32_t NameEntryField;
// Always 0: no unit starts a wait on it; kept as a refusal condition of the interpreter.
extern int32_t MovieWaitFlag;
// The voice name of the last CV, the loop voice, the save thumbnail picture.
extern std::string LastVoiceName;
extern std::string LoopVoiceName;
extern std::string SaveThumbName;

// Set while an instruction ran into a record, operand or jump target outside its context's
// code; the instruction then ends the script (or the sub-script).
extern bool ScriptCodeFault;

// The script (upper-case name) and the source line (0-based) of the instruction being run;
// RunningScriptLine is -1 between instructions. A script error names this place.
extern std::string RunningScriptName;
extern int32_t RunningScriptLine;

// The common error reporter: script errors are neither shown nor logged. A program that echoes
// the engine's errors (varo-headless) gets the message after the place of the instruction being
// run: "name.s:LINE: " with the script's name in lower case and the 1-based source line, once a
// run (EchoEngineErrorOnce). The count and the last message (without the place) are kept for tests
// only.
void ReportScriptError(int kind, const std::string& message);
// A file the engine looked for and did not find (core/debug_log.h), after the place of the
// instruction being run, which asked for it: "_start.s:5: not found: picture BG99".
void ReportMissingFile(const std::string& what);
// A file the engine found but cannot use, as an error of the instruction that asked for it
// ("name.s:LINE: " + message, as ReportScriptError says it): it does not decode, it is cut short,
// its archive names it but it lies past the end of the archive file (an archive cut short; the
// words of DescribeMemberPastEnd, core/archive_cut.h), or it is damaged. The message names the
// file, and each file is said once a run, at the first command that meets it (FirstReportOfDamage).
// Like a missing file, it is not said while a QuietFileReports lives (ReportFileFault,
// core/debug_log.h). True when it was said now.
bool ReportDamagedFile(const std::string& message);
// "name.s:LINE: ": a place in the source a compiled script or a definition file was made from, with
// the name in lower case and the 1-based line (line is 0-based); "" when the line is not known.
std::string SourcePlace(const std::string& name, int32_t line);
extern int32_t ScriptErrorCount;
extern std::string LastScriptError;

// SubScriptActive lives in the cell S852.
int32_t SubScriptActive();
void SetSubScriptActive(int32_t v);
