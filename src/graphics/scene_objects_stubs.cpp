// Sprites, objects, the face and effect objects are not built yet: the operations do nothing.
#include "graphics/scene_objects.h"

void DeleteFreeSprite(int) {}
void DeleteObject(int) {}
void SetFace(const std::string&) {}
void StepManpu() {}
void StopManpu(int) {}
