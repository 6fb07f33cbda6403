#pragma once
// Character sprites of the scene. Standing sprites (SPR) show one to five characters at the
// layout positions of S55..S84; free sprites (CHAR, POS_SPR, DEL_CHAR) place up to 40 pictures at
// explicit positions. Both share the 40 slots of the tables below; SpriteCount says which mode
// is shown. IN_SPR, OUT_SPR and MOV_SPR fade or slide a standing sprite in a blocking loop.
//
// The tables are plain globals so that saving and loading can store and restore them: a saved
// game keeps SpriteNames, SpriteCount, the S cells and the free sprites' places
// (FreeSpritePositions, FreeSpritePlaced, and the position, opacity and zoom of each); loading
// puts them back and calls SetSprites(-1) (standing) or ReloadFreeSprites() (free) to rebuild the
// pictures.
//
// Free sprites keep their places apart from the standing layout (S55..S84): CHAR never moves the
// standing sprites, and a CALL or SET_SPR that lays the standing positions out again never moves
// a free sprite. A slot keeps its name and parts when the other mode takes over, so SPR with "-"
// brings a standing sprite back after free sprites were shown.
#include <cstdint>
#include <string>

inline constexpr int kStandingSpriteSlots = 5;
inline constexpr int kSpriteSlots = 40;
inline constexpr int kSpritePartEntries = 8;  // entry 0 the base, 1..6 the parts
// Saves made before the free sprites' places were stored kept those of slots 0..14 in
// S70 + slot and S55 + slot; a load of such a save reads them there.
inline constexpr int kFreeSpriteCellSlots = 15;

struct SpritePoint {
  int32_t x = 0;
  int32_t y = 0;
};
struct SpriteGeometryRecord {
  int32_t half_width = 0;
  int32_t top = 0;
  int32_t centre_x = 0;
  int32_t centre_y = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// Picture name of each slot ("" empty).
extern std::string SpriteNames[kSpriteSlots];
// Entry 0: slot of SpriteGraphCache (-1 none); entries 1..6: slots of SpritePartCache (-1 none).
extern int32_t SpritePartList[kSpriteSlots][kSpritePartEntries];
// 0 nothing, 1 a plain picture, k a composite using entries 0..k-1.
extern int32_t SpritePartCount[kSpriteSlots];
// Each part's offset from the sprite's position, kept per use (one part picture may sit at
// different offsets in two definitions).
extern SpritePoint SpritePartOffset[kSpriteSlots][kSpritePartEntries];
extern SpritePoint SpritePosition[kSpriteSlots];  // top-left draw position
extern SpriteGeometryRecord SpriteGeometry[kSpriteSlots];
extern int32_t SpriteAlpha[kSpriteSlots];  // opacity of free sprites
extern int32_t SpriteZoom[kSpriteSlots];   // percent, 0 unzoomed (free sprites)
extern SpritePoint SpriteOffset[kSpriteSlots];
// The x, y each free sprite was given by CHAR.
extern SpritePoint FreeSpritePositions[kSpriteSlots];
// 1 while the slot shows a free sprite placed by CHAR (only these are drawn in free-sprite mode
// and rebuilt by ReloadFreeSprites; a standing sprite's slot keeps its name and parts unshown).
extern int32_t FreeSpritePlaced[kSpriteSlots];
// Standing sprites shown (slots 0..n-1, n <= 5), or -1 in free-sprite mode.
extern int32_t SpriteCount;
// A composite flattened into one picture while it fades or moves; slot + 1 (0 none).
struct FlatSpriteGraphRecord {
  int graph = -1;
  int slot_plus_one = 0;
};
extern FlatSpriteGraphRecord FlatSpriteGraph;

// SPR: the command stores SpriteCount and SpriteNames first. transition < 0 starts none.
void SetSprites(int transition);
// CHAR, POS_SPR, DEL_CHAR (255 or -1: every slot).
void SetFreeSprite(int slot, const std::string& name, int x, int y);
// Where an effect object on standing sprite slot 0..4 is anchored: with face, the centre of the
// sprite's first part picture (its top centre when it has none); else the sprite's horizontal
// centre and top edge. false when the slot shows no sprite.
bool StandingSpriteAnchor(int slot, bool face, int32_t* x, int32_t* y);
void SetSpritePosition(int slot, int x, int y);
void DeleteFreeSprite(int slot);
// Rebuilds the placed free sprites from their names at the places CHAR gave them (after loading
// a game or losing the graphs).
void ReloadFreeSprites();
// IN_SPR (kind 0), OUT_SPR (1), MOV_SPR (2) on standing slot 0..4; blocking.
void AnimateSprite(int kind, int slot, int frames, int x, int y);
// The name with the variant selected by S700 + g of the first matching group put in.
std::string ApplySpriteVariant(const std::string& name);
// Draws the sprites of the current mode (the composer's sprite layer).
void DrawSprites();

// The x of standing sprite i of n (n = 1..5) is S(70 + SpriteLayoutIndex(n, i)), its y offset
// S(55 + ...). -1 outside the table.
int SpriteLayoutIndex(int n, int i);
// The slot drawn at position i (0 first, bottom) for n standing sprites and arrangement S50.
int SpriteDrawSlot(int n, int arrangement, int i);

// The state at program start.
void ResetSprites();
