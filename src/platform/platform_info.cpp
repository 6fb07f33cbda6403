/*
 * Reports the fixed name that identifies this platform layer build.
 */
#include "platform/platform_info.h"

const char* platform_name() { return "varo-linux"; }
