#pragma once
// Temporary stand-ins for symbols of the engine core that the script unit uses before the core
// lands them (mode words of the game step, the archive member reader, scene and new-game
// resets). Each goes away when the owner's version is in the tree.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

extern int32_t GameMode;
extern int32_t WaitState;
extern int32_t ScreenEffectState;
extern int32_t EffectObjectWait;
extern int32_t RunOnCount;
extern int32_t YieldRequest;
extern int32_t SleepTimer;
extern int32_t ScreenMode;

// Reads a compiled script by name from the script archives into a context: 0 found and loaded,
// 1 missing. The stand-in serves the members of PendingScriptMembers.
int ReadScriptFromArchives(const std::string& name, int context);
struct PendingScriptMember {
  std::string bytes;
  int32_t tag = 0;
};
extern std::map<std::string, PendingScriptMember> PendingScriptMembers;

void ResetScene();
void ReleaseSceneResources(int mode);
void ResetGameVariables();
void SetupSpritePositions();
void SetScreenMode(int mode);
// Player names 0..3 from the settings file.
extern std::string EngineConfigNames[4];
