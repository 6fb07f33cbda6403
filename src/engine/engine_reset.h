#pragma once
// One reset of the engine's global state to what it is at program start: every unit's cells,
// tables, caches, scripts and variables, and the platform's kit, clock, graphs, soft images, open
// files and settings store. The test programs run it before every case (tests/support), so that
// cases run in any order inside one process. A unit that keeps global state adds its own reset to
// the list in engine_reset.cpp.
void ResetEngineState();
