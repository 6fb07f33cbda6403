#pragma once
// Scene layers of the effect-object unit that the composer draws. Until those units
// are built the operations exist and draw nothing (scene_layers_stubs.cpp); each owner replaces
// its part. Sprites, layer objects and the face: sprites.h, scene_objects.h; transitions:
// transitions.h.
#include <cstdint>
#include <string>

void DrawManpuLayer(int layer);
// Remakes the graphs of the effect objects (all slots).
void RebuildManpuGraphs();
// Effect objects: one frame of every running object; stops slot (-1: all slots).
void StepManpu();
void StopManpu(int slot);

// Full-screen movies: graphics/movie.h.
