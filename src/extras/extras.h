#pragma once
// Extras, staff roll, battle and per-game hooks: the operations the engine core calls.
#include "extras/battle.h"
#include "extras/game_hooks.h"
#include "extras/staff_roll.h"
#include "extras/viewer.h"
