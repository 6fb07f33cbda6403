/*
 * Holds the letterbox bit cell the composer reads, cleared to 0 by the reset.
 */
#include "graphics/composer_pending.h"

int32_t LetterboxBits = 0;

void ResetComposerPending() { LetterboxBits = 0; }
