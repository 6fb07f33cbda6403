#pragma once
// Scene layers of the sprite, layer-object, face, movie and transition units that
// the composer draws. Until those units are built the operations exist and draw nothing
// (scene_layers_stubs.cpp); each owner replaces its part.
#include <cstdint>
#include <string>

void DrawObjectsAtDepth(int depth);
void DrawSprites();
// Rebuilds the sprites from their names in free-sprite mode (after a lost device).
void ReloadFreeSprites();
// Remakes the graphs of every named layer object from the picture cache.
void RebuildObjectGraphs();

// The face picture of the text window: part count, base and part graphs, position, part offset.
struct FaceStateRecord {
  int32_t part_count = 0;
  int base_graph = -1;
  int part_graph = -1;
  int32_t x = 0, y = 0;
  int32_t part_x = 0, part_y = 0;
};
extern FaceStateRecord FaceState;
extern std::string FaceName;

// Transitions: the running transition (0 none) and its per-frame step, drawn over the frame.
extern int32_t TransitionState;
void DrawTransitionStep();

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
