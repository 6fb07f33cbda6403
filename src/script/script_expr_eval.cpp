// The expression evaluator and the run-time condition test.
#include <climits>
#include <cstring>

#include "script/script_context.h"
#include "script/script_expr.h"
#include "script/script_format.h"
#include "script/script_state.h"
#include "script/script_vars.h"

namespace {

// Caps the loop at 256 tokens, so code that never reaches TOK_END still stops and is judged on
// what was read.
constexpr int kMaxTokens = 256;

// "the expression is wrong"
const char kBadExpression[] = "\x8e\xae\x82\xaa\x82\xa8\x82\xa9\x82\xb5\x82\xa2";

// Reads the next code byte of context c and advances CurrentOffset. Outside [0, ScriptCodeSize[c])
// it sets ScriptCodeFault and returns false, and EvaluateExpression then stops reading and judges
// what it has.
bool read_byte(int c, uint8_t& out) {
  if (CurrentOffset < 0 || CurrentOffset >= ScriptCodeSize[c]) {
    ScriptCodeFault = true;
    return false;
  }
  out = ScriptCode[c][CurrentOffset++];
  return true;
}

}  // namespace

// Add, subtract and multiply go through uint32_t, so overflow wraps instead of being undefined.
// Division by 0 and modulo by 0 or -1 give 0, INT_MIN / -1 gives INT_MIN, and an unknown operator
// leaves a unchanged.
int32_t ApplyExpressionOperator(int32_t a, int32_t b, uint8_t op) {
  uint32_t ua = static_cast<uint32_t>(a), ub = static_cast<uint32_t>(b);
  switch (op) {
    case TOK_ADD: return static_cast<int32_t>(ua + ub);
    case TOK_SUB: return static_cast<int32_t>(ua - ub);
    case TOK_MUL: return static_cast<int32_t>(ua * ub);
    case TOK_DIV:
      if (b == 0) return 0;
      if (a == INT_MIN && b == -1) return INT_MIN;
      return a / b;
    case TOK_MOD:
      if (b == 0 || b == -1) return 0;
      return a % b;
    case TOK_BITAND: return a & b;
    case TOK_BITOR: return a | b;
    default: return a;
  }
}

// Codes 1 to 6 are TOK_EQ to TOK_LE plus one, and 7 is an assignment's "=" tested as equality.
// Code 0 means no comparison was seen and is reported as an error.
int CompareValues(int32_t a, int32_t b, int code) {
  switch (code) {
    case 0: ReportScriptError(1, kBadExpression); return 0;
    case 1:
    case 7: return a == b;
    case 2: return a != b;
    case 3: return a > b;
    case 4: return a >= b;
    case 5: return a < b;
    case 6: return a <= b;
    default: return 0;
  }
}

// Operators apply left to right with no precedence. Operands go into left until a comparison is
// met and into right after it, so 2 + 3 * 4 gives (0 + 2 + 3) * 4 = 20. Brackets only reset the
// pending operator.
int EvaluateExpression(int mode, int c) {
  if (c < 0 || c >= kScriptContextCount) return 0;
  const bool assign = mode == kExprAssign;
  int32_t left = assign ? -1 : 0;
  int32_t right = 0;
  int code = 0;
  uint8_t op = 0;
  int verdict = -1;
  bool any_operand = false;
  bool target_is_variable = false;
  for (int n = 0; n < kMaxTokens; ++n) {
    // Two operands with no operator between them are added.
    if (op == 0) op = TOK_ADD;
    uint8_t tok;
    if (!read_byte(c, tok)) break;
    if (tok == TOK_END) break;
    bool have_operand = false;
    int32_t operand = 0;
    if (tok <= TOK_VAR_MAX) {
      uint8_t low;
      if (!read_byte(c, low)) break;
      // Tokens 0 to 234 carry the high byte of a variable index, so 1 followed by 44 names index
      // 300.
      int index = tok * 256 + low;
      if (assign && !any_operand) {
        // The first variable of an assignment is its target; it is not read.
        left = index;
        target_is_variable = true;
        any_operand = true;
        op = 0;
        continue;
      }
      operand = GetVariable(index);
      have_operand = true;
    } else if (tok == TOK_NUM8) {
      uint8_t b;
      if (!read_byte(c, b)) break;
      operand = b;
      have_operand = true;
    } else if (tok == TOK_NUM16) {
      uint8_t b0, b1;
      if (!read_byte(c, b0) || !read_byte(c, b1)) break;
      // Sign-extended, so bytes 0xFF 0xFF give -1, while TOK_NUM8 stays in the range 0 to 255.
      operand = static_cast<int16_t>(b0 | (b1 << 8));
      have_operand = true;
    } else if (tok == TOK_NUM32) {
      uint8_t b[4];
      bool ok = true;
      for (auto& x : b) ok = ok && read_byte(c, x);
      if (!ok) break;
      operand = static_cast<int32_t>(ReadLe32(b));
      have_operand = true;
    } else if (tok >= TOK_ADD && tok <= TOK_MOD) {
      op = tok;
    } else if (tok >= TOK_EQ && tok <= TOK_LE) {
      // In an assignment "=" becomes code 7, which stores instead of comparing.
      code = (assign && tok == TOK_EQ) ? 7 : tok - TOK_EQ + 1;
      op = 0;
    } else if (tok == TOK_AND || tok == TOK_OR) {
      // Each AND or OR judges the clause before it and starts a new one. AND on a false clause
      // sets verdict to 0 and OR on a true one sets it to 1, and a later connector can overwrite
      // it. With no verdict set, the last clause decides.
      int r = CompareValues(left, right, code);
      if (tok == TOK_AND && r == 0) verdict = 0;
      if (tok == TOK_OR && r == 1) verdict = 1;
      left = right = 0;
      code = 0;
      op = 0;
    } else if (tok == TOK_BRACKET_OPEN || tok == TOK_BRACKET_CLOSE) {
      op = 0;
    }
    if (have_operand) {
      any_operand = true;
      if (code == 0)
        left = ApplyExpressionOperator(left, operand, op);
      else
        right = ApplyExpressionOperator(right, operand, op);
      op = 0;
    }
  }
  if (code == 7) {
    // Only assignments whose first operand names a variable store, and never below index 0.
    if (target_is_variable && left >= 0)
      SetVariable(left, right);
    else
      ReportScriptError(1, kBadExpression);
    return 0;
  }
  if (assign) return 0;
  if (verdict >= 0) return verdict;
  return CompareValues(left, right, code);
}

// Compiles the text into context 3, replacing its code, and evaluates it as a condition. The
// caller's CurrentOffset and ScriptCodeFault are saved and restored, so the running instruction
// reads on from where it was.
int EvaluateConditionText(const std::string& text) {
  std::vector<uint8_t> tokens;
  CompileExpression(text, tokens, nullptr, kScriptCodeCapacity);
  std::memcpy(ScriptCode[3], tokens.data(), tokens.size());
  ScriptCodeSize[3] = static_cast<int32_t>(tokens.size());
  ScriptOffset[3] = 0;
  int32_t saved = CurrentOffset;
  bool saved_fault = ScriptCodeFault;
  CurrentOffset = 0;
  int r = EvaluateExpression(kExprCondition, 3);
  CurrentOffset = saved;
  ScriptCodeFault = saved_fault;
  return r ? 1 : 0;
}
