/*
 * An empty StartManpu: it takes its three arguments and does nothing.
 */
#include "graphics/graphics_stubs.h"

void StartManpu(const std::string&, int, int) {}
