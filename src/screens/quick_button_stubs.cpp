// Quick-button bar hooks: nothing to do until the quick-button unit is built.
#include "screens/quick_buttons.h"

int32_t HoveredQuickButton = 0;
void QuickButtonPageHook() {}
void RunQuickButtonAction(int) {}
