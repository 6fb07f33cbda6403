#pragma once
// The four script contexts, the call stack of the main script and the operations that load a
// compiled script, start the main script at a label, jump to a label and re-find a position.
// Context 0 runs the story, context 1 holds definition files and the CALL2 sub-script,
// context 2 is never loaded, context 3 holds map-choice conditions.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "script/script_format.h"

constexpr int kScriptContextCount = 4;
constexpr int kCallStackDepth = 10;

extern uint8_t ScriptCode[kScriptContextCount][kScriptCodeCapacity];
extern int32_t ScriptCodeSize[kScriptContextCount];
extern std::vector<std::string> ScriptStrings[kScriptContextCount];
extern std::vector<std::string> ScriptLabelNames[kScriptContextCount];
extern int32_t ScriptLabelOffsets[kScriptContextCount][kScriptLabelCapacity];
extern int32_t ScriptOffset[kScriptContextCount];
extern std::string ScriptNames[kScriptContextCount];
extern int32_t ScriptLine[kScriptContextCount];
// Counts the images loaded into each context, so that an instruction notices when a handler
// replaced its script (a load, a dropped file) and leaves the new position alone.
extern uint32_t ScriptLoadGeneration[kScriptContextCount];

// The working program counter while one instruction or expression runs.
extern int32_t CurrentOffset;
// Call stack of the main script: names and return offsets at levels 0..9 (the level before the
// call), block depths at levels 1..10 (the level after it).
extern int32_t CallDepth;
extern std::string CallStackNames[kCallStackDepth];
extern int32_t CallReturnOffsets[kCallStackDepth];
extern int32_t CallBlockDepths[kCallStackDepth + 1];
// A reserved word per call level, kept with a saved game.
extern int32_t CallStackReserved[kCallStackDepth];
// The call level of the script that started a scene replay (from the extras viewer or the choice
// tree): the replayed scene runs one level above it, and its END or RETURN there ends the replay.
extern int32_t ReplayCallDepth;
// Bit offset of the loaded context-0 script in ReadTextBits (negative: lines not tracked).
extern int32_t ReadTextBase;

// Empties the four contexts and the call stack (program start).
void ResetScriptContexts();

// Checks a whole compiled image (ParseCompiledImage) and, only when it is sound, fills the
// context from it. The context's previous contents stay when the image is refused. Returns 0
// loaded, 1 refused.
int LoadCompiledImage(int context, const uint8_t* data, size_t size);

// A compiled image checked whole: code (pointing into the image), strings, labels.
struct ParsedCompiledImage {
  const uint8_t* code = nullptr;
  int32_t code_size = 0;
  int line_count = 0;
  std::vector<std::string> strings;
  std::vector<std::string> label_names;
  std::vector<int32_t> label_offsets;
};
// The one check of a compiled image, which every reader of a script or a definition file goes
// through: it must have the form the script compiler writes. The header's sizes fit the image
// exactly (the code 1..60000 bytes, at most 256 labels); the records chain from the start of the
// code to its last byte, which is 0, each of length 1..255 and holding the operand bytes its opcode
// takes (a record that ends with an expression ends with its end token); each string operand of a
// record is a string of the table or negative (no string); each label stands before a record or the
// last byte;
// the strings and label names end exactly at the image's end. False when it does not; why (when
// given) then says what is wrong, in words that follow "is damaged: " ("its records do not end
// where its code ends (...)").
bool ParseCompiledImage(const uint8_t* data, size_t size, ParsedCompiledImage& out, std::string* why = nullptr);
// The source line (0-based) of each string of a data file's image, -1 where it is not known.
// The compiler keeps only some lines of a data file and marks each string whose line does not
// follow the previous string's with a comment record of that line naming the string; the strings
// between follow line by line (a file without marks: string n is line n).
std::vector<int> DataFileLineNumbers(const ParsedCompiledImage& image);
// Reads the lines (string table) of a definition file from the script archives without touching
// any context, so that a reader running while a CALL2 sub-script is active leaves context 1
// alone; line_numbers (when given) receives DataFileLineNumbers. 0 read, 1 missing, 2 there but
// not usable: named by its archive but lying past the end of the archive file, or damaged
// (refused by ParseCompiledImage). A file of 2 is said here ("definition file _MAP in vr_scr.vro
// is damaged: ..."), once a run: the caller says nothing more.
int ReadDefinitionFile(const std::string& name, std::vector<std::string>& lines,
                       std::vector<int>* line_numbers = nullptr);
// Says a definition file that a command needs and that ReadDefinitionFile found missing (1): as
// lying in a script archive that may hold it all the same, its member table refused as damaged or
// cut ("definition file _MAP: its archive vr_scr2.vro is cut short", once a run), else as not
// found: what names it as the command asked for it ("map TOWN (no definition file _MAP)").
void ReportMissingDefinitionFile(const std::string& name, const std::string& what);
// Whether a script and a label in it (none when empty) can be started: 0 yes, 1 the script is
// missing, 2 the label is missing, 3 the script lies past the end of its archive file, 4 the
// script is damaged (ParseCompiledImage refuses it). No context changes; nothing is said.
int CheckScriptTarget(const std::string& name, const std::string& label);
// The error text of a target that CheckScriptTarget refused (missing 1 to 4): "スクリプト(NAME)がない",
// "ラベル:LABEL", as a jump or a call to it says, "script NAME lies past the end of its archive
// vr_scr.vro (...)" or "script NAME in vr_scr.vro is damaged: ...".
std::string ScriptTargetMessage(int missing, const std::string& name, const std::string& label);
// Whether a scene a menu lists (an item of the extras viewer's "_view", a scene of the choice
// tree) can be started: 0 yes, else CheckScriptTarget's number or 5 when the menu was opened at
// the deepest call level (the scene would be called one above it), and what is wrong is said. A script
// that is there but cannot be used is said as that file, once a run; a missing script or label is
// said after the place of the scene in the menu's source (list_source, list_line), and the error
// log names it once for each command that opened the menu.
int CheckListedScene(const std::string& name, const std::string& label, const std::string& list_source,
                     int list_line);
// Why a compiled script or definition file of the script archives cannot be loaded although an
// archive names it, in words that follow its name: "in vr_scr.vro is damaged: ..." or "lies past
// the end of its archive vr_scr.vro (...)"; "" when no archive names it or it loads.
std::string DescribeScriptMemberFault(const std::string& name);
// Why a definition file a game may hold cannot be read, in words that follow what needed it
// ("background composite #HEYA: "): "its definition file _BGSET in vr_scr.vro is damaged: ...",
// "its definition file _BGSET lies past the end of ...", or, when no script archive lists it while
// one of them is damaged or cut short, "its definition file _BGSET: its archive vr_scr2.vro is
// damaged". "" when it reads, or when the game does not have it.
std::string DescribeUnreadableDefinitionFile(const std::string& name);

// Loads a compiled script by name from the script archives into a context. 0 loaded, 1 missing
// (said as "スクリプトNAMEがない") or not usable (lying past the end of its archive, or damaged:
// said as that, once a run, as a script for context 0 and as a definition file for the others);
// the context stays as it was.
int LoadScript(const std::string& name, int context);
// The same for a definition file a game may go without: one that no script archive holds is
// not reported as missing (one that is there but cannot be read still is).
int LoadOptionalScript(const std::string& name, int context);
// Loads a compiled script into a context and places it at a label (at 0 for the empty label).
// The script and the label are checked before the context changes: 0 loaded, 1 script missing,
// 2 label missing, 3 the script lies past the end of its archive file, 4 it is damaged (the
// context, its position and the read-text base stay as they were; what is wrong is said once, as
// ScriptTargetMessage words it).
int LoadScriptAtLabel(const std::string& name, const std::string& label, int context);
// Starts the main script at "NAME" or "NAME:LABEL" as a jump (push 0) or a call (push 1).
// 0 started; 1 missing, said once as ScriptTargetMessage words it, with context 0, the call stack
// and the block depth as they were. A jump that starts leaves every block and call behind. A
// script that starts ends a running CALL2 sub-script: the story runs the new script, whatever
// started it (a command, a dropped file, the title, the viewer and the choice tree).
// Either way S15, S20 and S26 (colour tone, forced auto wait, negative) are cleared.
int RunScript(const std::string& target, int push);
// Goes back into the script that opened a screen (the extras viewer, the choice tree) at the
// place it held then: the script is loaded into context 0 without a call and its program counter,
// block depth and call level are put back (the levels below it are still on the call stack).
// 0 resumed; 1 the script is missing and nothing is put back.
int ResumeScript(const std::string& name, int32_t offset, int32_t block_depth, int32_t call_depth);
// Moves the main script to a label. 0 found, 1 not found (position unchanged).
int JumpToLabel(const std::string& label);
// Moves the main script to the first record whose source line is at least line.
void SeekMainScriptToLine(int line);

// Position of a label in a context's label names (first match, letters compared without
// regard to case); -1 when absent.
int FindScriptLabel(int context, const std::string& label);
// String n of a context's table; the empty string when n is outside the table.
const std::string& ScriptString(int context, int n);

// Loads the compiled script name into context 0..3 from the script archives, highest number
// first. 0 when loaded, 1 when no archive holds it or its image is refused.
int ReadScriptFromArchives(const std::string& name, int context);
