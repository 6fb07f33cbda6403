#include "graphics/graphics_stubs.h"

void ClearSprites(int) {}
void SetSprites(int) {}
std::string SpriteNames[kStandingSpriteSlots];
int32_t SpriteCount;
int32_t SpriteAlpha[kSpriteSlots];
int32_t SpriteZoom[kSpriteSlots];
void AnimateSprite(int, int, int, int, int) {}
void SetSpritePosition(int, int, int) {}
void SetFreeSprite(int, const std::string&, int, int) {}
void SetObject(int, const std::string&, int, int, int) {}
void AnimateObject(int, int, int, int, int, int) {}
void SetFace(const std::string&, int) {}
void StartTransition(int) {}
void SetMaskImage(const std::string& name) { MaskImageName = name; }
std::string MaskImageName;
void MakeMask(int) {}
void StartMaskFade(int, const std::string&) {}
void StartAnim(const std::string&) {}
bool StandingSpriteAnchor(int, bool, int32_t*, int32_t*) { return false; }
