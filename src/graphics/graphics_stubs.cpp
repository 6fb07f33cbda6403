#include "graphics/graphics_stubs.h"

void StartAnim(const std::string&) {}
