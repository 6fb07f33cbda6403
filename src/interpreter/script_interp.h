#pragma once
// The interpreter: runs one instruction of a script context per call, with blocks, choices,
// calls, waits and the commands that hand their operands to other units.
#include "script/script_state.h"

// Blocks, choices, the sub-script name and the interpreter's other cells back to program start.
void ResetInterpreterState();

// Runs one instruction of the context (1 while a sub-script runs). Returns 1 when no further
// instruction should run in this frame, 0 when the game step may run the next one.
int RunScriptInstruction(int context);

// The developer build command: does nothing in the engine.
void RunDeveloperBuild(int n);
