// The screens unit is not built yet: every operation exists and does nothing.
#include "screens/screens.h"

void UpdateQuickButtonHover() {}
void StepConfigClickGuard() {}
void CloseConfigScreen(int) {}
void EndTextChoices() {}
void EndMapChoice() {}
void ShowTextChoices() {}
void StartMapChoice(const std::string&) {}
void OpenConfigScreen(int) {}
