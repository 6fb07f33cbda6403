#pragma once
// The script unit's contexts, variables and interpreter entry (kept as a forwarding header for
// the core files that include it; new code includes the script headers directly).
#include "script/script_context.h"
#include "script/script_interp.h"
#include "script/script_vars.h"
