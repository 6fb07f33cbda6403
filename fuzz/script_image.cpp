// Fuzz target: the compiled script loader (header, code size, label count and offsets, string
// table and label names), and the walks that follow a loaded image: label lookups and the
// re-find of a position by source line.
//
// The input is a compiled script image.
#include <cstdint>

#include "script/script_context.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ParsedCompiledImage parsed;
  ParseCompiledImage(data, size, parsed);
  for (int context : {0, 1}) {
    if (LoadCompiledImage(context, data, size) != 0) continue;
    for (int n = 0; n < 3; ++n) ScriptString(context, n);
    if (!ScriptLabelNames[context].empty()) FindScriptLabel(context, ScriptLabelNames[context][0]);
  }
  if (!ScriptLabelNames[0].empty()) JumpToLabel(ScriptLabelNames[0].back());
  for (int line : {0, 1, 7, 100000}) SeekMainScriptToLine(line);
  return 0;
}
