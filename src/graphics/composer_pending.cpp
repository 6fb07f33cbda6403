#include "graphics/composer_pending.h"

int32_t LetterboxBits = 0;
ClickWaitIconRecord ClickWaitIcon;
int ClickWaitGraph = -1;
