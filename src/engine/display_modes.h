#pragma once
// Display modes and letterboxing: window, exclusive and pseudo full screen.
#include "core/engine_calls.h"
#include "core/mode_cells.h"
