// The screens unit is not built yet: every operation exists and does nothing.
#include "screens/screens.h"

void UpdateQuickButtonHover() {}
void StepConfigClickGuard() {}
void CloseConfigScreen(int) {}
void OpenConfigScreen(int) {}
