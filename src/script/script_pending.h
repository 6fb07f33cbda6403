#pragma once
// Temporary stand-ins for symbols of the engine core that the script unit uses before the core
// lands them (mode words of the game step, the archive member reader, scene and new-game
// resets). Each goes away when the owner's version is in the tree.
#include <cstdint>
#include <string>
#include <vector>

extern int32_t GameMode;
extern int32_t WaitState;
extern int32_t ScreenEffectState;
extern int32_t EffectObjectWait;
extern int32_t RunOnCount;
extern int32_t YieldRequest;
extern int32_t SleepTimer;


void ResetScene();
void ReleaseSceneResources(int mode);
void ResetGameVariables();
void SetupSpritePositions();
void SetScreenMode(int mode);
