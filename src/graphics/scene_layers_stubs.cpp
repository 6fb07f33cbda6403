// The movie unit is not built yet: its layers draw nothing.
#include "graphics/scene_layers.h"

int32_t MoviePlayMode = 0;
int MovieGraph = -1;
JpegMovieStateRecord JpegMovieState;
std::string JpegMovieName;

void ResetSceneLayerStubs() {
  MoviePlayMode = 0;
  MovieGraph = -1;
  JpegMovieState = JpegMovieStateRecord{};
  JpegMovieName.clear();
}
