#include "graphics/graphics_stubs.h"

void StartAnim(const std::string&) {}
void StartManpu(const std::string&, int, int) {}

