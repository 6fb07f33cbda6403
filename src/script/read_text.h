#pragma once
// Read-text marking and skip control. Until that part is built: nothing is marked and the
// unread colour is given.
#include <cstdint>

// Marks the current context-0 line as read and gives the colour to draw it in.
uint32_t MarkLineReadAndGetTextColor(int context);
