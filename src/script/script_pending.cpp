/*
 * Defines the game-step mode words; the scene, reset, sprite and screen-mode calls have empty
 * bodies.
 */
#include "script/script_pending.h"


int32_t GameMode;
int32_t WaitState;
int32_t ScreenEffectState;
int32_t EffectObjectWait;
int32_t RunOnCount;
int32_t YieldRequest;
int32_t SleepTimer;

void ResetScene() {}
void ReleaseSceneResources(int) {}
void ResetGameVariables() {}
void SetupSpritePositions() {}
void SetScreenMode(int) {}
