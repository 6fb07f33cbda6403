#pragma once
// Layer objects, the face picture of the text window and clearing the sprites.
//
// Layer object s (0..31) lives in the S cells S200 + 8s .. S207 + 8s: +0 depth (0 free, 1 above
// the background, 2 above the sprites, 3 above the text window), +1 x, +2 y, +3 opacity; beside
// them its name, soft image and graph. A saved game keeps the cells and ObjectNames; loading
// puts them back and calls ReloadObjects(). The face keeps FaceName and FaceState; loading calls
// SetFace(FaceName, 0).
#include <cstdint>
#include <string>

#include "graphics/sprites.h"

inline constexpr int kLayerObjects = 32;

extern std::string ObjectNames[kLayerObjects];
extern int ObjectImages[kLayerObjects];  // soft images owned by the picture cache
extern int ObjectGraphs[kLayerObjects];  // -1 none

// The face picture: plain (part count 1) or a base with one part (2); drawn by the composer
// inside the text window at the text opacity. indent shifts the message text to the right.
struct FaceStateRecord {
  int32_t opacity = 0;
  int base_image = -1;  // soft images owned by the picture cache
  int part_image = -1;
  int base_graph = -1;
  int part_graph = -1;
  int32_t part_count = 0;
  int32_t x = 0, y = 0;
  int32_t part_x = 0, part_y = 0;
  int32_t indent = 0;
};
extern FaceStateRecord FaceState;
extern std::string FaceName;  // the mapped face name, "" none

// OBJ_SET: a new object above the sprites. Slots outside 0..31 change nothing.
void SetObject(int slot, const std::string& name, int x, int y);
// OBJ_DEL: 255 or -1 removes every object.
void DeleteObject(int slot);
// OBJ_IN (kind 0), OBJ_OUT (1), OBJ_MOV (2): blocking; the last value of the command is unused.
void AnimateObject(int kind, int slot, int frames, int x, int y, int unused = 0);
// Remakes every object's picture from its name (after loading a game or losing the graphs).
void ReloadObjects();
// Draws the objects of one depth (the composer calls 1, 2 and 3).
void DrawObjectsAtDepth(int depth);

// FACE: "" removes the face. transition < 0 starts none.
void SetFace(const std::string& name, int transition);
// The characters per line without a face: text area width / pitch - 1, at least 1.
int32_t CharactersPerLineWithoutFace();

// CLRS, CLRB: stops the standing sprites' effect objects, empties the sprite graph caches and
// shows no sprite. transition < 0 starts none.
void ClearSprites(int transition);

// The state at program start.
void ResetSceneObjects();
