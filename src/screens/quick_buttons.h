#pragma once
// What the menus and panels use of the quick-button bar.
#include <cstdint>

// The quick button under the pointer, 1-based; 0 none.
extern int32_t HoveredQuickButton;
// Runs quick-button action n (1 skip, 2 hide the window, 3 backlog, 4 auto, 9 configuration,
// 16 panic picture, ...).
void RunQuickButtonAction(int action);
