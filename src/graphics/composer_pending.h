#pragma once
// Temporary stand-in for a cell of the display-mode unit that the composer reads, until its
// owner lands it.
#include <cstdint>

// Letterbox bars: bit 0 left and right, bit 1 top and bottom.
extern int32_t LetterboxBits;

void ResetComposerPending();
