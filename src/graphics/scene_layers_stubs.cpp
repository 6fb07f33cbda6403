// The effect-object and movie units are not built yet: their layers draw nothing.
#include "graphics/scene_layers.h"

void DrawManpuLayer(int) {}
void RebuildManpuGraphs() {}
void StepManpu() {}
void StopManpu(int) {}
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
