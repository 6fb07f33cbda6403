#pragma once
// Sprites, layer objects, the face picture and effect objects: the operations the engine core
// calls. Until their units are built they exist and do nothing (scene_objects_stubs.cpp).
#include <string>

void DeleteFreeSprite(int slot);  // -1: all slots
void DeleteObject(int n);         // -1: all objects
void SetFace(const std::string& name);
void StepManpu();
void StopManpu(int slot);  // -1: all slots
