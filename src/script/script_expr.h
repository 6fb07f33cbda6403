#pragma once
// Expressions and conditions: the tokeniser that turns an expression text into the token stream
// of compiled code, the evaluator that runs a token stream of a script context, and the
// run-time condition test used by the map choice.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Tokenises an expression text (Shift-JIS) and appends the tokens and the end token 255 to out.
// At most max_bytes bytes are appended in all (the end token included); a text that would need
// more is cut at the last whole token. Variable numbers outside their family's range are
// reported and left out; an expression that ends with an operator, or whose "(" is not closed
// before the scan ends, is reported as it is tokenised. Messages (Shift-JIS) go to errors when given, and to
// ReportScriptError otherwise. What is read otherwise than it is written goes to warnings when
// given (nowhere otherwise), one message each: the characters the scan skips (anything but
// blanks, "(" and what makes a token), two operands with no operator between them, which
// are added, an arithmetic operator replaced by the one right after it, and the first number
// written beyond 32 bits (decimal above 2147483647, hexadecimal above $FFFFFFFF), which is read
// as another. Returns the byte position in text where scanning stopped (the first "@", "!" or
// ")", or the end of the text before any comment).
size_t CompileExpression(const std::string& text, std::vector<uint8_t>& out,
                         std::vector<std::string>* errors = nullptr, size_t max_bytes = 60000,
                         std::vector<std::string>* warnings = nullptr);

// Expression modes of EvaluateExpression.
constexpr int kExprAssign = 0;
constexpr int kExprCondition = 1;

// Evaluates the token stream of the context at CurrentOffset, leaving CurrentOffset just after
// the end token. Condition mode returns the truth (1 or 0); assignment mode performs the
// assignment and returns 0. A stream that runs past the context's code stops there and sets
// ScriptCodeFault.
int EvaluateExpression(int mode, int context);

// One arithmetic step of the evaluator (op TOK_ADD..TOK_MOD, TOK_BITAND, TOK_BITOR; any other
// gives a): sums, differences and products wrap at 32 bits; division and remainder by zero give
// 0, and INT_MIN / -1 wraps to INT_MIN (remainder 0).
int32_t ApplyExpressionOperator(int32_t a, int32_t b, uint8_t op);

// Compares two values by comparison code: 1 and 7 =, 2 <>, 3 >, 4 >=, 5 <, 6 <=; 0 reports
// "the expression is wrong" and gives 0; any other code gives 0.
int CompareValues(int32_t a, int32_t b, int code);

// Tokenises a condition text into context 3 and evaluates it, keeping CurrentOffset as it was.
// Returns 1 when the condition holds.
int EvaluateConditionText(const std::string& text);
