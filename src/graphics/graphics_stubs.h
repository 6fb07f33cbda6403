#pragma once
// Operations of the picture and text units that the interpreter calls. Until those units are
// built they exist and do nothing; each owner replaces its part.
#include <cstdint>
#include <string>

// ---- background, overlay, sprites, objects, face
void SetBackground(const std::string& name, int transition);
void SetOverlay(const std::string& name, int transition);
void ClearSprites(int transition);
void SetSprites(int transition);
constexpr int kStandingSpriteSlots = 5;
constexpr int kSpriteSlots = 40;
extern std::string SpriteNames[kStandingSpriteSlots];
extern int32_t SpriteCount;
extern int32_t SpriteAlpha[kSpriteSlots];
extern int32_t SpriteZoom[kSpriteSlots];
void AnimateSprite(int kind, int slot, int frames, int x, int y);
void SetSpritePosition(int slot, int x, int y);
void SetFreeSprite(int slot, const std::string& name, int x, int y);
void SetObject(int slot, const std::string& name, int x, int y, int flag);
void AnimateObject(int kind, int slot, int frames, int a, int b, int c);
// The FACE command with its transition (the one-argument form belongs to the scene objects).
void SetFace(const std::string& name, int transition);
// ---- transitions, masks, zoom, scrolling, restore
void StartTransition(int effect);
// The MASK command: the rule picture by name (empty: none); keeps MaskImageName.
void SetMaskImage(const std::string& name);
extern std::string MaskImageName;
void MakeMask(int pattern);
void StartMaskFade(int frames, const std::string& rule);
void StartBgZoom(int zoom, int frames, int x, int y);
extern int32_t BgMovieLoop;
void StartBgAnimation(const std::string& name);
void ScrollPicture(const std::string& name, int direction, int speed);
struct ShakeStateRecord {
  int32_t mode = 0;
  int32_t amplitude = 0;
  int32_t count = 0;
  int32_t divisor = 0;
  int32_t sub_counter = 0;  // counts 0, 1, 2: the count falls every third frame
};
extern ShakeStateRecord ShakeState;
// The ANIM command: a frame sequence, nothing or a movie file, by the movie type setting.
void StartAnim(const std::string& name);
// ---- standing sprites for the effect objects
// Where an effect object on standing sprite slot 0..4 is anchored: with face, the centre of the
// sprite's first part picture (its top centre when it has none); else the sprite's horizontal
// centre and top edge. false when the slot shows no sprite.
bool StandingSpriteAnchor(int slot, bool face, int32_t* x, int32_t* y);
