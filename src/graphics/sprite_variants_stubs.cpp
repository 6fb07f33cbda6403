// The sprite unit is not built yet: names pass unchanged.
#include "graphics/sprite_variants.h"

std::string ApplySpriteVariant(const std::string& name) { return name; }
