#pragma once
// The interpreter: runs one instruction of a script context per call, with blocks, choices,
// calls, waits and the commands that hand their operands to other units.
#include <cstdint>

#include "script/script_state.h"

// Blocks, choices, the sub-script name and the interpreter's other cells back to program start.
void ResetInterpreterState();

// The work of the instructions run since program start, counted in plain instructions: an
// instruction the interpreter carries out itself (an expression, a test, a jump to a label, a
// wait) counts 1; a command that another unit carries out (a picture, a sprite, a sound, a
// screen, a text line) kCommandWork; an instruction that went to the disk (a script, a definition
// file, a picture or a sound loaded, a file written, a missing file looked for) kDiskWork. The game
// step bounds the script work of one frame with it, so that a script that never waits cannot hold
// a frame for long, whatever its commands cost.
constexpr int64_t kCommandWork = 1000;
constexpr int64_t kDiskWork = 20000;
extern int64_t ScriptWork;

// Runs one instruction of the context (1 while a sub-script runs). Returns 1 when no further
// instruction should run in this frame, 0 when the game step may run the next one.
int RunScriptInstruction(int context);

// The developer build command: does nothing in the engine.
void RunDeveloperBuild(int n);
