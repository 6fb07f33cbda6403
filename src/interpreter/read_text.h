#pragma once
// Read-text marking and skip control: every text and speaker line the interpreter runs marks
// its line in ReadTextBits, reports in S809 whether it had been read before, lets skip mode go
// on only as far as the player's skip policy allows, and gives the colour to draw it in.
#include <cstdint>

// The value of S809 for which the quick-button hover was last refreshed.
extern int32_t ShownLineReadState;

void ResetReadTextState();

// Marks the current line of the context read (bit = its source line + ReadTextBase of the main
// script) and gives the colour for it: S30 unread, S31 read when G54 is on.
uint32_t MarkLineReadAndGetTextColor(int context);
