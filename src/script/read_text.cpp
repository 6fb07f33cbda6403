/*
 * Ignores its context, marks nothing and always returns the colour held in S30.
 */
#include "script/read_text.h"

#include "script/script_cells.h"
#include "script/script_vars.h"

uint32_t MarkLineReadAndGetTextColor(int) { return static_cast<uint32_t>(SysVar[S_TextColours]); }
