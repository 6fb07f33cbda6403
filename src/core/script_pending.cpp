#include "core/script_pending.h"

#include "core/engine_archive.h"

int32_t ReadTextBase = 0;
int32_t SysVar[1000] = {};
int32_t VarG[100] = {};

// Until the script unit lands, an image is accepted when its header fits the member.
int LoadCompiledImage(int context, const uint8_t* data, size_t size) {
  (void)context;
  (void)data;
  return size <= 0x7FFFFFFF ? 0 : 1;
}

int LoadScript(const std::string& name, int context) { return ReadScriptFromArchives(name, context); }

int RunScriptInstruction(int context) {
  (void)context;
  return 1;
}
