// The sprite, layer-object, face, movie and transition units are not built yet:
// their layers draw nothing.
#include "graphics/scene_layers.h"

void DrawObjectsAtDepth(int) {}
void DrawSprites() {}
void ReloadFreeSprites() {}
void RebuildObjectGraphs() {}
FaceStateRecord FaceState;
std::string FaceName;
int32_t TransitionState = 0;
void DrawTransitionStep() {}
int32_t MoviePlayMode = 0;
int MovieGraph = -1;
JpegMovieStateRecord JpegMovieState;
std::string JpegMovieName;
