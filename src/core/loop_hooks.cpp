// The engine loop's hook points.
#include "core/loop_hooks.h"

LoopHookTable LoopHooks = {};
