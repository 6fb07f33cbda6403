#include "script/script_pending.h"

#include "script/script_context.h"

int32_t GameMode;
int32_t WaitState;
int32_t ScreenEffectState;
int32_t EffectObjectWait;
int32_t RunOnCount;
int32_t YieldRequest;
int32_t SleepTimer;
int32_t ScreenMode;
std::map<std::string, PendingScriptMember> PendingScriptMembers;
std::string EngineConfigNames[4];

int ReadScriptFromArchives(const std::string& name, int context) {
  auto it = PendingScriptMembers.find(name);
  if (it == PendingScriptMembers.end()) return 1;
  const std::string& b = it->second.bytes;
  if (LoadCompiledScriptImage(context, reinterpret_cast<const uint8_t*>(b.data()), b.size()) != 0) return 1;
  if (context == 0) ReadTextBase = it->second.tag;
  return 0;
}

void ResetScene() {}
void ReleaseSceneResources(int) {}
void ResetGameVariables() {}
void SetupSpritePositions() {}
void SetScreenMode(int) {}
