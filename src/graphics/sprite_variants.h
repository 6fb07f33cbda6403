#pragma once
// Sprite-variant substitution of picture names (by the S700 + g selectors of the groups).
#include <string>

// The name with the selected variant of each group applied.
std::string ApplySpriteVariant(const std::string& name);
