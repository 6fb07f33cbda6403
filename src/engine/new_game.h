#pragma once
// The new-game reset, the sprite standing positions and the text speed.
#include "core/engine_calls.h"
