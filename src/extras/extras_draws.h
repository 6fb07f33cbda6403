#pragma once
// Drawing operations and hooks of the extras, battle, staff roll and per-game screens that the
// composer and the graphics restore call: the viewer, the staff roll, the battle and the per-game
// hook points each draw through their own unit.
#include "extras/battle.h"
#include "extras/game_hooks.h"
#include "extras/staff_roll.h"
#include "extras/viewer.h"
