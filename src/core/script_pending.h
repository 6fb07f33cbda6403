#pragma once
// Temporary stand-ins for the script unit's contexts and variables, used until that unit lands.
#include <cstddef>
#include <cstdint>
#include <string>

// Validates a compiled image whole and loads it into context 0..3; 0 done, 1 refused.
int LoadCompiledImage(int context, const uint8_t* data, size_t size);
// Bit base of the loaded context-0 script's lines in the read-text bitmap.
extern int32_t ReadTextBase;
// Loads a script by name into a context; 0 done, 1 not found.
int LoadScript(const std::string& name, int context);
// One instruction of the context; 0, 1 or another value.
int RunScriptInstruction(int context);
// Engine state cells S0..S999 and user settings G0..G99.
extern int32_t SysVar[1000];
extern int32_t VarG[100];
