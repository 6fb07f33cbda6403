#pragma once
// The rebuild of every graph after a lost graphics device. It walks every layer up to the system
// screens, so it sits on their floor.

// The kit's restore callback: RestoreAllGraphics(1).
void OnGraphicsRestore();
// full 1 also rebuilds the scene by GameMode and the open system screen.
void RestoreAllGraphics(int full);
