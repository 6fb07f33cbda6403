// The effect-object unit is not built yet: its layers draw nothing.
#include "graphics/scene_layers.h"

void DrawManpuLayer(int) {}
void RebuildManpuGraphs() {}
void StepManpu() {}
void StopManpu(int) {}
