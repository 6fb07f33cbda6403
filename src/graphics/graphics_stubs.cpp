#include "graphics/graphics_stubs.h"

void SetBackground(const std::string&, int) {}
void SetOverlay(const std::string&, int) {}
void ClearSprites(int) {}
void SetSprites(int) {}
std::string SpriteNames[kStandingSpriteSlots];
int32_t SpriteCount;
int32_t SpriteAlpha[kSpriteSlots];
int32_t SpriteZoom[kSpriteSlots];
void AnimateSprite(int, int, int, int, int) {}
void SetSpritePosition(int, int, int) {}
void SetFreeSprite(int, const std::string&, int, int) {}
void DeleteFreeSprite(int) {}
void SetObject(int, const std::string&, int, int, int) {}
void DeleteObject(int) {}
void AnimateObject(int, int, int, int, int, int) {}
void SetFace(const std::string&, int) {}
void StartTransition(int) {}
void SetMaskImage(const std::string& name) { MaskImageName = name; }
std::string MaskImageName;
void MakeMask(int) {}
void StartMaskFade(int, const std::string&) {}
void StartBgZoom(int, int, int, int) {}
int32_t BgMovieLoop;
void StartBgAnimation(const std::string&) {}
void ScrollPicture(const std::string&, int, int) {}
void RestoreAllGraphics(int) {}
ShakeStateRecord ShakeState;
void StartAnim(const std::string&) {}
void StartManpu(const std::string&, int, int) {}
void ShowTextWindow(int) {}
void HideTextWindow(int) {}
int32_t WindowFade;
void SetWindowStyle(int) {}
std::string WindowImageName;
void ClearTextPage() {}
std::string PendingMessage;
void LayoutMessage() {}
std::string SubstituteNames(const std::string& text) { return text; }
void ShowNamePlate(const std::string&, uint32_t) {}
std::string PageSpeakerName;
std::string SpeakerName;
int32_t NamePlateState;
uint32_t TextColour;
int32_t PageScriptLine;
std::string PageVoiceNames;
int32_t AutoTextLength;
void SetAutoModeWait(int) {}
