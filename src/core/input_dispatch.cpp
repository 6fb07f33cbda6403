// Input dispatch is built by the text unit; until then no input consumes a frame.
#include "core/input_dispatch.h"

int ProcessInput() { return 0; }
