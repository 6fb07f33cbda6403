#pragma once
// The movie layers the composer draws. Until the movie unit is built they exist and draw nothing
// (scene_layers_stubs.cpp). Sprites, layer objects and the face: sprites.h, scene_objects.h;
// transitions: transitions.h; effect objects: effect_objects.h.
#include <cstdint>
#include <string>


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
