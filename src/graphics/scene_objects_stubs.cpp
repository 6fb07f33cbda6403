// Sprites, objects and the face are not built yet: the operations do nothing.
#include "graphics/scene_objects.h"

void DeleteFreeSprite(int) {}
void DeleteObject(int) {}
void SetFace(const std::string&) {}
