// The expression tokeniser, shared by the script compiler and the run-time condition test.
#include <algorithm>
#include <cstring>

#include "script/script_expr.h"
#include "script/script_format.h"
#include "script/script_state.h"
#include "platform/sjis.h"

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Index base and exclusive upper bound of the variable letters; Q runs from 1.
bool variable_family(char letter, int& base, int& low, int& limit) {
  low = 0;
  switch (letter) {
    case 'V': base = 0; limit = 10000; return true;
    case 'B': base = 10000; limit = 30000; return true;
    case 'F': base = 40000; limit = 10000; return true;
    case 'E': base = 50000; limit = 1000; return true;
    case 'D': base = 51000; limit = 1000; return true;
    case 'R': base = 52000; limit = 1000; return true;
    case 'S': base = 53000; limit = 1000; return true;
    case 'L': base = 54000; limit = 100; return true;
    case 'G': base = 55000; limit = 100; return true;
    // Q1900 would be index 57000, which reads as an error: the usable range ends at Q1899.
    case 'Q': base = 55100; low = 1; limit = 1900; return true;
    default: return false;
  }
}

struct TokenWriter {
  std::vector<uint8_t>& out;
  size_t budget;  // bytes left for tokens, the end token excluded
  bool put(std::initializer_list<uint8_t> bytes) {
    if (bytes.size() > budget) {
      budget = 0;
      return false;
    }
    out.insert(out.end(), bytes);
    budget -= bytes.size();
    return true;
  }
};

void put_number(TokenWriter& w, uint32_t u) {
  int32_t v = static_cast<int32_t>(u);
  if (v >= 0 && v <= 255) {
    w.put({TOK_NUM8, static_cast<uint8_t>(v)});
  } else if (v >= -32768 && v <= 32767) {
    uint16_t s = static_cast<uint16_t>(v);
    w.put({TOK_NUM16, static_cast<uint8_t>(s & 0xFF), static_cast<uint8_t>(s >> 8)});
  } else {
    w.put({TOK_NUM32, static_cast<uint8_t>(u & 0xFF), static_cast<uint8_t>((u >> 8) & 0xFF),
           static_cast<uint8_t>((u >> 16) & 0xFF), static_cast<uint8_t>(u >> 24)});
  }
}

void report(std::vector<std::string>* errors, const std::string& message) {
  if (errors)
    errors->push_back(message);
  else
    ReportScriptError(2, message);
}

// The full-width blank, skipped like a blank.
bool is_wide_blank(const std::string& text, size_t i) {
  return i + 1 < text.size() && text[i] == '\x81' && text[i + 1] == '\x40';
}

// What an expression holds that the tokeniser reads differently from how it is written: the
// runs of characters it skips (letters that name no variable, punctuation, double-byte
// characters, a "$" without digits), and the first two operands written without an operator
// between them, which the evaluator adds.
struct ReadingNotes {
  static constexpr size_t kNamedRuns = 5;
  std::vector<std::string> skipped;  // the first distinct runs, in order (one more than are named)
  size_t run_start = std::string::npos;
  bool skipped_since_operand = false;
  bool after_operand = false;  // the last thing read was an operand (brackets do not count)
  size_t operand_start = 0, operand_end = 0;
  std::string first_pair[2];  // the first two operands with no operator and nothing skipped between them
  // The arithmetic operator read last, while no operand or bracket came after it: the next one
  // replaces it (the evaluator keeps one pending operator).
  size_t arithmetic_at = std::string::npos;
  bool skipped_since_arithmetic = false;  // then the skip is said instead
  std::string replaced[2];  // the first arithmetic operator replaced by the next, and that one
  // The first number written beyond what a number token holds, and the number it is read as.
  std::string wrapped;
  int32_t wrapped_as = 0;

  void skip(size_t at) {
    if (run_start == std::string::npos) run_start = at;
    skipped_since_operand = true;
    skipped_since_arithmetic = true;
  }
  void end_run(const std::string& text, size_t at) {
    if (run_start == std::string::npos) return;
    const std::string run = text.substr(run_start, at - run_start);
    run_start = std::string::npos;
    if (skipped.size() <= kNamedRuns && std::find(skipped.begin(), skipped.end(), run) == skipped.end())
      skipped.push_back(run);
  }
  void operand(const std::string& text, size_t start, size_t end) {
    end_run(text, start);
    if (after_operand && !skipped_since_operand && first_pair[0].empty()) {
      first_pair[0] = text.substr(operand_start, operand_end - operand_start);
      first_pair[1] = text.substr(start, end - start);
    }
    after_operand = true;
    skipped_since_operand = false;
    operand_start = start;
    operand_end = end;
    arithmetic_at = std::string::npos;
  }
  void op(const std::string& text, size_t at, bool arithmetic) {
    end_run(text, at);
    after_operand = false;
    if (arithmetic && arithmetic_at != std::string::npos && !skipped_since_arithmetic && replaced[0].empty()) {
      replaced[0] = text.substr(arithmetic_at, 1);
      replaced[1] = text.substr(at, 1);
    }
    arithmetic_at = arithmetic ? at : std::string::npos;
    skipped_since_arithmetic = false;
  }
  void wrapped_number(const std::string& text, size_t start, size_t end, uint32_t bits) {
    if (!wrapped.empty()) return;
    wrapped = text.substr(start, end - start);
    wrapped_as = static_cast<int32_t>(bits);
  }
  // "[" and "]" leave no operator pending.
  void bracket(const std::string& text, size_t at) {
    end_run(text, at);
    arithmetic_at = std::string::npos;
  }
  void report_to(std::vector<std::string>& warnings, const std::string& scanned) const {
    if (!skipped.empty()) {
      std::string list;
      for (size_t k = 0; k < skipped.size() && k < kNamedRuns; ++k) list += (k ? ", \"" : "\"") + skipped[k] + "\"";
      if (skipped.size() > kNamedRuns) list += ", ...";
      warnings.push_back("expression skips what it cannot read (" + list + "): " + scanned);
    }
    if (!first_pair[0].empty())
      warnings.push_back("expression adds \"" + first_pair[0] + "\" and \"" + first_pair[1] +
                         "\", written without an operator between them: " + scanned);
    if (!replaced[0].empty())
      warnings.push_back("expression reads \"" + replaced[0] + replaced[1] + "\" as \"" + replaced[1] +
                         "\" (an operator right after another replaces it): " + scanned);
    if (!wrapped.empty())
      warnings.push_back("expression reads \"" + wrapped + "\" as " + std::to_string(wrapped_as) +
                         " (its numbers hold -2147483648..2147483647, in hexadecimal up to $FFFFFFFF): " + scanned);
  }
};

}  // namespace

size_t CompileExpression(const std::string& text_in, std::vector<uint8_t>& out,
                         std::vector<std::string>* errors, size_t max_bytes, std::vector<std::string>* warnings) {
  std::string text = sjis_upper(text_in);
  size_t cut = text.find(";;");
  size_t cut2 = text.find("//");
  if (cut2 < cut) cut = cut2;
  if (cut != std::string::npos) text.resize(cut);
  if (max_bytes == 0) return 0;
  TokenWriter w{out, max_bytes - 1};

  size_t i = 0;
  const size_t n = text.size();
  // What the text cannot mean: an operator with no operand after it, or a "(" never closed.
  bool operand_expected = false;
  int open_parens = 0;
  uint8_t last_op = 0;  // the token written last when it was an operator, else 0
  size_t after_operator = 0;  // where the text after the last operator begins
  ReadingNotes notes;
  while (i < n) {
    char c = text[i];
    unsigned char uc = static_cast<unsigned char>(c);
    if (c == '@' || c == '!' || c == ')') break;
    if (sjis_is_lead(uc)) {
      if (is_wide_blank(text, i)) notes.end_run(text_in, i);
      else notes.skip(i);
      i += 2;
      continue;
    }
    if (c == '$') {
      size_t j = i + 1;
      uint32_t value = 0;
      bool beyond = false;  // more than 32 bits of digits: the high ones are lost
      while (j < n && hex_value(text[j]) >= 0) {
        beyond = beyond || value > 0x0FFFFFFFu;
        value = value * 16u + static_cast<uint32_t>(hex_value(text[j++]));
      }
      if (j > i + 1) {
        put_number(w, value);
        operand_expected = false;
        notes.operand(text_in, i, j);
        if (beyond) notes.wrapped_number(text_in, i, j, value);
        last_op = 0;
      } else {
        notes.skip(i);
      }
      i = j;
      continue;
    }
    if (is_digit(c)) {
      const size_t start = i;
      uint32_t value = 0;
      uint64_t exact = 0;  // kept above 2^32 once it gets there
      while (i < n && is_digit(text[i])) {
        value = value * 10u + static_cast<uint32_t>(text[i] - '0');
        if (exact <= 0xFFFFFFFFull) exact = exact * 10u + static_cast<uint64_t>(text[i] - '0');
        ++i;
      }
      put_number(w, value);
      operand_expected = false;
      notes.operand(text_in, start, i);
      // Above 2147483647 a number is read as another, except 2147483648 after "-": taken from
      // the other side, it gives what is written.
      if (exact > 0x7FFFFFFFull && !(exact == 0x80000000ull && last_op == TOK_SUB))
        notes.wrapped_number(text_in, start, i, value);
      last_op = 0;
      continue;
    }
    char next = i + 1 < n ? text[i + 1] : '\0';
    uint8_t op = 0;
    int width = 1;
    switch (c) {
      case '+': op = TOK_ADD; break;
      case '-': op = TOK_SUB; break;
      case '*': op = TOK_MUL; break;
      case '/': op = TOK_DIV; break;
      case '%': op = TOK_MOD; break;
      case '=':
        if (next == '<') { op = TOK_LE; width = 2; }
        else if (next == '>') { op = TOK_GE; width = 2; }
        else op = TOK_EQ;
        break;
      case '<':
        if (next == '=') { op = TOK_LE; width = 2; }
        else if (next == '>') { op = TOK_NE; width = 2; }
        else op = TOK_LT;
        break;
      case '>':
        if (next == '=') { op = TOK_GE; width = 2; }
        else op = TOK_GT;
        break;
      case '&': op = TOK_AND; width = next == '&' ? 2 : 1; break;
      case '|': op = TOK_OR; width = next == '|' ? 2 : 1; break;
      case '[': op = TOK_BRACKET_OPEN; break;
      case ']': op = TOK_BRACKET_CLOSE; break;
      default: break;
    }
    if (op != 0) {
      if (op != TOK_BRACKET_OPEN && op != TOK_BRACKET_CLOSE) {
        operand_expected = true;
        after_operator = i + static_cast<size_t>(width);
        notes.op(text_in, i, op >= TOK_ADD && op <= TOK_MOD);
      } else {
        notes.bracket(text_in, i);
      }
      w.put({op});
      last_op = op;
      i += static_cast<size_t>(width);
      continue;
    }
    int base = 0, low = 0, limit = 0;
    if (variable_family(c, base, low, limit) && i + 1 < n && is_digit(text[i + 1])) {
      size_t j = i + 1;
      int number = 0;
      while (j < n && j < i + 6 && is_digit(text[j])) number = number * 10 + (text[j++] - '0');
      if (number < low || number >= limit) {
        // "variable out of range "
        report(errors, std::string("\x95\xCF\x90\x94\x94\xCD\x88\xCD\x8A\x4F ") + c + std::to_string(number));
      } else {
        int index = base + number;
        w.put({static_cast<uint8_t>(index >> 8), static_cast<uint8_t>(index & 0xFF)});
      }
      operand_expected = false;
      notes.operand(text_in, i, j);
      last_op = 0;
      i = j;
      continue;
    }
    if (c == '(') ++open_parens;
    if (c == ' ' || c == '\t' || c == '(') notes.end_run(text_in, i);
    else notes.skip(i);
    ++i;  // blanks, "(" and anything that names nothing
  }
  notes.end_run(text_in, i);
  // The expression as written: with the ")" it stops at when that closes a "(" of it.
  std::string scanned = text_in.substr(0, i < text_in.size() ? i : text_in.size());
  if (i < n && text[i] == ')' && open_parens > 0) scanned += ')';
  while (!scanned.empty() && (scanned.back() == ' ' || scanned.back() == '\t')) scanned.pop_back();
  if (operand_expected) {
    // What stands where the last operand belongs, skipped: full-width digits, or a "$" without
    // digits.
    std::string wide, narrow;  // the first run of full-width digits, and the same digits half-width
    bool dollar = false;
    for (size_t k = after_operator; k < i && k < text_in.size(); k = sjis_next(text_in, k)) {
      const bool digit = text_in[k] == '\x82' && k + 1 < text_in.size() && text_in[k + 1] >= '\x4F' &&
                         text_in[k + 1] <= '\x58';
      if (digit) {
        wide += text_in.substr(k, 2);
        narrow += static_cast<char>('0' + (text_in[k + 1] - '\x4F'));
      } else if (!wide.empty()) {
        break;  // the run has ended
      }
      dollar = dollar || text_in[k] == '$';
    }
    if (!wide.empty()) {
      report(errors, "expression has the full-width digits \"" + wide +
                         "\", which it cannot read: write numbers with half-width digits (" + narrow + "): " + scanned);
      notes.skipped.erase(std::remove(notes.skipped.begin(), notes.skipped.end(), wide), notes.skipped.end());
    } else if (dollar) {
      report(errors, "expression has \"$\" without hexadecimal digits after it: " + scanned);
      notes.skipped.erase(std::remove(notes.skipped.begin(), notes.skipped.end(), std::string("$")),
                          notes.skipped.end());
    } else {
      report(errors, "expression ends with an operator: " + scanned);
    }
  } else if (open_parens > 0 && (i >= n || text[i] != ')')) {
    report(errors, "expression has \"(\" without \")\": " + scanned);
  }
  if (warnings) notes.report_to(*warnings, scanned);
  out.push_back(TOK_END);
  return i;
}
