// The battle and the per-game hooks are not built yet: every operation exists and does nothing.
#include "extras/extras.h"

void TitleHookBoot() {}
void StepTitleOverlay() {}
void CloseTitleOverlay() {}
void StepBattle() {}
void EndBattle() {}
void StartBattle(const std::string&) {}
void TitleHookSpecial(int) {}
void TitleHookDictionary(int) {}
