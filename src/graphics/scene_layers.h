#pragma once
// Scene layers of the effect-object and movie units that the composer draws. Until those units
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


// Full-screen movies: mode (0 JPEG sequence, 2 kit movie), the kit movie's graph, the JPEG
// sequence's state and name.
struct JpegMovieStateRecord {
  int32_t fps = 0;
  int32_t current_frame = -1;
  int frame_graph = -1;
  int64_t start_time = 0;
  int32_t digits = 0;
};
extern int32_t MoviePlayMode;
extern int MovieGraph;
extern JpegMovieStateRecord JpegMovieState;
extern std::string JpegMovieName;

void ResetSceneLayerStubs();
