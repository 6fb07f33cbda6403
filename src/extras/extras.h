#pragma once
// Extras, staff roll, battle and per-game hooks: the operations the engine core calls. The
// viewer (viewer.h) and the staff roll (staff_roll.h) are built; the battle and the per-game
// hooks exist and do nothing until their unit lands (extras_stubs.cpp).
#include <string>
#include <vector>

#include "extras/staff_roll.h"
#include "extras/viewer.h"

void TitleHookBoot();
void StepTitleOverlay();
void CloseTitleOverlay();
void StepBattle();
void EndBattle();
// Operations the interpreter calls.
void StartBattle(const std::string& section);
void TitleHookSpecial(int n);
void TitleHookDictionary(int n);
