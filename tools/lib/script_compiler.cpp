#include "script_compiler.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "core/arg_fields.h"
#include "core/engine_config.h"
#include "core/save_format.h"
#include "graphics/effect_objects.h"
#include "graphics/scene_objects.h"
#include "platform/string_list.h"
#include "graphics/sprites.h"
#include "sound/sound.h"
#include "script/script_expr.h"
#include "script/script_format.h"
#include "platform/sjis.h"
#include "script/script_vars.h"

namespace vtool {

namespace {

inline bool is_lead(unsigned char c) { return sjis_is_lead(c); }
inline std::string upper(const std::string& s) { return sjis_upper(s); }

// Compiler messages (Shift-JIS).
const char kMsgDuplicateLabel[] = "\x8f\x64\x95\xa1\x92\xe8\x8b\x60";                  // duplicate definition
const char kMsgTooManyLabels[] = "\x83\x89\x83\x78\x83\x8b\x90\x94\x82\xaa" "256" "\x92\xb4";  // labels over 256
const char kMsgNestTooDeep[] =
    "\x83\x75\x83\x8d\x83\x62\x83\x4e\x83\x6c\x83\x58\x83\x67\x82\xaa" "10" "\x92\x69\x82\xf0\x92\xb4\x82\xa6\x82\xbd\x81\x42";
const char kMsgBadBlock[] = "\x83\x75\x83\x8d\x83\x62\x83\x4e { } \x82\xaa\x82\xa8\x82\xa9\x82\xb5\x82\xa2\x81\x42";
const char kMsgCommandTooLong[] = "\x83\x52\x83\x7d\x83\x93\x83\x68\x82\xaa\x92\xb7\x82\xb7\x82\xac\x82\xe9";
const char kMsgBadParameter[] = "\x83\x70\x83\x89\x83\x81\x81\x5b\x83\x5e\x95\x73\x90\xb3";
const char kMsgSyntax[] = "Syntax: ";
const char kMsgCodeTooLong[] = "code over 60000 bytes";
const char kMsgTooManyStrings[] = "more than 32767 strings";
const char kMsgTooManyItems[] = "more than 30 choice items";
const char kMsgTooManyValues[] = "FLAGSET2 with more than 124 values";
const char kMsgTooManySprites[] = "SPR with more than 5 sprite names";
const char kMsgBadVariable[] = "\x95\xcf\x90\x94\x94\xcd\x88\xcd\x8a\x4f ";  // variable out of range
const char kMsgUnclosedChoice[] = "choice block without its closing }";
const char kMsgUnknownCommand[] = "unknown command ";
const char kMsgUnclosedTag[] = "text tag \"[\" without \"]\": ";
const char kMsgUnclosedCondition[] = "choice item condition \"(\" without \")\": ";
const char kMsgNulByte[] = "a NUL byte (0) in the line, which no text of a compiled script can hold (is the file text?)";

const char* const kDataMarkers[] = {"#RULE_SPR2", "#RULE_BG2", "#RULE_SPR", "#RULE_BG", "#RULE_MAP_OLD",
                                    "#RULE_ETC", "#RULE_ETC2", "#RULE_VIEWER", "#RULE_DIC"};

const std::string kBullet = "\x81\x9c";        // ●
const std::string kBracketOpen = "\x81\x79";   // 【
const std::string kBracketClose = "\x81\x7a";  // 】
const std::string kYen = "\x81\x8f";           // ￥
const std::string kWideDollar = "\x81\x90";    // ＄

constexpr int kMaxNestDepth = 9;
constexpr int kMaxItems = 30;
constexpr int kMaxFlagset2Values = 124;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string trim_front(const std::string& s) {
  size_t i = 0;
  while (i < s.size() && is_blank(s[i])) ++i;
  return s.substr(i);
}
std::string trim_both(const std::string& s) {
  std::string t = trim_front(s);
  while (!t.empty() && is_blank(t.back())) t.pop_back();
  return t;
}
std::string remove_chars(const std::string& s, bool blanks_too) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (is_lead(c) && i + 1 < s.size()) {
      out += s[i];
      out += s[++i];
      continue;
    }
    if (c == '\t' || (blanks_too && c == ' ')) continue;
    out += s[i];
  }
  return out;
}
// Finds a single-byte needle at a character boundary at or after from.
size_t find_char(const std::string& s, const std::string& needle, size_t from = 0) {
  for (size_t i = from; i < s.size(); ++i) {
    if (s.compare(i, needle.size(), needle) == 0) return i;
    if (is_lead(static_cast<unsigned char>(s[i]))) ++i;
  }
  return std::string::npos;
}
bool starts_with(const std::string& s, const std::string& p) { return s.compare(0, p.size(), p) == 0; }

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Matches a keyword at pos of a command line as the keyword table does (letters without regard
// to case, tabs skipped); the position after it, or npos.
size_t match_keyword_at(const std::string& s, size_t pos, const char* keyword) {
  for (const char* k = keyword; *k; ++k) {
    while (pos < s.size() && s[pos] == '\t') ++pos;
    if (pos >= s.size()) return std::string::npos;
    char c = s[pos];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != *k) return std::string::npos;
    ++pos;
  }
  return pos;
}

// In a WEB command ("@WEB http://...", also after an IF's condition or an ELSE), the "//" right after the
// address's scheme belongs to the address, not to a comment. Its position, or npos.
size_t web_address_slashes(const std::string& line) {
  if (line.empty() || (line[0] != '@' && line[0] != '*')) return std::string::npos;
  size_t at = 1;
  if (match_keyword_at(line, at, "IF ") != std::string::npos || match_keyword_at(line, at, "ELSE") != std::string::npos) {
    at = find_char(line, "@", 1);
    if (at == std::string::npos) return std::string::npos;
    ++at;
  }
  at = match_keyword_at(line, at, "WEB ");
  if (at == std::string::npos) return std::string::npos;
  while (at < line.size() && is_blank(line[at])) ++at;
  // scheme = letter *(letter / digit / "+" / "-" / ".")
  if (at >= line.size() || !is_ascii_letter(line[at])) return std::string::npos;
  while (at < line.size() && (is_ascii_letter(line[at]) || (line[at] >= '0' && line[at] <= '9') || line[at] == '+' ||
                              line[at] == '-' || line[at] == '.'))
    ++at;
  if (line.compare(at, 3, "://") != 0) return std::string::npos;
  return at + 1;
}

// Cuts a ";;" or "//" comment that begins at or after from; a "//" at keep starts none.
std::string cut_comment(const std::string& s, size_t from, size_t keep = std::string::npos) {
  size_t a = find_char(s, ";;", from);
  size_t b = find_char(s, "//", from);
  if (b != std::string::npos && b == keep) b = find_char(s, "//", b + 2);
  size_t c = a < b ? a : b;
  return c == std::string::npos ? s : s.substr(0, c);
}

// Splits a definition line "#NAME<sep>value": the separator is a tab, or the first blank when
// the line holds no tab.
bool split_definition(const std::string& line, std::string& name, std::string& value) {
  size_t sep = line.find('\t');
  if (sep == std::string::npos) sep = line.find(' ');
  if (sep == std::string::npos || sep == 0) return false;
  name = line.substr(0, sep);
  value = line.substr(sep + 1);
  return true;
}

void substitute(std::string& line, const std::vector<std::pair<std::string, std::string>>& defs) {
  for (const auto& d : defs) {
    if (d.first.empty()) continue;
    size_t at = line.find(d.first);
    if (at != std::string::npos) line.replace(at, d.first.size(), d.second);
  }
}

bool is_data_marker(const std::string& line) {
  std::string t = trim_both(line);
  for (const char* m : kDataMarkers)
    if (t == m) return true;
  return false;
}

// Whether the last character of a text is the single-byte character c (not the second byte of a
// double-byte character).
bool ends_with_char(const std::string& s, char c) {
  size_t last = std::string::npos;
  for (size_t i = 0; i < s.size(); i = sjis_next(s, i)) last = i;
  return last != std::string::npos && last + 1 == s.size() && s[last] == c;
}

// The choice header ("SELECT", "CLICKMAP", "SWITCH" or "CJMP") that a command line (from its "@" or
// "*") begins with, or nullptr.
const char* choice_header_of(const std::string& line) {
  const std::string word = upper(line.substr(line.empty() ? 0 : 1));
  for (const char* h : {"SELECT", "CLICKMAP", "SWITCH", "CJMP"})
    if (starts_with(word, h)) return h;
  return nullptr;
}

// The opcode of the command keyword that a command line (from its "@" or "*") begins with, as the
// compiler finds it; OP_UNKNOWN_COMMAND for none.
uint8_t command_opcode(const std::string& line) {
  if (line.empty()) return OP_UNKNOWN_COMMAND;
  return CommandKeywordTable[FindCommandKeyword(upper(remove_chars(cut_comment(line.substr(1), 0), false)))].opcode;
}

// The tests: a test governs the one record after it.
bool is_test_opcode(uint8_t op) { return op == OP_IF || op == OP_ELSE || op == OP_LOOP; }
const char* test_name(uint8_t op) { return op == OP_IF ? "IF" : op == OP_ELSE ? "ELSE" : "LOOP"; }

// In the text after an IF's condition or after ELSE, a "*" that begins a command or a choice
// header ("@IF V1=1 *GO L"): there it would be read as a multiplication, since no operand begins
// with a command's keyword. Its position, before any "@" or "!", or npos.
size_t star_command(const std::string& s) {
  for (size_t i = 0; i < s.size(); i = sjis_next(s, i)) {
    if (s[i] == '@' || s[i] == '!') return std::string::npos;
    if (s[i] != '*') continue;
    size_t j = i + 1;
    while (j < s.size() && is_blank(s[j])) ++j;
    const std::string rest = "@" + s.substr(j);
    if (rest.size() > 1 && (choice_header_of(rest) || command_opcode(rest) != OP_UNKNOWN_COMMAND)) return i;
  }
  return std::string::npos;
}

// How to write a test whose command (inner, from its "@") is another test, which the engine
// skips alone: two @IF in one condition joined with "&" (exact while neither holds "|"), or the
// inner test in a block of the outer one (outer: "@IF V1=0", "@ELSE").
std::string nested_test_advice(const std::string& outer, const std::string& inner) {
  const uint8_t op = command_opcode(inner);
  std::string advice;
  if (starts_with(upper(outer), "@IF ") && op == OP_IF && find_char(outer, "|") == std::string::npos &&
      find_char(inner, "|") == std::string::npos) {
    const size_t after = match_keyword_at(inner, 1, "IF ");
    const std::string rest = trim_both(inner.substr(after == std::string::npos ? inner.size() : after));
    // Joined, the inner test's own command must be one a test governs.
    const size_t at = find_char(rest, "@");
    const size_t star = star_command(rest);
    const std::string command = at != std::string::npos ? rest.substr(at) : star != std::string::npos ? "@" + rest.substr(star + 1) : "";
    if (command.empty() || (!choice_header_of(command) && !is_test_opcode(command_opcode(command))))
      advice = "write " + outer + "&" + rest + ", or ";
  }
  return advice + "put the inner @" + test_name(op) + " in a { } block after " + outer;
}

bool begins_with_digit(const std::string& s) { return !s.empty() && s[0] >= '0' && s[0] <= '9'; }
// A number field of SPR and FACE, where the other fields are names: a digit, or "-" and a digit.
bool is_number_field(const std::string& s) {
  return begins_with_digit(s) || (s.size() > 1 && s[0] == '-' && begins_with_digit(s.substr(1)));
}

// What the engine holds: sprite slots (the five standing ones first), layer objects, effect-object
// slots, player names, save slots and loop-effect channels. A slot command names one of them.
constexpr int kLastSpriteSlot = kSpriteSlots - 1;
constexpr int kLastStandingSlot = kStandingSpriteSlots - 1;
constexpr int kLastLayerObject = kLayerObjects - 1;
constexpr int kLastManpuSlot = kManpuSlots - 1;
constexpr int kLastNameField = static_cast<int>(std::extent_v<decltype(EngineConfigRecord::EngineConfigNames)>) - 1;
constexpr int kLastLoopChannel = kLoopSeChannels - 1;

// The operands of each command, as the messages name them.
struct CommandUsage {
  const char* keyword;   // without the blank that some keywords end with
  const char* operands;  // empty: none
};
const CommandUsage kCommandUsage[] = {
    {"BG", "picture[,transition]"}, {"GRA", "picture[,transition]"}, {"BGKEEP", "picture[,transition]"},
    {"SPR", "name[,name...][,transition]"}, {"CLRS", "[transition]"}, {"CLRB", "[transition]"},
    {"CV", "voice"}, {"SE", "sound"}, {"SELOOP", "sound,channel"}, {"SEOFF", "[channel]"}, {"XFADE", ""},
    {"MUSIC", "number (below 0: fade out)"}, {"JMP", "script[:label]"}, {"CHAIN", "script[:label]"},
    {"CALL", "script[:label]"}, {"GO", "label"}, {"IF", "condition [@command or !expression]"},
    {"SHAKE", "mode,amplitude,duration"}, {"WIN_OPEN", "ms"}, {"WIN_CLOSE", "ms"}, {"SLEEP", "ms"},
    {"UNTIL", "[CV|SE|BGZ]"}, {"LOOP", "[condition]"}, {"BRING", "[FAST|SLOW,]step[,step...]"},
    {"TITLE", "text"}, {"SAVECTRL", "level"}, {"MASK", "picture"}, {"MAP", "section"}, {"DBG_MODE", "value"},
    {"LOAD", "slot"}, {"SETNAME", "text,field"}, {"VIEWER", "page"}, {"OVR", "picture[,transition]"},
    {"WATCH", "ON|OFF|slot,variable"}, {"OBJ_SET", "slot,picture,x,y,flag"}, {"OBJ_DEL", "slot"},
    {"OBJ_IN", "slot,frames,x,y[,value]"}, {"OBJ_OUT", "slot,frames,x,y[,value]"},
    {"OBJ_MOV", "slot,frames,x,y[,value]"}, {"ANIM", "movie"}, {"MAINTENANCE", "value"},
    {"MAKE_MASK", "pattern"}, {"TW_SET", "value"}, {"WEB", "address"}, {"FACE", "picture[,transition]"},
    {"OBJ", "object,variable,variable[,variable...]"}, {"SPECIAL", "value"},
    {"SCROLL", "picture,direction[,speed]"}, {"ROLLMODE", "on,x,speed,line height"}, {"GRA_ENTRY", "picture"},
    {"UPDATE", "[transition]"}, {"IN_SPR", "slot,frames,x,y"}, {"OUT_SPR", "slot,frames,x,y"},
    {"MOV_SPR", "slot,frames,x,y"}, {"POS_SPR", "slot,x,y,width"}, {"MFADE", "frames,rule picture"},
    {"CHAR", "slot,picture,x,y"}, {"DEL_CHAR", "slot"}, {"MULTI", "sound"},
    {"CHG_TW", "picture,ten numbers"}, {"TW_MODE", "style"}, {"TRANS_SPR", "slot,alpha"},
    {"ZOOM_SPR", "slot,zoom"}, {"DICT", "value"}, {"SAVE_THMB", "picture"}, {"LPSEFO", "ms,channel"},
    {"BGZOOM", "zoom,frames,x,y"}, {"LPSEFI", "sound,ms,channel"}, {"LPSEXF", "sound,ms"},
    {"READFLAG", "set,first,last"}, {"SEENFLAG", "set,first picture,last picture"},
    {"SET_SPR", "X|Y|A,value[,value...] or R"}, {"BG_ANIM", "[!]name[,transition]"}, {"BGCV", "voice"},
    {"CALL2", "script[:label]"}, {"MANPU", "name,slot"}, {"OBJECT", "name,slot"}, {"SELTREE", "text"},
    {"FLAGSET", "E|F|V|S,first,last,value"}, {"FLAGSET2", "E|F|V|S,start,value[,value...]"},
    {"TITLEMODE", "mode"}, {"SYNC", "ms,T|B|S|M|F|W[,...]"},
};

// "@SLEEP ms" for the keyword "SLEEP " or "SLEEP".
std::string usage_of(const char* keyword) {
  std::string k = keyword;
  while (!k.empty() && k.back() == ' ') k.pop_back();
  for (const auto& u : kCommandUsage)
    if (k == u.keyword) return std::string("@") + u.keyword + (*u.operands ? std::string(" ") + u.operands : "");
  return "@" + k;
}

// A keyword that ends with a blank, written without it: "@SLEEP" alone, "@SLEEP,500" or
// "@SLEEP<tab>500" (tabs are no blanks). What the author missed, or empty when the command text
// (upper-cased, comments cut, tabs kept) is no such case.
std::string missing_blank_note(const std::string& text) {
  std::string best;
  for (int i = 0; i < CommandKeywordCount; ++i) {
    std::string k = CommandKeywordTable[i].text;
    if (k.empty() || k.back() != ' ') continue;
    k.pop_back();
    if (!starts_with(text, k) || k.size() <= best.size()) continue;
    const std::string rest = trim_front(text.substr(k.size()));
    const char next = text.size() > k.size() ? text[k.size()] : '\0';
    if (rest.empty() || next == '\t' || next == ',' || next == ':') best = k;
  }
  if (best.empty()) return std::string();
  const std::string usage = usage_of(best.c_str());
  const std::string rest = trim_front(text.substr(best.size()));
  if (usage == "@" + best) return best + " is written with a blank after it";
  if (rest.empty()) return best + " without its operands: " + usage;
  return best + " needs a blank before its operands: " + usage;
}

// The lower bound of an operand for which every negative number has a meaning.
constexpr int64_t kAnyNegative = -(int64_t{1} << 40);

// The number of an argument field as ParseInt reads it, without wrapping (kept within +-2^40),
// and whether it was written in hexadecimal.
int64_t field_value(const std::string& text, bool& hex) {
  size_t i = 0;
  while (i < text.size() && is_blank(text[i])) ++i;
  hex = false;
  bool negative = false;
  if (i < text.size() && text[i] == '-') {
    negative = true;
    ++i;
  }
  if (i < text.size() && text[i] == '$') {
    hex = true;
    ++i;
  }
  int64_t v = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else break;
    v = v * (hex ? 16 : 10) + digit;
    if (v > (int64_t{1} << 40)) v = int64_t{1} << 40;
  }
  return negative ? -v : v;
}

// Whether a field is a number as written, and nothing else: blanks, an optional "-", an optional
// "$" and digits (hexadecimal after "$"). An empty field is 0.
bool is_whole_number(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && is_blank(text[i])) ++i;
  if (i == text.size()) return true;
  if (text[i] == '-') ++i;
  const bool hex = i < text.size() && text[i] == '$';
  if (hex) ++i;
  const size_t digits = i;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    const bool digit = (c >= '0' && c <= '9') ||
                       (hex && ((c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')));
    if (!digit) break;
  }
  if (i == digits) return false;
  while (i < text.size() && is_blank(text[i])) ++i;
  return i == text.size();
}

// The fade time in milliseconds of a transition number n >= 128: encoded, as the compiler keeps
// a number above 128 (n / 100 + 127, at most 255); otherwise as the engine reads the number
// itself (128 + k fades k + 1 tenths of a second).
int64_t fade_ms(int64_t n, bool encoded) {
  if (!encoded) return (n - 127) * 100;
  if (n == 128) return 100;
  return (std::min<int64_t>(n / 100 + 127, 255) - 127) * 100;
}

// What the engine makes of a transition number that it does not read as written, as the end of
// a message about it; empty when it reads it as written (0..24, or an encoded time it keeps).
std::string transition_reading(int64_t v, bool encoded) {
  if (v < 25) return std::string();
  if (v < 128)
    return std::string(", which names no transition: the change shows at once (0..24 name one") +
           (encoded ? ", a number from 128 on a fade of about that many milliseconds)" : ")");
  const int64_t ms = fade_ms(v, encoded);
  if (!encoded)
    return ", read as a fade of " + std::to_string(ms) +
           " ms: here the number is no time (128 + k fades k + 1 tenths of a second)";
  if (ms == v) return std::string();
  if (v >= 12900) return ", longer than the longest fade: it takes 12800 ms (12.8 s)";
  return ", a fade kept in whole tenths of a second: it takes " + std::to_string(ms) + " ms";
}

// The text that an expression's scan stopped before ("@", "!" or ")") and that nothing else
// reads: from stop up to end (where a command or an assignment on the same line begins), without
// blanks, comments and the ")" that closes a condition. Empty when there is none.
std::string unread_after_stop(const std::string& text, size_t stop, size_t end) {
  if (stop >= text.size() || end <= stop) return std::string();
  std::string rest = cut_comment(text.substr(stop, end == std::string::npos ? std::string::npos : end - stop), 0);
  size_t i = 0;
  while (i < rest.size() && (rest[i] == ')' || is_blank(rest[i]))) ++i;
  return trim_both(rest.substr(i));
}

// Why the tokens of an assignment store nothing into the variable they begin with, as the
// evaluator runs them (only the first operand names the target, the last comparison code must be
// the "=" of the assignment, and "&" or "|" start a new comparison); empty when they do store.
std::string why_nothing_is_stored(const std::vector<uint8_t>& tokens) {
  bool any_operand = false, target = false, assigns = false;
  uint8_t code = 0;   // the last comparison token (TOK_EQ: the assignment), 0 after "&" or "|"
  uint8_t joint = 0;  // the last "&" or "|"
  for (size_t i = 0; i < tokens.size() && tokens[i] != TOK_END; ++i) {
    const uint8_t t = tokens[i];
    if (t <= TOK_VAR_MAX || t == TOK_NUM8 || t == TOK_NUM16 || t == TOK_NUM32) {
      if (!any_operand) target = t <= TOK_VAR_MAX;
      any_operand = true;
      i += t <= TOK_VAR_MAX ? 1 : t == TOK_NUM8 ? 1 : t == TOK_NUM16 ? 2 : 4;
    } else if (t == TOK_EQ) {
      assigns = true;
      code = t;
    } else if (t > TOK_EQ && t <= TOK_LE) {
      code = t;
    } else if (t == TOK_AND || t == TOK_OR) {
      joint = t;
      code = 0;
    }
  }
  static const char* const kComparison[] = {"<>", ">", ">=", "<", "<="};
  if (!assigns) return " (it has no \"=\")";
  if (!target) return " (it does not begin with a variable)";
  if (joint) return std::string(" into its variable (\"") + (joint == TOK_AND ? "&" : "|") + "\" ends it)";
  if (code != TOK_EQ) return std::string(" (\"") + kComparison[code - TOK_NE] + "\" after \"=\" makes it a comparison)";
  return std::string();
}

// The number that the tokens from i on (the value of an assignment, after its "=") give, when
// they are numbers, arithmetic operators and brackets only, run as the evaluator runs them (one
// pass from the left, 32-bit arithmetic that wraps) and as the numbers read mean them (exact,
// with huge set once it leaves what is tracked). False for anything else (a variable, a
// comparison, "&" or "|") or no number.
struct ConstantValue {
  int32_t computed = 0;
  __int128 exact = 0;
  bool huge = false;
  int numbers = 0;
};
bool constant_value(const std::vector<uint8_t>& tokens, size_t i, ConstantValue& v) {
  constexpr __int128 kTracked = static_cast<__int128>(1) << 80;
  uint8_t op = 0;
  for (; i < tokens.size() && tokens[i] != TOK_END; ++i) {
    const uint8_t t = tokens[i];
    if (t >= TOK_ADD && t <= TOK_MOD) {
      op = t;
      continue;
    }
    if (t == TOK_BRACKET_OPEN || t == TOK_BRACKET_CLOSE) {
      op = 0;
      continue;
    }
    const size_t width = t == TOK_NUM8 ? 1 : t == TOK_NUM16 ? 2 : t == TOK_NUM32 ? 4 : 0;
    if (width == 0 || i + width >= tokens.size()) return false;
    const uint8_t* b = &tokens[i + 1];
    const int32_t n = width == 1 ? b[0] : width == 2 ? static_cast<int16_t>(ReadLe16(b)) : static_cast<int32_t>(ReadLe32(b));
    i += width;
    const uint8_t o = op ? op : TOK_ADD;
    v.computed = ApplyExpressionOperator(v.computed, n, o);
    if (!v.huge) {
      switch (o) {
        case TOK_ADD: v.exact += n; break;
        // 2147483648 is read as -2147483648; after "-" it gives what is written.
        case TOK_SUB: v.exact -= n == INT32_MIN ? -static_cast<__int128>(n) : n; break;
        case TOK_MUL: v.exact *= n; break;
        case TOK_DIV: v.exact = n == 0 ? 0 : v.exact / n; break;  // by zero the evaluator gives 0
        case TOK_MOD: v.exact = n == 0 ? 0 : v.exact % n; break;
        default: break;
      }
      v.huge = v.exact > kTracked || v.exact < -kTracked;
    }
    op = 0;
    ++v.numbers;
  }
  return v.numbers > 0;
}

// What an assignment "CELL=value" does not store as written, as the evaluator stores it: a B
// cell is never changed by a script, a Q cell is a random number, an E flag is only set; and,
// when the value is a constant, a V or L cell keeps 16 bits, a flag 0 or 1, and the 32-bit
// arithmetic wraps. why (for "assignment stores nothing") or holds (the cell's range and what is
// stored) is filled; both stay empty when the assignment stores what it says.
void store_notes(const std::vector<uint8_t>& tokens, const std::string& text, size_t stop, std::string& why,
                 std::string& holds) {
  if (tokens.size() < 4 || tokens[0] > TOK_VAR_MAX || tokens[2] != TOK_EQ) return;
  const int index = tokens[0] * 256 + tokens[1];
  static const struct {
    char letter;
    int base;
    int count;
  } kFamilies[] = {{'V', kVarVBase, kVarVCount}, {'B', kVarBBase, kVarBCount},   {'F', kFlagFBase, kFlagFCount},
                   {'E', kFlagEBase, kFlagECount}, {'D', kVarDBase, kVarDCount}, {'R', kVarRBase, kVarRCount},
                   {'S', kSysVarBase, kSysVarCount}, {'L', kVarLBase, kVarLCount}, {'G', kVarGBase, kVarGCount},
                   {'Q', kVarQBase, 0x10000 - kVarQBase}};
  char letter = '\0';
  std::string cell;
  for (const auto& f : kFamilies)
    if (index >= f.base && index < f.base + f.count) {
      letter = f.letter;
      cell = letter + std::to_string(index - f.base);
    }
  if (letter == 'B') {
    why = " (" + cell + " is read-only for scripts)";
    return;
  }
  if (letter == 'Q') {
    why = " (" + cell + " is a random number, not a variable)";
    return;
  }
  ConstantValue v;
  if (letter == '\0' || !constant_value(tokens, 3, v)) return;
  const size_t eq = find_char(text, "=");
  std::string value = trim_both(text.substr(eq + 1, stop > eq ? stop - eq - 1 : 0));
  while (!value.empty() && (value[0] == '(' || is_blank(value[0]))) value.erase(0, 1);
  int32_t stored = v.computed;
  std::string range = "-2147483648..2147483647";
  if (letter == 'V' || letter == 'L') {
    stored = static_cast<int16_t>(v.computed);
    range = "-32768..32767";
    // One hexadecimal number up to $FFFF is the cell's 16 bits, as in a command's operand.
    if (v.numbers == 1 && !value.empty() && value[0] == '$' && !v.huge && v.exact >= 0 && v.exact <= 0xFFFF) return;
  } else if (letter == 'F' || letter == 'E') {
    if (letter == 'E' && v.computed == 0) {
      why = " (an assignment only sets " + cell + ": 0 leaves it as it was)";
      return;
    }
    stored = v.computed != 0 ? 1 : 0;
    range = "0 or 1";
  }
  if (!v.huge && v.exact == stored) return;
  holds = cell + " holds " + range + ": " + value + " is stored as " + std::to_string(stored);
}

struct Fixup {
  int line;
  size_t pos;
};

class FileCompiler {
 public:
  FileCompiler(const CompileOptions& options, const std::vector<std::pair<std::string, std::string>>& globals)
      : opt_(options), globals_(globals) {}

  CompileOutput run(const std::string& source);

 private:
  // ---- output ----
  void error(const std::string& message, bool fatal = false) { out_.errors.push_back({line_, message, fatal}); }
  void error_at(int line, const std::string& message) { out_.errors.push_back({line, message, false}); }
  void warn(const std::string& message) { out_.warnings.push_back({line_, message, false}); }
  void put8(uint8_t v) {
    if (code_.size() >= static_cast<size_t>(kScriptCodeCapacity)) {
      if (!overflow_) error(kMsgCodeTooLong, true);
      overflow_ = true;
      return;
    }
    code_.push_back(v);
  }
  void put16(int32_t v) {
    put8(static_cast<uint8_t>(v & 0xFF));
    put8(static_cast<uint8_t>((v >> 8) & 0xFF));
  }
  void put32(int32_t v) {
    put16(v & 0xFFFF);
    put16(static_cast<int32_t>(static_cast<uint32_t>(v) >> 16));
  }
  void patch16(size_t pos, int32_t v) {
    if (pos + 1 >= code_.size()) return;
    code_[pos] = static_cast<uint8_t>(v & 0xFF);
    code_[pos + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
  }
  size_t begin_record(uint8_t opcode) {
    size_t start = code_.size();
    put16(line_);
    put8(0);
    put8(opcode);
    record_start_ = start;
    return start;
  }
  void end_record() {
    if (record_start_ + 3 >= code_.size()) return;
    size_t len = code_.size() - (record_start_ + 3);
    if (len > static_cast<size_t>(kRecordMaxLength)) error(kMsgCommandTooLong, true);
    code_[record_start_ + 2] = static_cast<uint8_t>(len & 0xFF);
  }
  void set_opcode(uint8_t opcode) {
    if (record_start_ + 3 < code_.size()) code_[record_start_ + 3] = opcode;
  }
  void record(uint8_t opcode) {
    begin_record(opcode);
    end_record();
  }

  void emit_string(const std::string& text, bool keep_case);
  // A text of the string table or a label name ends at its first NUL byte in the compiled file:
  // one that held one would shift every text after it, so a NUL byte is a fatal error.
  void check_no_nul(const std::string& text) {
    if (text.find('\0') != std::string::npos) error(kMsgNulByte, true);
  }
  // Writes the tokens of an expression (an assignment of a "!" line when assignment is set) and
  // says what in it is not read as written. The text after where its scan stopped is said to be
  // unread unless more_follows (an IF's command or assignment, said by warn_unread). Returns
  // where the scan stopped.
  size_t emit_expression(const std::string& text, bool assignment, bool more_follows = false);
  // Says what of text from stop up to end no expression or command reads.
  void warn_unread(const std::string& text, size_t stop, size_t end);
  void emit_always_true() {
    for (uint8_t b : std::initializer_list<uint8_t>{0, 0, TOK_EQ, 0, 0, TOK_END}) put8(b);
  }
  int parse_variable_ref(const std::string& text);
  // The number of argument field n (0-based) of the command being compiled, as ParseInt reads
  // it; a value outside lo..hi (a hexadecimal one outside lo..hex_hi: the bits of a signed
  // field) is reported, since its bytes would hold another number.
  int32_t number(const std::string& field, int n, int64_t lo, int64_t hi, int64_t hex_hi);
  // The transition operand of field n: the number, 1 when the field is empty; above 128 stored
  // as n / 100 + 127, at most 255. A negative number is reported: the engine has no such
  // transition, and the byte would hold 0, an instant change.
  uint8_t transition(const std::string& field, int n);
  // Reports operand n (0-based) of the command being compiled, written as field, as "is FIELD"
  // followed by what (", outside 0..39"), with the command's operands.
  void operand_error(int n, const std::string& field, const std::string& what) {
    error(operand_message(n, field, what));
  }
  std::string operand_message(int n, const std::string& field, const std::string& what) const;
  // A level or mode that only some numbers of the operand's byte have a meaning for: the others
  // are built as they are, with a warning that lists the meanings.
  void warn_meaningless(int n, const std::string& field, int64_t last_meaningful, const char* what, const char* meanings);
  // Operand n, written as field, is read as the number its first digits make.
  void warn_not_a_number(int n, const std::string& field);

  // ---- lines ----
  void compile_data_line(const std::string& raw);
  void add_data_string(const std::string& s);
  void compile_script_line(const std::string& raw);
  void compile_label(const std::string& name);
  void compile_item(const std::string& rest);
  void compile_speaker(const std::string& rest);
  void compile_text(std::string text);
  void compile_choice_header(const std::string& line, const std::string& word);
  // What a header of the line before makes of this line (comments cut, blanks in front removed):
  // said when it is no "{" and no line that one skip passes over whole.
  void follow_header(const std::string& line);
  void set_header(const char* name, char kind, const std::string& condition = std::string());
  // A "{" line: opens a block, or says why it cannot.
  void compile_open_brace(const std::string& line);
  // The command (from its "@") after the condition of test (IF or ELSE, condition as written) on
  // its line, which the test governs as the one record after its own; star: it was written with
  // "*" in place of "@".
  void compile_governed(const char* test, const std::string& condition, const std::string& command, bool star);
  // A "{" written at the end of a test's line: said, and opened as the block of the test.
  void brace_on_test_line(const char* test);
  // A "=", "\", "{" or "}" line is that mark alone: what follows it is said as not read.
  void warn_rest_of_mark(const std::string& line, const char* what);
  // The transition operand n written as field, as the engine reads it: encoded (a number above
  // 128 kept as tenths of a second) or as the number itself.
  // A number above hi is said as not fitting its operand instead.
  void check_transition(int n, const std::string& field, bool encoded, int64_t hi = INT64_MAX);
  void compile_command(const std::string& line);
  void compile_keyword(int keyword, const std::string& body);

  const CompileOptions& opt_;
  const char* keyword_ = "";  // the keyword of the command being compiled
  const std::vector<std::pair<std::string, std::string>>& globals_;
  std::vector<std::pair<std::string, std::string>> locals_;
  CompileOutput out_;
  std::vector<uint8_t> code_;
  std::vector<std::string> strings_;
  std::vector<std::string> label_names_;
  std::vector<int32_t> label_offsets_;
  std::vector<std::string> lines_;
  std::vector<Fixup> fixups_;
  std::vector<std::pair<int, std::string>> go_labels_;  // line and label of each GO
  // Per label (in label-number order): its line, and the line of the "{" of the innermost block it
  // stands in (-1: outside every block).
  std::vector<std::pair<int, int>> label_places_;
  int end_line_ = -1;  // the "@end" line added after a script's last line, -1 in a data file
  int line_ = 0;
  size_t record_start_ = 0;
  bool overflow_ = false;
  bool strings_overflow_ = false;
  bool data_mode_ = false;
  bool script_lines_ = false;  // a line that is no empty, comment or "#" line was compiled as script
  bool data_keep_case_ = false;
  bool data_dic_ = false;
  int last_data_line_ = -1;   // source line of the last data string, -1 none
  bool data_marks_off_ = false;  // the code is full: no further line marks
  bool prev_was_text_ = false;
  bool prev_wants_wait_ = false;
  long page_wait_record_ = -1;  // the page wait written before this line, or -1
  // The lines that a choice header took as its items: any other "<" line is read as the end of
  // an item that no choice block holds.
  std::vector<bool> item_lines_;
  // The header (@IF, @ELSE or @LOOP without a command after it, or a choice header) of the line
  // before, which governs the line after it: its "{" block, or that one line.
  struct Header {
    int line = -1;
    const char* name = "";
    std::string condition;  // of an @IF or @LOOP, as written
    bool choice = false;
    bool gap_said = false;  // the line after it was an empty, comment or label line
  } header_;
  // The @IF or @ELSE that governs the line being compiled (none: line -1), and a text line it
  // governed with the line of that test: its page wait, written with the next line, is a record
  // of its own, which the test does not skip.
  Header governing_;
  struct GovernedText {
    int line = -1;
    Header test;
  } governed_text_;
  // The last @IF, @ELSE or @LOOP and whether a "{" block followed it: an @ELSE runs its block
  // only when the last of them skipped a block, which after an @IF block is that @IF's.
  struct LastTest {
    int line = -1;
    char kind = '\0';  // 'I', 'E' or 'L'
    int depth = 0;
    bool block = false;
  } last_test_, last_test_at_[kMaxNestDepth + 1];  // the last one, and the last one at each depth
  void set_last_test(char kind) {
    last_test_ = LastTest{line_, kind, depth_, false};
    if (depth_ <= kMaxNestDepth) last_test_at_[depth_] = last_test_;
  }
  int loop_line_[kMaxNestDepth + 1] = {};  // the line of the @LOOP whose block is at each depth
  int block_line_[kMaxNestDepth + 1] = {};  // the line of the "{" of the block at each depth (from 1)
  int depth_ = 0;
  uint8_t block_kind_[kMaxNestDepth + 1] = {};
  size_t block_end_placeholder_[kMaxNestDepth + 1] = {};
  size_t block_after_open_[kMaxNestDepth + 1] = {};
  size_t loop_start_[kMaxNestDepth + 1] = {};
};

void FileCompiler::emit_string(const std::string& text, bool keep_case) {
  if (text.empty()) {
    put16(-1);
    return;
  }
  std::string s = keep_case ? text : upper(text);
  check_no_nul(s);
  // Texts are kept once each; texts that keep their case are told apart by their case.
  for (size_t i = 0; i < strings_.size(); ++i)
    if (strings_[i] == s) {
      put16(static_cast<int32_t>(i));
      return;
    }
  if (strings_.size() >= 32767) {
    if (!strings_overflow_) error(kMsgTooManyStrings, true);
    strings_overflow_ = true;
    put16(-1);
    return;
  }
  strings_.push_back(s);
  put16(static_cast<int32_t>(strings_.size() - 1));
}

void FileCompiler::warn_unread(const std::string& text, size_t stop, size_t end) {
  const std::string unread = unread_after_stop(text, stop, end);
  if (unread.empty()) return;
  warn("expression ends at \"" + text.substr(stop, 1) + "\" and does not read \"" + unread + "\": " +
       trim_both(text.substr(0, end < text.size() ? end : text.size())));
}

size_t FileCompiler::emit_expression(const std::string& text, bool assignment, bool more_follows) {
  std::vector<uint8_t> tokens;
  std::vector<std::string> messages, warnings;
  const size_t stop = CompileExpression(text, tokens, &messages, 4096, &warnings);
  for (const auto& m : messages) error(m);
  for (const auto& m : warnings) warn(m);
  for (uint8_t b : tokens) put8(b);
  // The expression as written: up to where its scan stopped, with the ")" it stopped at when that
  // closes a "(" of it.
  std::string written = text.substr(0, stop < text.size() ? stop : text.size());
  if (stop < text.size() && text[stop] == ')' && find_char(written, "(") != std::string::npos) written += ')';
  const std::string scanned = trim_both(written);
  // An arithmetic operator right before a comparison, and a division by a written 0.
  static const char* const kOperators[] = {"+", "-", "*", "/", "", "", "%"};  // TOK_ADD..TOK_MOD
  static const char* const kComparisons[] = {"=", "<>", ">", ">=", "<", "<="};   // TOK_EQ..TOK_LE
  bool compound = false, by_zero[2] = {false, false};
  std::string pair;  // the first arithmetic operator right before a comparison, and that comparison
  for (size_t i = 0; i < tokens.size() && tokens[i] != TOK_END;) {
    const uint8_t t = tokens[i];
    const size_t width = t <= TOK_VAR_MAX ? 2 : t == TOK_NUM8 ? 2 : t == TOK_NUM16 ? 3 : t == TOK_NUM32 ? 5 : 1;
    const size_t next = i + width;
    const uint8_t after = next < tokens.size() ? tokens[next] : TOK_END;
    if (t >= TOK_ADD && t <= TOK_MOD && after >= TOK_EQ && after <= TOK_LE && !compound) {
      compound = true;
      pair = std::string(kOperators[t - TOK_ADD]) + kComparisons[after - TOK_EQ];
    }
    if ((t == TOK_DIV || t == TOK_MOD) && after == TOK_NUM8 && next + 1 < tokens.size() && tokens[next + 1] == 0)
      by_zero[t == TOK_MOD] = true;
    i = next;
  }
  if (by_zero[0]) warn("expression divides by 0, which gives 0: " + scanned);
  if (by_zero[1]) warn("expression takes a remainder of a division by 0, which gives 0: " + scanned);
  if (compound) {
    // Where it is written: an operator character, blanks, then "=", "<" or ">".
    const std::string up = upper(scanned);
    size_t op = std::string::npos, cmp = std::string::npos;
    for (size_t i = 0; i < up.size() && op == std::string::npos; i = sjis_next(up, i)) {
      if (std::string("+-*/%").find(up[i]) == std::string::npos || is_lead(static_cast<unsigned char>(up[i]))) continue;
      size_t j = i + 1;
      while (j < up.size() && is_blank(up[j])) ++j;
      if (j < up.size() && (up[j] == '=' || up[j] == '<' || up[j] == '>')) op = i, cmp = j;
    }
    const bool leading = assignment && tokens.size() > 3 && tokens[0] <= TOK_VAR_MAX && tokens[2] >= TOK_ADD &&
                         tokens[2] <= TOK_MOD && tokens[3] == TOK_EQ && op != std::string::npos && up[cmp] == '=';
    if (leading) {
      const std::string target = trim_both(scanned.substr(0, op));
      const std::string value = trim_both(scanned.substr(cmp + 1));
      bool simple = !value.empty();
      for (size_t i = 1; i < value.size(); ++i)
        if (std::string("+-*/%=<>&|").find(value[i]) != std::string::npos) simple = false;
      error("there is no \"" + pair + "\": " + scanned + " stores what follows \"=\" alone; write !" + target + "=" +
            target + pair.substr(0, 1) + (simple ? value : "... (worked from the left, with no precedence)"));
    } else {
      error("expression has \"" + pair + "\", which is no operator (the \"" + pair.substr(0, 1) +
            "\" is read after the comparison): " + scanned);
    }
  }
  if (!more_follows) warn_unread(text, stop, std::string::npos);
  if (assignment) {
    std::string why = why_nothing_is_stored(tokens), holds;
    if (why.empty()) store_notes(tokens, text, stop, why, holds);
    if (!why.empty()) warn("assignment stores nothing" + why + ": " + scanned);
    if (!holds.empty()) warn(holds);
  }
  return stop;
}

int FileCompiler::parse_variable_ref(const std::string& text_in) {
  std::string text = upper(text_in);
  if (text.empty()) return kNoVariable;
  char c = text[0];
  bool digits_only = true;
  size_t from = (c >= 'A' && c <= 'Z') ? 1 : 0;
  if (from == 1 && text.size() == 1) digits_only = false;
  for (size_t i = from; i < text.size(); ++i)
    if (!(text[i] >= '0' && text[i] <= '9')) digits_only = false;
  if (from == 0 && c == '-') digits_only = false;
  if (!digits_only || text.size() - from > 6) {
    error(std::string(kMsgBadVariable) + text);
    return kNoVariable;
  }
  int n = std::stoi(text.substr(from));
  int base = 0, limit = 0;
  switch (from == 0 ? '#' : c) {
    case '#': base = kVarQBase; limit = 10000; break;
    case 'V': base = kVarVBase; limit = kVarVCount; break;
    case 'B': base = kVarBBase; limit = kVarBCount; break;
    case 'F': base = kFlagFBase; limit = kFlagFCount; break;
    case 'E': base = kFlagEBase; limit = kFlagECount; break;
    case 'D': base = kVarDBase; limit = kVarDCount; break;
    case 'R': base = kVarRBase; limit = kVarRCount; break;
    case 'S': base = kSysVarBase; limit = kSysVarCount; break;
    case 'L': base = kVarLBase; limit = 100; break;
    case 'G': base = kVarGBase; limit = kVarGCount; break;
    default: error(std::string(kMsgBadVariable) + text); return kNoVariable;
  }
  if (n >= limit) {
    error(std::string(kMsgBadVariable) + text);
    return kNoVariable;
  }
  return base + n;
}

std::string FileCompiler::operand_message(int n, const std::string& field, const std::string& what) const {
  std::string name = keyword_;
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return "operand " + std::to_string(n + 1) + " of " + name + " is " + trim_both(field) + what + " (" +
         usage_of(keyword_) + ")";
}

void FileCompiler::warn_meaningless(int n, const std::string& field, int64_t last_meaningful, const char* what,
                                    const char* meanings) {
  bool hex = false;
  const int64_t v = field_value(field, hex);
  // A number the byte cannot hold is an error of its own.
  if (v > last_meaningful && v <= 255)
    warn(operand_message(n, field, std::string(", not ") + what + " (" + meanings + "); built as it is"));
}

int32_t FileCompiler::number(const std::string& field, int n, int64_t lo, int64_t hi, int64_t hex_hi) {
  bool hex = false;
  const int64_t v = field_value(field, hex);
  if (v < lo || v > (hex ? hex_hi : hi)) {
    const std::string top = std::to_string(hex ? hex_hi : hi);
    operand_error(n, field, lo <= kAnyNegative ? ", above " + top : ", outside " + std::to_string(lo) + ".." + top);
  } else if (!is_whole_number(field)) {
    warn_not_a_number(n, field);
  }
  return ParseInt(field);
}

void FileCompiler::warn_not_a_number(int n, const std::string& field) {
  warn(operand_message(n, field,
                       ", read as " + std::to_string(ParseInt(field)) +
                           " (a number here is whole: digits, with \"-\" and \"$\" for hexadecimal)"));
}

void FileCompiler::check_transition(int n, const std::string& field, bool encoded, int64_t hi) {
  bool hex = false;
  const int64_t v = field_value(field, hex);
  if (v > hi) return;
  const std::string what = transition_reading(v, encoded);
  if (!what.empty()) warn(operand_message(n, field, what));
}

uint8_t FileCompiler::transition(const std::string& field, int n) {
  if (field.empty()) return 1;
  bool hex = false;
  const int64_t v = field_value(field, hex);
  if (v < 0) {
    operand_error(n, field, ", below 0");
    return 0;
  }
  if (!is_whole_number(field)) warn_not_a_number(n, field);
  check_transition(n, field, true);
  if (v > 128) return static_cast<uint8_t>(std::min<int64_t>(v / 100 + 127, 255));
  return static_cast<uint8_t>(v);
}

CompileOutput FileCompiler::run(const std::string& source) {
  lines_ = SplitSourceLines(source);
  out_.line_count = static_cast<int>(lines_.size());
  // A file whose first line begins with "#RULE" is a data file: that line must be a marker, since
  // no "@end" ends its lines as a script.
  const bool marker_first = !lines_.empty() && is_data_marker(lines_[0]);
  if (!marker_first && !lines_.empty() && starts_with(lines_[0], "#RULE")) {
    std::string markers;
    for (const char* m : kDataMarkers) markers += (markers.empty() ? "" : ", ") + std::string(m);
    error(trim_both(lines_[0]) + " is no data-section marker: a file whose first line begins with #RULE is a data "
                                 "file, and that line is one of " + markers,
          true);
    data_mode_ = true;
  }
  if (!marker_first && !data_mode_) {
    lines_.push_back("@end");
    end_line_ = static_cast<int>(lines_.size()) - 1;
  }
  item_lines_.assign(lines_.size(), false);

  for (int n = 0; n < static_cast<int>(lines_.size()); ++n) {
    line_ = n;
    const std::string& raw = lines_[static_cast<size_t>(n)];
    // A marker after empty or comment lines only makes a data file too, which ends with its last
    // line.
    if (n == end_line_ && data_mode_) break;
    if (!data_mode_ && is_data_marker(raw)) {
      data_mode_ = true;
      // The lines before it would be code without the "@end" of a script: the engine would run past
      // its end.
      if (script_lines_)
        error(trim_both(raw) + " after script lines: a data file begins with its marker line, and a script holds "
                               "none (put the data in a file of its own, with the marker as its first line)",
              true);
    }
    if (data_mode_) {
      compile_data_line(raw);
    } else {
      const GovernedText text = governed_text_;
      governed_text_ = GovernedText();
      compile_script_line(raw);
      // A page wait that a choice header right after the text did not turn into a no-op.
      if (text.line >= 0 && page_wait_record_ >= 0 &&
          code_[static_cast<size_t>(page_wait_record_) + 3] == OP_PAGE_WAIT) {
        const std::string test = std::string("@") + text.test.name;
        out_.warnings.push_back(
            {text.line,
             test + " on line " + std::to_string(text.test.line + 1) +
                 " governs this text line but not the page wait after it, which runs whatever the test: when the " +
                 test + " skips, the player clicks once more on the page before (put the line in a { } block after " +
                 "the " + test + ")",
             false});
      }
    }
    // Empty, comment and "#" lines do nothing: a marker after them still makes a data file.
    const std::string t = trim_front(raw);
    if (!t.empty() && t[0] != '/' && t[0] != ';' && t[0] != '#') script_lines_ = true;
  }
  for (const auto& go : go_labels_) {
    const std::string& label = go.second;
    const bool defined = std::any_of(label_names_.begin(), label_names_.end(),
                                     [&](const std::string& name) { return sjis_equal_nocase(name, label); });
    if (!defined) {
      out_.warnings.push_back(
          {go.first, label.empty() ? std::string("GO names no label") : "GO " + label + ": no label " + label + " in this script",
           false});
      continue;
    }
    // A GO sets the block depth to that of the script's start: a label inside a block is reached
    // with none of its blocks open, and its "}" finds no block to close.
    for (size_t i = 0; i < label_names_.size(); ++i) {
      if (!sjis_equal_nocase(label_names_[i], label)) continue;
      const auto& place = label_places_[i];
      if (place.second >= 0)
        out_.warnings.push_back(
            {go.first,
             "GO " + label + ": the label " + label_names_[i] + " (line " + std::to_string(place.first + 1) +
                 ") is inside the { } block of line " + std::to_string(place.second + 1) +
                 ", and a @GO leaves every block, also that one: at its \"}\" the engine stops the story (" +
                 kBlockNestErrorMessage + "); put the label outside every { } block",
             false});
      break;
    }
  }
  line_ = out_.line_count > 0 ? out_.line_count - 1 : 0;
  if (depth_ != 0) error(kMsgBadBlock, true);
  put8(0);

  // Header and tables.
  std::string body;
  body.append(reinterpret_cast<const char*>(code_.data()), code_.size());
  for (int32_t off : label_offsets_) {
    body += static_cast<char>(off & 0xFF);
    body += static_cast<char>((off >> 8) & 0xFF);
  }
  for (const auto& s : strings_) {
    body += s;
    body += '\0';
  }
  for (const auto& s : label_names_) {
    body += s;
    body += '\0';
  }
  std::string header(16, '\0');
  auto put_le = [&header](size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) header[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  put_le(0, static_cast<uint32_t>(body.size()), 4);
  put_le(4, static_cast<uint32_t>(code_.size()), 4);
  put_le(8, static_cast<uint32_t>(strings_.size()), 2);
  put_le(10, static_cast<uint32_t>(label_names_.size()), 2);
  put_le(12, static_cast<uint32_t>(out_.line_count), 2);
  out_.image = header + body;
  return out_;
}

void FileCompiler::compile_data_line(const std::string& raw) {
  std::string t = trim_both(raw);
  if (is_data_marker(t)) {
    data_keep_case_ = t == "#RULE_ETC2";
    data_dic_ = t == "#RULE_DIC";
    add_data_string(t);
    return;
  }
  if (raw.empty() && data_dic_) {
    add_data_string(std::string());
    return;
  }
  if (starts_with(raw, ";")) return;
  std::string s = remove_chars(raw, false);
  s = cut_comment(s, 0);
  if (s.empty()) return;
  if (!data_keep_case_) s = upper(s);
  if (strings_.size() >= 65535) {
    if (!strings_overflow_) error(kMsgTooManyStrings, true);
    strings_overflow_ = true;
    return;
  }
  add_data_string(s);
}

// A data file keeps only some of its lines. Each string whose source line does not follow the
// previous string's gets a mark in the code (a comment record of that line naming the string),
// so that a reader can name the true line of an entry; a file without dropped lines has no
// mark. When the code is full, one mark of line 0xFFFF says that the lines from there on are
// not known.
void FileCompiler::add_data_string(const std::string& s) {
  check_no_nul(s);
  const size_t index = strings_.size();
  if (line_ != last_data_line_ + 1 && !data_marks_off_) {
    const size_t mark = kRecordHeaderSize + 3;  // opcode and the string's index
    const size_t cap = static_cast<size_t>(kScriptCodeCapacity);
    const size_t room = code_.size() < cap ? cap - code_.size() : 0;
    const int saved_line = line_;
    // Room is kept for the final byte and for a last mark that ends the numbering.
    if (room < 2 * mark + 1 || index > 32767 || line_ > 0xFFFE) {
      data_marks_off_ = true;
      line_ = 0xFFFF;
    }
    if (room >= mark + 1) {
      begin_record(OP_COMMENT);
      put16(static_cast<int32_t>(index));
      end_record();
    }
    line_ = saved_line;
  }
  last_data_line_ = line_;
  strings_.push_back(s);
}

void FileCompiler::compile_script_line(const std::string& raw) {
  std::string line = raw;
  substitute(line, globals_);
  substitute(line, locals_);

  page_wait_record_ = -1;
  if (prev_wants_wait_) {
    page_wait_record_ = static_cast<long>(begin_record(opt_.auto_wait_from_page_length ? OP_NOP : OP_PAGE_WAIT));
    end_record();
  }
  bool after_text = prev_was_text_;
  prev_wants_wait_ = false;
  prev_was_text_ = false;

  for (const auto& f : fixups_)
    if (f.line == line_) patch16(f.pos, static_cast<int32_t>(code_.size()));

  line = trim_front(line);
  if (starts_with(line, "//")) line.clear();
  const bool blank = line.empty();
  line = cut_comment(line, 1, web_address_slashes(line));
  if (starts_with(line, kBullet)) line = "<" + line.substr(kBullet.size());
  follow_header(line);
  if (blank) {
    record(opt_.auto_wait_from_page_length == 2 && after_text ? OP_PAGE_WAIT : OP_EMPTY_LINE);
    return;
  }
  if (line.empty()) {
    record(OP_EMPTY_LINE);
    return;
  }
  // A full-width blank is no blank to the compiler: the line is a text line that shows the mark.
  {
    size_t at = 0;
    while (line.compare(at, 2, "\x81\x40") == 0 || (at > 0 && at < line.size() && is_blank(line[at])))
      at += line.compare(at, 2, "\x81\x40") == 0 ? 2 : 1;
    const std::string after = line.substr(at);
    if (at > 0 && !after.empty() &&
        (std::string("@*!:<>{}=\\#;/").find(after[0]) != std::string::npos || starts_with(after, kBullet)))
      warn("the line begins with a full-width blank, so it is a text line that shows \"" + trim_both(after) +
           "\": indent with half-width blanks or tabs");
  }
  if (starts_with(line, kBracketOpen)) {
    if (opt_.speaker_bracket_mode == 1) {
      std::string rest = line.substr(kBracketOpen.size());
      size_t close = find_char(rest, kBracketClose);
      if (close != std::string::npos) {
        const std::string after = trim_both(rest.substr(close + kBracketClose.size()));
        if (!after.empty())
          warn("a line that begins with \"" + kBracketOpen + "\" names the speaker alone (CompilerOption 1): \"" +
               after + "\" after \"" + kBracketClose + "\" is not read (write it on the next line)");
        rest = rest.substr(0, close);
      }
      line = ">" + rest;
    } else if (opt_.speaker_bracket_mode == 2) {
      line = ">" + line;
    }
  }

  const char first = line[0];
  const std::string rest = line.substr(1);
  switch (first) {
    case '!':
      begin_record(OP_EXPRESSION);
      emit_expression(rest, true);
      end_record();
      return;
    case '#': {
      begin_record(OP_COMMENT);
      emit_string(line, false);
      end_record();
      std::string name, value;
      if (split_definition(line, name, value)) locals_.emplace_back(name, value);
      return;
    }
    case '*':
    case '@':
      if (const char* header = choice_header_of(line))
        compile_choice_header(line, header);
      else
        compile_command(line);
      return;
    case '/':
    case ';':
      begin_record(OP_COMMENT);
      put16(-1);
      end_record();
      return;
    case ':':
      compile_label(rest);
      return;
    case '<':
      // The engine reads an item record as the end of the item before it: one that no choice
      // block holds leaves the story where no item ends.
      if (static_cast<size_t>(line_) >= item_lines_.size() || !item_lines_[static_cast<size_t>(line_)])
        error("choice item outside a choice block: " + trim_both(raw) +
              " (the story would stop here; items stand right inside the { } of *SELECT, *SWITCH, *CJMP or "
              "*CLICKMAP; to show the text, begin the line with \"[ ]\")");
      compile_item(rest);
      return;
    case '=':
      warn_rest_of_mark(line, "\"=\" line waits for a click");
      record(OP_CLICK_WAIT);
      return;
    case '\\':
      warn_rest_of_mark(line, "\"\\\" line ends the page");
      record(OP_PAGE_WAIT);
      return;
    case '>':
      compile_speaker(rest);
      return;
    case '{':
      warn_rest_of_mark(line, "\"{\" line opens a block");
      compile_open_brace(line);
      return;
    case '}':
      warn_rest_of_mark(line, "\"}\" line closes a block");
      if (depth_ > 0) {
        --depth_;
        begin_record(OP_BLOCK_CLOSE);
        put8(block_kind_[depth_]);
        put16(static_cast<int32_t>(block_kind_[depth_] == BLOCK_LOOP ? loop_start_[depth_] : block_after_open_[depth_]));
        end_record();
        patch16(block_end_placeholder_[depth_], static_cast<int32_t>(code_.size()));
      } else {
        error(std::string(kMsgBadBlock) + line, true);
        record(OP_NOP);
      }
      return;
    default:
      compile_text(line);
      return;
  }
}

void FileCompiler::compile_open_brace(const std::string& line) {
  if (depth_ < kMaxNestDepth) {
    begin_record(OP_BLOCK_OPEN);
    put8(block_kind_[depth_]);
    block_end_placeholder_[depth_] = code_.size();
    put16(0);
    end_record();
    block_after_open_[depth_] = code_.size();
    ++depth_;
    block_kind_[depth_] = 0;
    block_line_[depth_] = line_;
    last_test_at_[depth_] = LastTest();  // no test of this block yet
  } else {
    error(std::string(kMsgNestTooDeep) + line, true);
    record(OP_NOP);
  }
}

void FileCompiler::compile_label(const std::string& name) {
  int existing = -1;
  for (size_t i = 0; i < label_names_.size(); ++i)
    if (sjis_equal_nocase(label_names_[i], name)) {
      existing = static_cast<int>(i);
      break;
    }
  // Commands drop the blanks and tabs of their operands.
  if (name.find_first_of(" \t") != std::string::npos)
    warn("label \"" + name + "\" holds a blank or tab, which no @GO, @JMP or @CALL can name (commands drop them)");
  begin_record(OP_LABEL);
  int number = existing;
  if (existing >= 0) {
    error(std::string(kMsgDuplicateLabel) + name);
  } else {
    if (label_names_.size() >= static_cast<size_t>(kScriptLabelCapacity)) error(std::string(kMsgTooManyLabels) + name, true);
    number = static_cast<int>(label_names_.size());
    check_no_nul(name);
    label_names_.push_back(name);
    label_offsets_.push_back(0);
    label_places_.push_back({line_, depth_ > 0 ? block_line_[depth_] : -1});
  }
  put8(static_cast<uint8_t>(number & 0xFF));
  end_record();
  if (existing < 0) label_offsets_.back() = static_cast<int32_t>(code_.size());
}

void FileCompiler::compile_item(const std::string& rest) {
  begin_record(OP_CHOICE_ITEM);
  if (starts_with(rest, "(")) {
    size_t close = find_char(rest, ")");
    if (close == std::string::npos) error(kMsgUnclosedCondition + ("<" + rest));
    std::string cond = close == std::string::npos ? rest.substr(1) : rest.substr(1, close - 1);
    std::string text = close == std::string::npos ? std::string() : rest.substr(close + 1);
    emit_string(text, true);
    const size_t said = out_.warnings.size();
    emit_expression(cond, false);
    // The error says why the item's text is read as its condition; what it skips there is no news.
    if (close == std::string::npos) out_.warnings.resize(said);
  } else {
    emit_string(rest, true);
    emit_always_true();
  }
  end_record();
}

void FileCompiler::compile_speaker(const std::string& rest) {
  for (int d = 0; d < 4; ++d) {
    std::string narrow = "$" + std::to_string(d);
    std::string wide = kWideDollar + std::string{'\x82', static_cast<char>(0x4F + d)};
    if (rest == narrow || rest == wide) {
      begin_record(OP_SPEAKER_PLAYER);
      put8(static_cast<uint8_t>(d));
      end_record();
      return;
    }
  }
  begin_record(OP_SPEAKER_NAME);
  emit_string(rest, true);
  end_record();
}

void FileCompiler::compile_text(std::string text) {
  // A line ending in a single-byte "\" or in "￥" asks for no page wait.
  bool wait = true;
  size_t last = std::string::npos;
  for (size_t i = 0; i < text.size(); ++i) {
    last = i;
    if (is_lead(static_cast<unsigned char>(text[i]))) ++i;
  }
  if (last != std::string::npos) {
    if (text.size() - last == 1 && text[last] == '\\') {
      text.erase(last);
      wait = false;
    } else if (text.compare(last, std::string::npos, kYen) == 0) {
      text.erase(last);
      wait = false;
    }
  }
  // A "[" always opens a text tag; the page would drop it with the character after it.
  for (size_t at = find_char(text, "["); at != std::string::npos; at = find_char(text, "[", at + 1)) {
    size_t close = find_char(text, "]", at + 1);
    if (close == std::string::npos) {
      error(kMsgUnclosedTag + text.substr(at));
      break;
    }
    // The scene tags take the transition number as it is written (no time in milliseconds).
    const std::string tag = text.substr(at + 1, close - at - 1);
    const std::string up = upper(tag);
    const size_t blank = find_char(up, " ");
    const std::string name = up.substr(0, blank);
    const std::string args = blank == std::string::npos ? std::string() : up.substr(blank + 1);
    const std::string field = name == "BG" || name == "FACE" ? GetParam(args, 1) : name == "SPR" ? GetParam(args, 2) : "";
    bool hex = false;
    const std::string what = field.empty() ? std::string() : transition_reading(field_value(field, hex), false);
    if (!what.empty()) warn("text tag [" + tag + "]: its transition is " + trim_both(field) + what);
    at = close;
  }
  begin_record(OP_TEXT);
  emit_string(text, true);
  end_record();
  prev_was_text_ = true;
  prev_wants_wait_ = wait;
  if (wait && governing_.line >= 0) governed_text_ = GovernedText{line_, governing_};
}

void FileCompiler::compile_choice_header(const std::string& line, const std::string& word) {
  auto argument = [&](size_t skip) { return line.size() > skip ? upper(remove_chars(line.substr(skip), true)) : std::string(); };
  if (word == "CJMP") {
    std::string v = argument(6);
    begin_record(OP_CJMP);
    put16(parse_variable_ref(v.empty() ? "S6" : v));
  } else if (word == "SELECT") {
    if (page_wait_record_ >= 0) code_[static_cast<size_t>(page_wait_record_) + 3] = OP_NOP;
    begin_record(OP_SELECT);
    put16(parse_variable_ref(argument(8)));
  } else if (word == "SWITCH") {
    begin_record(OP_SWITCH);
  } else {
    begin_record(OP_CLICKMAP);
    emit_string(argument(10), false);
  }
  block_kind_[depth_] = BLOCK_CHOICE;

  // Scan ahead for the items one level down and the closing "}".
  std::vector<int> item_lines;
  int close_line = -1;
  int level = 0;
  for (size_t j = static_cast<size_t>(line_) + 1; j < lines_.size(); ++j) {
    std::string s = trim_front(remove_chars(lines_[j], false));
    if (s.empty() || starts_with(s, "//")) continue;
    if (starts_with(s, kBullet)) s = "<" + s.substr(kBullet.size());
    if (s[0] == '{') {
      ++level;
    } else if (s[0] == '}') {
      --level;
      if (level <= 0) {
        close_line = static_cast<int>(j);
        break;
      }
    } else if (s[0] == '<' && level == 1) {
      item_lines.push_back(static_cast<int>(j));
    }
  }
  if (close_line < 0) error(kMsgUnclosedChoice, true);
  if (item_lines.size() > static_cast<size_t>(kMaxItems)) error(kMsgTooManyItems, true);
  // The choice goes straight to the item it takes: a line before the first item never runs.
  const size_t first_item = item_lines.empty() ? (close_line < 0 ? lines_.size() : static_cast<size_t>(close_line))
                                               : static_cast<size_t>(item_lines[0]);
  bool opened = false;
  for (size_t j = static_cast<size_t>(line_) + 1; j < first_item && j < lines_.size(); ++j) {
    std::string t = trim_front(remove_chars(lines_[j], false));
    if (starts_with(t, "//")) t.clear();
    t = trim_both(cut_comment(t, 1));
    if (t.empty() || t[0] == ';' || t[0] == '/' || t[0] == '#' || t[0] == ':') continue;
    if (t[0] == '{' && !opened) {
      opened = true;
      continue;
    }
    out_.warnings.push_back({static_cast<int>(j),
                             "a line of *" + word + " (line " + std::to_string(line_ + 1) +
                                 ") before its first item never runs: the choice goes straight to the item it takes (" +
                                 t + ")",
                             false});
    break;
  }
  put8(static_cast<uint8_t>(item_lines.size() & 0xFF));
  for (int l : item_lines) {
    fixups_.push_back({l, code_.size()});
    item_lines_[static_cast<size_t>(l)] = true;
    put16(0);
  }
  if (close_line >= 0) fixups_.push_back({close_line, code_.size()});
  put16(0);
  end_record();
  header_ = Header();
  header_.line = line_;
  header_.name = word == "CJMP" ? "CJMP" : word == "SELECT" ? "SELECT" : word == "SWITCH" ? "SWITCH" : "CLICKMAP";
  header_.choice = true;
}

void FileCompiler::set_header(const char* name, char kind, const std::string& condition) {
  header_ = Header();
  header_.line = line_;
  header_.name = name;
  header_.condition = condition;
  set_last_test(kind);
}

void FileCompiler::follow_header(const std::string& line) {
  const char first = line.empty() ? '\0' : line[0];
  governing_ = Header();
  Header h = header_;
  header_ = Header();
  const bool gap = first == '\0' || first == '#' || first == '/' || first == ';' || first == ':';
  const std::string at = h.line >= 0 ? std::string("@") + h.name + " on line " + std::to_string(h.line + 1) : "";
  // A choice header's "{" may come later: the lines before it never run, which the header says.
  if (h.line >= 0 && h.choice && first != '{') {
    header_ = h;
    return;
  }
  if (h.line >= 0 && gap) {
    // The engine's test skips the next record, whatever it holds: a block after it always runs.
    if (!h.gap_said)
      error(at + " governs only the line right after it, and that line is empty, a comment or a label: what "
                 "follows runs whatever the condition (write its \"{\" or its command right after it)");
    h.gap_said = true;
    header_ = h;
    return;
  }
  if (first == '{') {
    if (h.line >= 0) {
      if (last_test_.line == h.line) {
        last_test_.block = true;
        if (last_test_.depth <= kMaxNestDepth) last_test_at_[last_test_.depth].block = true;
      }
      return;
    }
    if (depth_ <= kMaxNestDepth && block_kind_[depth_] == BLOCK_LOOP)
      error("\"{\" without @IF, @ELSE, @LOOP or a choice header on the line before it: its \"}\" would go back to "
            "the @LOOP on line " + std::to_string(loop_line_[depth_] + 1));
    else
      warn("\"{\" without @IF, @ELSE, @LOOP or a choice header on the line before it: the lines of the block run "
           "as any others");
    return;
  }
  if (h.line < 0 || h.choice || h.gap_said) return;
  // The engine's skip passes over one record: the line after a test is what one record does whole.
  const std::string outer = std::string("@") + h.name + (h.condition.empty() ? "" : " " + h.condition);
  // A @LOOP without a condition never skips.
  if (line_ == end_line_ && !(std::strcmp(h.name, "LOOP") == 0 && h.condition.empty())) {
    error_at(h.line, outer + " is the last line of the script and governs nothing: when it skips, the engine runs "
                             "past the script's end and takes the script for broken (write the line or the { } block "
                             "it governs after it)");
    return;
  }
  if (first == '}') {
    error(at + " governs the \"}\" right after it: when it skips, that \"}\" is skipped, and its block stays open "
               "(a @LOOP block does not repeat); write the line or the { } block it governs before the \"}\"");
    return;
  }
  if (first == '<') {
    error(at + " governs the choice item right after it: when it skips, that item's start is skipped, and the item "
               "before it runs on into its lines (write the line it governs before the item; an item of its own "
               "condition is written <(V1=1)text)");
    return;
  }
  if (first == '@' || first == '*') {
    if (const char* choice = choice_header_of(line)) {
      const std::string header = line.substr(0, 1) + choice;
      error(at + " governs only the line right after it, where " + header + " starts a choice block: put " + header +
            " and its block in a { } block after " + outer);
      return;
    }
    const uint8_t op = command_opcode(line);
    if (is_test_opcode(op)) {
      const std::string inner = std::string("@") + test_name(op);
      error(at + " governs only the line right after it, the " + inner + " there: it skips only that " + inner +
            ", and what that " + inner + " governs runs all the same; " + nested_test_advice(outer, "@" + line.substr(1)));
      return;
    }
  }
  if (std::strcmp(h.name, "LOOP") != 0) governing_ = h;
  if (std::strcmp(h.name, "LOOP") == 0)
    out_.warnings.push_back({line_ == end_line_ ? h.line : line_,
                             at + " has no \"{\" block after it, so it repeats nothing: it runs the line after it once "
                                  "while its condition holds",
                             false});
}

void FileCompiler::compile_governed(const char* test, const std::string& condition, const std::string& command,
                                    bool star) {
  const std::string outer = std::string("@") + test + (condition.empty() ? "" : " " + condition);
  if (const char* choice = choice_header_of(command)) {
    const std::string header = std::string(star ? "*" : "@") + choice;
    error(header + " after " + outer + " on one line: a choice block starts on a line of its own; put " + header +
          " and its block in a { } block after " + outer);
    // Its items are read as its own, so that they say nothing more.
    compile_choice_header(command, choice);
    return;
  }
  if (star)
    error("the command after " + outer + " begins with \"@\", not \"*\" (there \"*\" is a multiplication): write " +
          outer + " " + command);
  const uint8_t op = command_opcode(command);
  if (is_test_opcode(op)) {
    const std::string inner = std::string("@") + test_name(op);
    error(inner + " after " + outer + " on one line: the outer test skips only the inner " + inner +
          ", and what the inner " + inner + " governs runs all the same; " + nested_test_advice(outer, command));
    // What the inner test would say besides is no news.
    const size_t said = out_.warnings.size();
    compile_command(command);
    out_.warnings.resize(said);
    return;
  }
  compile_command(command);
}

void FileCompiler::brace_on_test_line(const char* test) {
  error(std::string("\"{\" at the end of the @") + test + " line: the \"{\" of its block stands on the line after it");
  follow_header("{");
  compile_open_brace("{");
}

void FileCompiler::warn_rest_of_mark(const std::string& line, const char* what) {
  const std::string rest = trim_both(line.substr(1));
  if (rest.empty()) return;
  const bool block = line[0] == '{' || line[0] == '}';
  warn(std::string("a ") + what + ": \"" + rest + "\" after it is not read" +
       (block ? " (\"{\" and \"}\" stand on lines of their own)"
              : " (to show the line as text, begin it with \"[ ]\")"));
}

void FileCompiler::compile_command(const std::string& line) {
  const size_t keep = web_address_slashes(line);
  const std::string text = cut_comment(line.substr(1), 0, keep == std::string::npos ? keep : keep - 1);
  std::string body = remove_chars(text, false);
  std::string upper_body = upper(body);
  int k = FindCommandKeyword(upper_body);
  if (CommandKeywordTable[k].opcode == OP_UNKNOWN_COMMAND || CommandKeywordTable[k].opcode == OP_CJMP) {
    std::string word = trim_front(upper_body);
    size_t end = 0;
    while (end < word.size() && !is_blank(word[end]) && word[end] != ',' && word[end] != ':') ++end;
    const std::string note = missing_blank_note(upper(text));
    if (CommandKeywordTable[k].opcode == OP_CJMP)
      error(std::string(kMsgSyntax) + line + " (CJMP starts a choice block on a line of its own)");
    else if (!note.empty())
      error(std::string(kMsgSyntax) + line + " (" + note + ")");
    else
      error(std::string(kMsgSyntax) + line + " (" + kMsgUnknownCommand + word.substr(0, end) + ")");
    begin_record(OP_UNKNOWN_COMMAND);
    emit_string(body, false);
    end_record();
    return;
  }
  compile_keyword(k, body);
}

void FileCompiler::compile_keyword(int k, const std::string& body) {
  const CommandKeyword& kw = CommandKeywordTable[k];
  const size_t klen = std::strlen(kw.text);
  const std::string args_case = remove_chars(body.substr(klen < body.size() ? klen : body.size()), true);
  const std::string args = upper(args_case);
  auto f = [&](int n) { return GetParam(args, n); };
  keyword_ = kw.text;
  // Each number must fit the bytes of its operand.
  auto u8 = [&](int n) { return static_cast<uint8_t>(number(f(n), n, 0, 255, 255)); };
  auto s16 = [&](int n) { return number(f(n), n, -32768, 32767, 0xFFFF); };
  auto u16 = [&](int n) { return number(f(n), n, 0, 0xFFFF, 0xFFFF); };
  auto whole = [&]() { return args; };
  auto tr = [&](int n) { return transition(f(n), n); };
  // A slot, channel or name field: 0..hi. all (255), and with negative_all any negative number,
  // names every slot where the command has that meaning.
  auto slot = [&](int n, int64_t hi, bool all = false, bool negative_all = false) -> uint8_t {
    const std::string fld = f(n);
    bool hex = false;
    const int64_t v = field_value(fld, hex);
    if ((negative_all && v < 0) || (all && v == 255)) return 255;
    return static_cast<uint8_t>(number(fld, n, 0, hi, hi));
  };

  // The engine's BREAK leaves the choice block whose item it stands in, and only from the item's
  // own lines: inside an @IF, @ELSE or @LOOP block, or outside a choice, it does nothing.
  if (kw.opcode == OP_BREAK && !(depth_ > 0 && depth_ <= kMaxNestDepth && block_kind_[depth_ - 1] == BLOCK_CHOICE))
    error(std::string("@BREAK ") +
          (depth_ > 0 ? "inside an @IF, @ELSE or @LOOP block" : "outside a choice block") +
          " does nothing: it ends a choice item only from the item's own lines (write it there, or @IF COND @BREAK "
          "there; a @LOOP ends when its condition is false)");
  const size_t start = begin_record(kw.opcode);
  switch (kw.opcode) {
    case OP_BG:
    case OP_BGKEEP:
    case OP_OVR:
      if (kw.opcode != OP_OVR && f(0).empty()) {
        error(kMsgBadParameter);
        set_opcode(OP_NOP);
        break;
      }
      put8(tr(1));
      emit_string(f(0), false);
      break;
    case OP_SPR: {
      uint8_t transition = 1;
      std::vector<std::string> names;
      for (int i = 0; i < 6; ++i) {
        std::string fld = GetParamOrEol(args, i);
        if (fld == "_EOL_") break;
        if (is_number_field(fld))
          transition = this->transition(fld, i);
        else
          names.push_back(fld);
      }
      if (names.size() > 5) {
        error(kMsgTooManySprites);
        names.resize(5);
      }
      put8(transition);
      put8(static_cast<uint8_t>(names.size()));
      for (const auto& n : names) emit_string(n, false);
      break;
    }
    case OP_CLRS:
    case OP_UPDATE:
      put8(tr(0));
      break;
    case OP_CV:
    case OP_TITLE:
    case OP_MASK:
    case OP_MAP:
    case OP_GRA_ENTRY:
    case OP_BGCV:
    case OP_CALL2:
    case OP_SELTREE:
    case OP_CALL:
      emit_string(whole(), false);
      break;
    case OP_GO:
      // GO looks its label up in the script it stands in: known once the whole file is read.
      go_labels_.push_back({line_, whole()});
      emit_string(whole(), false);
      break;
    case OP_JMP:
      put8(kw.sub_code);
      emit_string(whole(), false);
      break;
    case OP_SE:
    case OP_ANIM:
    case OP_MULTI:
    case OP_SAVE_THMB:
      emit_string(f(0), false);
      break;
    case OP_SELOOP:
      emit_string(f(0), false);
      put8(slot(1, kLastLoopChannel));
      break;
    case OP_SEOFF:
      put8(f(0).empty() ? 255 : slot(0, kLastLoopChannel, true));
      break;
    case OP_MUSIC:
    case OP_WIN_OPEN:
    case OP_WIN_CLOSE:
    case OP_SLEEP:
    case OP_DICT:
      put16(s16(0));
      break;
    case OP_IF: {
      // The condition runs up to "@", "!" or ")"; a command after "@" or an expression after "!"
      // becomes a second record on the same line.
      std::string raw_args = body.substr(klen < body.size() ? klen : body.size());
      const size_t star = star_command(raw_args);
      if (star != std::string::npos) {
        size_t j = star + 1;
        while (j < raw_args.size() && is_blank(raw_args[j])) ++j;
        raw_args.replace(star, j - star, "@");
      }
      const bool brace = find_char(raw_args, "@") == std::string::npos && find_char(raw_args, "!") == std::string::npos &&
                         ends_with_char(trim_both(raw_args), '{');
      if (brace) {
        raw_args = trim_both(raw_args);
        raw_args.pop_back();
      }
      const size_t stop = emit_expression(raw_args, false, true);
      end_record();
      block_kind_[depth_] = BLOCK_IF;
      const std::string tail = stop < raw_args.size() ? raw_args.substr(stop) : std::string();
      const size_t at = find_char(tail, "@");
      const size_t bang = at == std::string::npos ? find_char(tail, "!") : std::string::npos;
      const size_t next = at != std::string::npos ? at : bang;
      warn_unread(raw_args, stop, next == std::string::npos ? next : stop + next);
      const std::string condition =
          trim_both(raw_args.substr(0, next == std::string::npos ? std::string::npos : stop + next));
      // Without a command after it, the line or block after it is what the test governs.
      if (next == std::string::npos)
        set_header("IF", 'I', condition);
      else
        set_last_test('I');
      if (brace) brace_on_test_line("IF");
      if (at != std::string::npos) {
        compile_governed("IF", condition, tail.substr(at), star != std::string::npos);
      } else if (bang != std::string::npos) {
        begin_record(OP_EXPRESSION);
        emit_expression(tail.substr(bang + 1), true);
        end_record();
      }
      return;
    }
    case OP_ELSE: {
      // Like an @IF, an @ELSE governs a command or an assignment on its line (a second record), or
      // else the line or block after it.
      std::string rest = trim_both(body.substr(klen < body.size() ? klen : body.size()));
      const bool star = star_command(rest) == 0;
      if (star) rest = "@" + trim_front(rest.substr(1));
      const bool command = !rest.empty() && (rest[0] == '@' || rest[0] == '!');
      const bool brace = rest == "{";
      if (!rest.empty() && !command && !brace)
        error("@ELSE takes no condition: \"" + rest + "\" after it is not read (@ELSE runs its block, or the command "
              "on its line, when the @IF block before it was skipped; for another test, put an @IF in a { } block "
              "after @ELSE)");
      // The engine runs what an ELSE governs when the last test skipped a block: that of the @IF
      // before it, unless a test inside that block with a block of its own came last.
      const char* governed = command ? "command" : "block";
      const LastTest t = last_test_;
      const LastTest outer = depth_ <= kMaxNestDepth ? last_test_at_[depth_] : LastTest();
      if (!(outer.line >= 0 && outer.kind == 'I' && outer.block))
        warn(std::string("@ELSE that does not follow the \"}\" of an @IF block: its ") + governed +
             " runs only after a block that was skipped, not as the other way of an @IF");
      else if (t.line != outer.line && t.depth > depth_ && t.block)
        warn(std::string("@ELSE after a block that ends with the @") +
             (t.kind == 'I' ? "IF" : t.kind == 'L' ? "LOOP" : "ELSE") + " on line " + std::to_string(t.line + 1) +
             " and its block: when that block is skipped, the @ELSE " + governed + " runs too");
      block_kind_[depth_] = BLOCK_IF;
      if (command)
        set_last_test('E');
      else
        set_header("ELSE", 'E');
      end_record();
      if (brace) brace_on_test_line("ELSE");
      if (command && rest[0] == '@') {
        compile_governed("ELSE", "", rest, star);
      } else if (command) {
        begin_record(OP_EXPRESSION);
        emit_expression(rest.substr(1), true);
        end_record();
      }
      return;
    }
    case OP_LOOP: {
      block_kind_[depth_] = BLOCK_LOOP;
      loop_start_[depth_] = start;
      loop_line_[depth_] = line_;
      std::string condition = args;
      const bool brace = ends_with_char(condition, '{');
      if (brace) condition.pop_back();
      std::string written = trim_both(body.substr(klen < body.size() ? klen : body.size()));
      if (brace) written = trim_both(written.substr(0, written.size() - 1));
      set_header("LOOP", 'L', written);
      if (condition.empty())
        emit_always_true();
      else
        emit_expression(condition, false);
      end_record();
      if (brace) brace_on_test_line("LOOP");
      return;
    }
    case OP_SHAKE:
      put8(u8(0));
      put16(s16(1));
      put16(s16(2));
      break;
    case OP_UNTIL:
      put8(args == "CV" ? 1 : args == "SE" ? 2 : args == "BGZ" ? 3 : 0);
      if (!args.empty() && args != "CV" && args != "SE" && args != "BGZ")
        warn(operand_message(0, args, ", read as nothing: UNTIL waits for CV, SE, BGZ, or with nothing for all of them"));
      break;
    case OP_BRING: {
      uint8_t mode = 1;
      std::vector<uint8_t> steps;
      for (int i = 0; i < 4; ++i) {
        std::string fld = GetParamOrEol(args, i);
        if (fld == "_EOL_") break;
        if (fld == "FAST")
          mode = 0;
        else if (fld == "SLOW")
          mode = 2;
        else
          steps.push_back(static_cast<uint8_t>(number(fld, i, 0, 255, 255)));
      }
      put8(mode);
      put8(static_cast<uint8_t>(steps.size()));
      for (uint8_t s : steps) put8(s);
      break;
    }
    case OP_LOAD:
      put8(slot(0, kSlotMax));
      break;
    case OP_SAVECTRL:
    case OP_DBG_MODE:
    case OP_VIEWER:
    case OP_SPECIAL:
    case OP_TW_MODE:
    case OP_TITLEMODE:
      put8(u8(0));
      // The engine keeps any save level or title mode, but gives only these a meaning.
      if (kw.opcode == OP_SAVECTRL)
        warn_meaningless(0, f(0), 3, "a save level",
                         "0 everything, 1 no saving, 2 no saving or loading, 3 neither nor the menus");
      else if (kw.opcode == OP_TITLEMODE)
        warn_meaningless(0, f(0), 3, "a title mode",
                         "0 starts play, 1 the title screen, 2 leaves play, 3 a closed screen");
      break;
    case OP_MAINTENANCE:
    case OP_MAKE_MASK:
    case OP_TW_SET:
      put8(static_cast<uint8_t>(number(args, 0, 0, 255, 255)));
      break;
    case OP_SETNAME:
      emit_string(f(0), false);
      put8(slot(1, kLastNameField));
      break;
    case OP_WATCH:
      if (args == "ON") {
        put8(255);
      } else if (args == "OFF") {
        put8(254);
      } else {
        put8(u8(0));
        put16(parse_variable_ref(f(1)));
      }
      break;
    case OP_OBJ_SET:
      put8(slot(0, kLastLayerObject));
      emit_string(f(1), false);
      put16(s16(2));
      put16(s16(3));
      put8(u8(4));
      break;
    case OP_OBJ_DEL:
    case OP_DEL_CHAR:
      // A negative slot means every slot (255).
      put8(slot(0, kw.opcode == OP_OBJ_DEL ? kLastLayerObject : kLastSpriteSlot, true, true));
      break;
    case OP_OBJ_ANIM:
      put8(kw.sub_code);
      put8(slot(0, kLastLayerObject));
      for (int i = 1; i <= 4; ++i) put16(s16(i));
      break;
    case OP_WEB:
      emit_string(args_case, true);
      break;
    case OP_FACE: {
      std::string f1 = f(1);
      // A negative transition is reported; its byte stays the default.
      if (is_number_field(f1) && !begins_with_digit(f1)) operand_error(1, f1, ", below 0");
      else if (!f1.empty() && !begins_with_digit(f1)) warn(operand_message(1, f1, ", read as 1 (a transition is a number)"));
      // FACE keeps its number as it is written: above 127 it is no time in milliseconds.
      if (begins_with_digit(f1)) check_transition(1, f1, false, 255);
      put8(begins_with_digit(f1) ? u8(1) : 1);
      emit_string(f(0), false);
      break;
    }
    case OP_OBJ: {
      std::vector<int> vars;
      for (int i = 0; i < 6; ++i) {
        std::string fld = GetParamOrEol(args, i);
        if (i >= 3 && (fld == "_EOL_" || fld.empty())) break;
        vars.push_back(parse_variable_ref(fld == "_EOL_" ? std::string() : fld));
        // The object written as a number is one the engine holds.
        if (i == 0 && vars.back() >= kVarQBase && vars.back() - kVarQBase > kLastLayerObject)
          operand_error(0, fld, ", outside 0.." + std::to_string(kLastLayerObject));
      }
      put8(static_cast<uint8_t>(vars.size()));
      for (int v : vars) put16(v);
      break;
    }
    case OP_SCROLL:
      emit_string(f(0), false);
      put8(u8(1));
      put8(f(2).empty() ? 1 : u8(2));
      break;
    case OP_ROLLMODE: {
      put8(u8(0));
      put16(s16(1));
      put16(s16(2));
      // The line height is the fourth field (40 when 0).
      int32_t h = number(f(3), 3, 0, 255, 255);
      put8(h == 0 ? 40 : static_cast<uint8_t>(h));
      break;
    }
    case OP_IN_SPR:
    case OP_OUT_SPR:
    case OP_MOV_SPR:
    case OP_POS_SPR:
      // The fades and slides move a standing sprite; POS_SPR places any sprite slot.
      put8(slot(0, kw.opcode == OP_POS_SPR ? kLastSpriteSlot : kLastStandingSlot));
      put16(s16(1));
      put16(s16(2));
      put16(s16(3));
      break;
    case OP_MFADE:
      put16(s16(0));
      emit_string(f(1), false);
      break;
    case OP_CHAR:
      put8(slot(0, kLastSpriteSlot));
      emit_string(f(1), false);
      put16(s16(2));
      put16(s16(3));
      break;
    case OP_CHG_TW:
      emit_string(f(0), false);
      for (int i = 1; i <= 10; ++i) put16(s16(i));
      break;
    case OP_TRANS_SPR:
      put8(slot(0, kLastSpriteSlot));
      put8(u8(1));
      break;
    case OP_ZOOM_SPR:
      put8(slot(0, kLastSpriteSlot));
      put16(s16(1));
      put16(s16(2));
      break;
    case OP_LPSEFO:
      put16(s16(0));
      put8(slot(1, kLastLoopChannel));
      break;
    case OP_BGZOOM:
      for (int i = 0; i < 4; ++i) put16(s16(i));
      break;
    case OP_LPSEFI:
      emit_string(f(0), false);
      put16(s16(1));
      put8(slot(2, kLastLoopChannel));
      break;
    case OP_LPSEXF:
      emit_string(f(0), false);
      put16(s16(1));
      break;
    case OP_READFLAG:
      put8(u8(0));
      put32(number(f(1), 1, INT32_MIN, INT32_MAX, UINT32_MAX));
      put32(number(f(2), 2, INT32_MIN, INT32_MAX, UINT32_MAX));
      break;
    case OP_SEENFLAG:
      put8(u8(0));
      emit_string(f(1), false);
      emit_string(f(2), false);
      break;
    case OP_SET_SPR: {
      std::string f0 = f(0);
      int kind = 0, first = 0;
      if (f0 == "X") { kind = 0; first = 1; }
      else if (f0 == "Y") { kind = 1; first = 1; }
      else if (f0 == "A") { kind = 2; first = 1; }
      else if (f0 == "R") { kind = 3; }
      put8(static_cast<uint8_t>(kind));
      if (kind == 3) break;
      std::vector<int32_t> values;
      for (int i = first; i < first + 5; ++i) {
        std::string fld = GetParamOrEol(args, i);
        if (fld == "_EOL_") break;
        values.push_back(fld.empty() ? 0x7FFF : number(fld, i, -32768, 32767, 0xFFFF));
      }
      put8(static_cast<uint8_t>(values.size()));
      for (int32_t v : values) put16(v);
      break;
    }
    case OP_BG_ANIM: {
      std::string name = f(0);
      bool once = starts_with(args, "!");
      if (starts_with(name, "!")) name = name.substr(1);
      emit_string(name, false);
      put8(tr(1));
      put8(once ? 0 : 1);
      break;
    }
    case OP_MANPU:
      emit_string(f(0), false);
      put8(slot(1, kLastManpuSlot));
      break;
    case OP_FLAGSET:
    case OP_FLAGSET2: {
      std::string f0 = f(0);
      char letter = f0.empty() ? '\0' : f0[0];
      uint8_t kind = letter == 'F' ? 1 : letter == 'V' ? 2 : letter == 'S' ? 3 : 0;
      put8(kind);
      // The cells of the family the engine sets: an index outside it would be dropped at run time.
      static const struct {
        const char* name;
        int count;
      } kFamily[] = {{"E flags", kFlagECount}, {"F flags", kFlagFCount}, {"V variables", kVarVCount},
                     {"S cells", kSysVarCount}};
      const auto& family = kFamily[kind];
      const std::string cells = std::string(" the ") + family.name + " 0.." + std::to_string(family.count - 1);
      auto index = [&](int n) {
        const std::string fld = f(n);
        bool hex = false;
        const int64_t v = field_value(fld, hex);
        if (v < 0 || v >= family.count) operand_error(n, fld, ", outside" + cells);
        else if (!is_whole_number(fld)) warn_not_a_number(n, fld);
        return ParseInt(fld);
      };
      if (kw.opcode == OP_FLAGSET) {
        put16(index(1));
        put16(index(2));
        // The value is a V cell's 16 bits or an S cell's unsigned number.
        put16(number(f(3), 3, -32768, 0xFFFF, 0xFFFF));
        break;
      }
      const int32_t start = index(1);
      std::vector<int32_t> values;
      for (int i = 2;; ++i) {
        std::string fld = GetParamOrEol(args, i);
        if (fld == "_EOL_" || fld.empty()) break;
        values.push_back(number(fld, i, -32768, 32767, 0xFFFF));
      }
      if (values.size() > static_cast<size_t>(kMaxFlagset2Values)) {
        error(kMsgTooManyValues, true);
        values.resize(kMaxFlagset2Values);
      }
      put8(static_cast<uint8_t>(values.size()));
      put8(0);
      if (start >= 0 && start < family.count && !values.empty() &&
          start + static_cast<int64_t>(values.size()) > family.count)
        operand_error(1, f(1),
                      ", whose " + std::to_string(values.size()) + " values run to " +
                          std::to_string(start + static_cast<int64_t>(values.size()) - 1) + ", outside" + cells);
      put16(start);
      for (int32_t v : values) put16(v);
      break;
    }
    case OP_SYNC: {
      int32_t time = u16(0);
      put16(time);
      std::string f1 = f(1);
      char letter = f1.empty() ? '\0' : f1[0];
      uint8_t type = 0;
      if (time != 0) {
        switch (letter) {
          case 'T': type = 1; break;
          case 'B': type = 2; break;
          case 'S': type = 3; break;
          case 'M': type = 4; break;
          case 'F': type = 5; break;
          case 'W': type = 6; break;
          default: type = 0; break;
        }
      }
      put8(type);
      if (type >= 1 && type <= 5) emit_string(f(2), false);
      // The slot of T is a standing sprite's, that of M an effect object's. The transitions
      // are whole 16-bit numbers: a negative one shows the change without a transition (T turns
      // 0 into 1, so that is its only instant form).
      if (type == 1) {
        put16(number(f(3), 3, 0, kLastStandingSlot, kLastStandingSlot));
        put16(s16(4));
        check_transition(4, f(4), false, 32767);
      } else if (type == 2) {
        put16(s16(3));
        check_transition(3, f(3), false, 32767);
      } else if (type == 4) {
        put16(number(f(3), 3, 0, kLastManpuSlot, kLastManpuSlot));
      }
      break;
    }
    default:
      // XFADE, END/RETURN, STOP, GAMEINIT, GAMECLR, EXITGAME, CONFIG, BREAK, VSYNC, GAME, CLICK,
      // CLS, MEMCLR, EXIT_KAISO, FULLOPEN: no operands. ("XFADE " is written with one, which it
      // does not read.)
      if (!args.empty() && kw.text[klen - 1] != ' ') {
        const std::string name = kw.text;
        warn(name + " takes no operands: \"" + trim_both(body.substr(klen)) + "\" after it is not read (the line runs as @" +
             name + ")");
      }
      break;
  }
  end_record();
}

}  // namespace

std::vector<std::string> SplitSourceLines(const std::string& text) { return split_lines(text); }

bool IsDataMarkerLine(const std::string& line) { return is_data_marker(line); }

std::string CompiledPathFor(const std::string& source_path) {
  if (source_path.empty()) return "CMP";
  return source_path.substr(0, source_path.size() - 1) + "CMP";
}

void ScriptCompiler::SetGlobalDefinitions(const std::string& def_source) {
  global_defs_.clear();
  std::vector<std::string> lines = SplitSourceLines(def_source);
  for (size_t i = 1; i < lines.size(); ++i) {
    if (!starts_with(lines[i], "#")) continue;
    std::string name, value;
    if (split_definition(lines[i], name, value)) global_defs_.emplace_back(name, value);
  }
}

CompileOutput ScriptCompiler::CompileScriptSource(const std::string& source) {
  FileCompiler fc(options, global_defs_);
  return fc.run(source);
}

}  // namespace vtool
