#pragma once
// The rebuild of every graph after a lost graphics device, and the blocking picture scroll.
#include <string>

// The kit's restore callback: RestoreAllGraphics(1).
void OnGraphicsRestore();
// full 1 also rebuilds the scene by GameMode and the open system screen.
void RestoreAllGraphics(int full);
// SCROLL: a blocking pan across a picture larger than the screen; direction 0..3, speed 0..5.
void ScrollPicture(const std::string& name, int direction, int speed);

// The background animation and movie loop cells back to program start.
void ResetGraphicsRestoreState();
