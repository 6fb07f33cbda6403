#pragma once
// Sprites, layer objects and the face picture: the operations the engine core
// calls. Until their units are built they exist and do nothing (scene_objects_stubs.cpp).
#include <string>

void DeleteFreeSprite(int slot);  // -1: all slots
void DeleteObject(int n);         // -1: all objects
void SetFace(const std::string& name);
