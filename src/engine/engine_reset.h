#pragma once
// One reset of the engine's global state to what it is at program start. Test fixtures call it
// before each case, so that cases run in any order inside one process. Every unit that keeps
// global state adds its own reset here.
void ResetEngineState();
