// Fuzz target: expressions. The first byte picks the part:
//   0: the evaluator on a raw token stream (the rest of the input) in a script context,
//      as a condition and as an assignment;
//   1: the tokeniser on an expression text (with and without the compiler's warnings, which
//      must not change what it writes), then the evaluator on what it wrote;
//   2: the run-time condition test on a condition text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "script/script_context.h"
#include "script/script_expr.h"

namespace {

void evaluate_stream(const uint8_t* tokens, size_t n, int mode) {
  if (n > sizeof ScriptCode[2]) n = sizeof ScriptCode[2];
  std::memcpy(ScriptCode[2], tokens, n);
  ScriptCodeSize[2] = static_cast<int32_t>(n);
  CurrentOffset = 0;
  EvaluateExpression(mode, 2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t* rest = data + 1;
  size_t n = size - 1;
  std::string text(reinterpret_cast<const char*>(rest), n);
  switch (data[0] % 3) {
    case 0:
      evaluate_stream(rest, n, kExprCondition);
      evaluate_stream(rest, n, kExprAssign);
      break;
    case 1: {
      std::vector<uint8_t> tokens, plain;
      std::vector<std::string> errors, warnings;
      const size_t stop = CompileExpression(text, tokens, &errors, 60000, &warnings);
      if (CompileExpression(text, plain, &errors) != stop || plain != tokens) {
        std::fprintf(stderr, "the tokeniser wrote other tokens when asked for its warnings\n");
        std::abort();
      }
      evaluate_stream(tokens.data(), tokens.size(), kExprCondition);
      evaluate_stream(tokens.data(), tokens.size(), kExprAssign);
      break;
    }
    default:
      EvaluateConditionText(text);
      break;
  }
  return 0;
}
