#include "script/script_context.h"

#include <algorithm>
#include <cstring>

#include "core/debug_log.h"
#include "core/engine_archive.h"
#include "core/mode_cells.h"
#include "platform/sjis.h"
#include "script/script_cells.h"
#include "script/script_state.h"
#include "script/script_vars.h"

uint8_t ScriptCode[kScriptContextCount][kScriptCodeCapacity];
int32_t ScriptCodeSize[kScriptContextCount];
std::vector<std::string> ScriptStrings[kScriptContextCount];
std::vector<std::string> ScriptLabelNames[kScriptContextCount];
int32_t ScriptLabelOffsets[kScriptContextCount][kScriptLabelCapacity];
int32_t ScriptOffset[kScriptContextCount];
std::string ScriptNames[kScriptContextCount];
int32_t ScriptLine[kScriptContextCount];
uint32_t ScriptLoadGeneration[kScriptContextCount];

int32_t CurrentOffset;
int32_t CallDepth;
std::string CallStackNames[kCallStackDepth];
int32_t CallReturnOffsets[kCallStackDepth];
int32_t CallBlockDepths[kCallStackDepth + 1];
int32_t CallStackReserved[kCallStackDepth];
int32_t ReplayCallDepth;
int32_t ReadTextBase;

namespace {

const std::string kEmpty;

// Reads n zero-terminated strings from [p, end); false when one runs past the end.
bool read_strings(const uint8_t*& p, const uint8_t* end, int n, std::vector<std::string>& out) {
  out.clear();
  out.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const void* z = std::memchr(p, 0, static_cast<size_t>(end - p));
    if (z == nullptr) return false;
    const uint8_t* q = static_cast<const uint8_t*>(z);
    out.emplace_back(reinterpret_cast<const char*>(p), static_cast<size_t>(q - p));
    p = q + 1;
  }
  return true;
}

// "script " + name + " is missing"
std::string missing_script_message(const std::string& name) {
  return std::string("\x83\x58\x83\x4e\x83\x8a\x83\x76\x83\x67") + name + "\x82\xaa\x82\xc8\x82\xa2";
}
// "script(%s) is missing"
std::string missing_script_message2(const std::string& name) {
  return std::string("\x83\x58\x83\x4e\x83\x8a\x83\x76\x83\x67(") + name + ")\x82\xaa\x82\xc8\x82\xa2";
}
// "label:" + label
std::string missing_label_message(const std::string& label) {
  return std::string("\x83\x89\x83\x78\x83\x8b:") + label;
}

// A compiled script read from the archives and checked, not yet in any context.
struct ScratchScript {
  std::string bytes;  // the member; image.code points into it
  ParsedCompiledImage image;
  int32_t tag = 0;     // the archive record's tag (read-text base)
  std::string fault;   // why a member that its archive names cannot be used, after its name
};

// The script archive member of an upper-case name: the first archive naming it, highest number
// first, decides. The archive's index (index gets the member's), or -1 when none names it.
int find_script_member(const std::string& upper, int& index) {
  for (int a = 2; a >= 0; --a) {
    index = FindArchiveMember(ScriptArchiveTable[a], upper);
    if (index >= 0) return a;
  }
  return -1;
}

// For a script or definition file that no script archive names while one of them may hold it all
// the same (its member table was refused as damaged, or is cut): "script NAME: its archive
// vr_scr2.vro is damaged" or "... is cut short"; "" otherwise.
std::string beside_damaged_archive_message(const std::string& kind, const std::string& upper) {
  int index = -1;
  if (find_script_member(upper, index) >= 0) return std::string();
  const std::string words = DescribeUnlistedMember(ScriptArchiveTable, 3);
  return words.empty() ? std::string() : kind + " " + upper + ": " + words;
}

// Reads the compiled script (upper-case name) from the script archives, highest number first,
// into scratch memory. 0 read, 1 no archive holds it (or its file does not open), 3 its member lies
// past the end of its archive file, 4 its image is damaged (out.fault says what is wrong, in words
// that follow its name).
int read_scratch_script(const std::string& upper, ScratchScript& out) {
  int index = -1;
  const int a = find_script_member(upper, index);
  if (a < 0) return 1;
  const ArchiveSlot& slot = ScriptArchiveTable[a];
  if (ArchiveMemberPastEnd(slot, index)) {
    out.fault = DescribeArchiveMemberPastEnd(slot, index);
    return 3;
  }
  if (!ReadArchiveMember(slot, index, out.bytes)) return 1;
  std::string why;
  if (!ParseCompiledImage(reinterpret_cast<const uint8_t*>(out.bytes.data()), out.bytes.size(), out.image, &why)) {
    out.fault = "in " + slot.path + " is damaged: " + why;
    return 4;
  }
  out.tag = static_cast<size_t>(index) < slot.tags.size() ? slot.tags[static_cast<size_t>(index)] : 0;
  return 0;
}

// First label of the list named label (letters compared without regard to case); -1 when absent.
int label_index(const std::vector<std::string>& names, const std::string& label) {
  for (size_t i = 0; i < names.size() && i < static_cast<size_t>(kScriptLabelCapacity); ++i)
    if (sjis_equal_nocase(names[i], label)) return static_cast<int>(i);
  return -1;
}

// Fills a context from an image that was checked whole.
void commit_image(int context, ParsedCompiledImage& im) {
  std::memcpy(ScriptCode[context], im.code, static_cast<size_t>(im.code_size));
  ScriptCodeSize[context] = im.code_size;
  ScriptStrings[context] = std::move(im.strings);
  ScriptLabelNames[context] = std::move(im.label_names);
  std::memset(ScriptLabelOffsets[context], 0, sizeof(ScriptLabelOffsets[context]));
  for (size_t i = 0; i < im.label_offsets.size(); ++i) ScriptLabelOffsets[context][i] = im.label_offsets[i];
  ++ScriptLoadGeneration[context];
}

}  // namespace

namespace {

// Where the string operands of a record lie, as the compiler writes each opcode: offsets from the
// first operand byte, as many as fit in the record's operands (n of them). A short record is left
// to the interpreter, which stops at an operand its record does not hold.
int string_operand_offsets(uint8_t op, const uint8_t* ops, int n, int (&at)[kRecordMaxLength]) {
  int count = 0;
  auto add = [&](int offset) {
    if (offset + 2 <= n) at[count++] = offset;
  };
  switch (op) {
    case OP_TEXT: case OP_COMMENT: case OP_CHOICE_ITEM: case OP_SPEAKER_NAME: case OP_UNKNOWN_COMMAND:
    case OP_CV: case OP_SE: case OP_SELOOP: case OP_CALL: case OP_GO: case OP_CLICKMAP: case OP_TITLE:
    case OP_MASK: case OP_MAP: case OP_SETNAME: case OP_ANIM: case OP_WEB: case OP_SCROLL:
    case OP_GRA_ENTRY: case OP_MULTI: case OP_CHG_TW: case OP_SAVE_THMB: case OP_LPSEFI: case OP_LPSEXF:
    case OP_BG_ANIM: case OP_BGCV: case OP_CALL2: case OP_MANPU: case OP_SELTREE:
      add(0);
      break;
    case OP_BG: case OP_BGKEEP: case OP_JMP: case OP_OVR: case OP_OBJ_SET: case OP_FACE: case OP_CHAR:
      add(1);
      break;
    case OP_MFADE:
      add(2);
      break;
    case OP_SEENFLAG:
      add(1);
      add(3);
      break;
    case OP_SPR:
      // Transition, count, then the names.
      for (int k = 0; n >= 2 && k < ops[1]; ++k) add(2 + 2 * k);
      break;
    case OP_SYNC:
      // Time, type; a name for types 1 to 5.
      if (n >= 3 && ops[2] >= 1 && ops[2] <= 5) add(3);
      break;
    default:
      break;
  }
  return count;
}

// Whether a record of opcode op holds the n operand bytes the compiler writes for it (ops are
// those bytes). A record that ends with an expression ends with its end token. An opcode the
// compiler never writes may hold anything.
bool operands_fit(uint8_t op, const uint8_t* ops, int n) {
  auto choice_block = [&](int header) {  // the header's bytes, the item count, n + 1 offsets
    return n > header && n == header + 1 + 2 * (ops[header] + 1);
  };
  switch (op) {
    case OP_NOP: case OP_EMPTY_LINE: case OP_PAGE_WAIT: case OP_CLICK_WAIT: case OP_XFADE: case OP_ELSE:
    case OP_END: case OP_STOP: case OP_GAMEINIT: case OP_GAMECLR: case OP_EXITGAME: case OP_CONFIG:
    case OP_BREAK: case OP_VSYNC: case OP_GAME: case OP_CLICK: case OP_CLS: case OP_MEMCLR:
    case OP_EXIT_KAISO: case OP_FULLOPEN:
      return n == 0;
    case OP_LABEL: case OP_SPEAKER_PLAYER: case OP_CLRS: case OP_SEOFF: case OP_UNTIL: case OP_SAVECTRL:
    case OP_DBG_MODE: case OP_LOAD: case OP_VIEWER: case OP_OBJ_DEL: case OP_MAINTENANCE: case OP_MAKE_MASK:
    case OP_TW_SET: case OP_SPECIAL: case OP_UPDATE: case OP_DEL_CHAR: case OP_TW_MODE: case OP_TITLEMODE:
      return n == 1;
    case OP_TEXT: case OP_COMMENT: case OP_SPEAKER_NAME: case OP_UNKNOWN_COMMAND: case OP_CV: case OP_SE:
    case OP_MUSIC: case OP_CALL: case OP_GO: case OP_WIN_OPEN: case OP_WIN_CLOSE: case OP_SLEEP: case OP_TITLE:
    case OP_MASK: case OP_MAP: case OP_ANIM: case OP_WEB: case OP_GRA_ENTRY: case OP_MULTI: case OP_TRANS_SPR:
    case OP_DICT: case OP_SAVE_THMB: case OP_BGCV: case OP_CALL2: case OP_SELTREE:
      return n == 2;
    case OP_BLOCK_OPEN: case OP_BLOCK_CLOSE: case OP_BG: case OP_BGKEEP: case OP_SELOOP: case OP_JMP:
    case OP_SETNAME: case OP_OVR: case OP_FACE: case OP_LPSEFO: case OP_MANPU:
      return n == 3;
    case OP_SCROLL: case OP_MFADE: case OP_LPSEXF: case OP_BG_ANIM:
      return n == 4;
    case OP_SHAKE: case OP_ZOOM_SPR: case OP_LPSEFI: case OP_SEENFLAG:
      return n == 5;
    case OP_ROLLMODE:
      return n == 6;
    case OP_IN_SPR: case OP_OUT_SPR: case OP_MOV_SPR: case OP_POS_SPR: case OP_CHAR: case OP_FLAGSET:
      return n == 7;
    case OP_OBJ_SET: case OP_BGZOOM:
      return n == 8;
    case OP_READFLAG:
      return n == 9;
    case OP_OBJ_ANIM:
      return n == 10;
    case OP_CHG_TW:
      return n == 22;
    case OP_EXPRESSION: case OP_IF: case OP_LOOP:
      return n >= 1 && ops[n - 1] == TOK_END;
    case OP_CHOICE_ITEM:
      return n >= 3 && ops[n - 1] == TOK_END;
    case OP_SPR:  // transition, count, the names
      return n >= 2 && n == 2 + 2 * ops[1];
    case OP_BRING:  // mode, count, the steps
      return n >= 2 && n == 2 + ops[1];
    case OP_OBJ:  // count, the variables
      return n >= 1 && n == 1 + 2 * ops[0];
    case OP_SET_SPR:  // kind; for kinds other than 3 a count and the values
      return n >= 1 && (ops[0] == 3 ? n == 1 : n >= 2 && n == 2 + 2 * ops[1]);
    case OP_FLAGSET2:  // kind, count, a reserved byte, the first index, the values
      return n >= 2 && n == 5 + 2 * ops[1];
    case OP_WATCH:  // ON (255) or OFF (254) alone, else a slot and a variable
      return n == 3 || (n == 1 && ops[0] >= 254);
    case OP_SYNC: {  // time, type, then per type: a name and numbers
      if (n < 3) return false;
      static const int kTail[7] = {0, 6, 4, 2, 4, 2, 0};
      return n == 3 + (ops[2] <= 6 ? kTail[ops[2]] : 0);
    }
    case OP_SELECT: case OP_CJMP:  // a variable first
    case OP_CLICKMAP:              // a map name first
      return choice_block(2);
    case OP_SWITCH:
      return choice_block(0);
    default:
      return true;
  }
}

std::string at_byte(int32_t pos) { return "at byte " + std::to_string(pos) + " of its code"; }

// "its 3 strings and 1 label name"
std::string strings_and_names(int strings, int names) {
  return "its " + std::to_string(strings) + (strings == 1 ? " string and " : " strings and ") + std::to_string(names) +
         (names == 1 ? " label name" : " label names");
}

// The check of ParseCompiledImage: "" when the image has the form the compiler writes, else what
// is wrong. Fills out as far as it read.
std::string check_image(const uint8_t* data, size_t size, ParsedCompiledImage& out) {
  CompiledScriptHeader h;
  if (!ReadCompiledScriptHeader(data, size, h))
    return "it holds " + std::to_string(size) + " bytes, fewer than the 16 of a compiled script's header";
  const uint64_t total = static_cast<uint64_t>(h.body_size) + kCompiledHeaderSize;
  if (total != size)
    return "its header gives " + std::to_string(h.body_size) + " bytes after the header, but it holds " +
           std::to_string(size - kCompiledHeaderSize);
  if (h.code_size < 1 || h.code_size > static_cast<uint32_t>(kScriptCodeCapacity))
    return "its header gives a code of " + std::to_string(h.code_size) + " bytes, outside 1.." +
           std::to_string(kScriptCodeCapacity);
  if (h.label_count > kScriptLabelCapacity)
    return "its header gives " + std::to_string(h.label_count) + " labels, more than the " +
           std::to_string(kScriptLabelCapacity) + " a script holds";
  const uint64_t tables = static_cast<uint64_t>(h.code_size) + 2ull * h.label_count;
  if (tables > h.body_size)
    return "its header gives a code of " + std::to_string(h.code_size) + " bytes and " +
           std::to_string(h.label_count) + " labels, more than the " + std::to_string(h.body_size) +
           " bytes after the header hold";
  const uint8_t* code = data + kCompiledHeaderSize;
  const uint8_t* labels = code + h.code_size;
  const uint8_t* end = data + total;
  const int32_t code_size = static_cast<int32_t>(h.code_size);

  // The strings and label names fill the rest of the body exactly.
  const uint8_t* p = labels + 2 * h.label_count;
  if (!read_strings(p, end, h.string_count, out.strings) || !read_strings(p, end, h.label_count, out.label_names))
    return strings_and_names(h.string_count, h.label_count) + " run past its end";
  if (p != end)
    return strings_and_names(h.string_count, h.label_count) + " end " + std::to_string(end - p) +
           " bytes before its end";

  // The records chain from the start of the code to its last byte, which is 0.
  std::vector<bool> record_start(static_cast<size_t>(code_size), false);
  const int32_t last = code_size - 1;
  int32_t pos = 0;
  int at[kRecordMaxLength];
  while (pos < last) {
    if (pos + kRecordHeaderSize > last || code[pos + 2] == 0 || pos + kRecordHeaderSize + code[pos + 2] > last)
      return "its records do not end where its code ends (the record " + at_byte(pos) +
             (pos + kRecordHeaderSize <= last && code[pos + 2] == 0 ? " has the length 0)" : " runs past it)");
    record_start[static_cast<size_t>(pos)] = true;
    const int length = code[pos + 2];
    const uint8_t* ops = code + pos + kRecordHeaderSize + 1;
    if (!operands_fit(code[pos + 3], ops, length - 1))
      return "the record " + at_byte(pos) + " (opcode " + std::to_string(code[pos + 3]) + ") holds " +
             std::to_string(length - 1) + " bytes of operands, not what that opcode takes";
    const int n = string_operand_offsets(code[pos + 3], ops, length - 1, at);
    for (int k = 0; k < n; ++k) {
      const int16_t index = static_cast<int16_t>(ReadLe16(ops + at[k]));
      // A negative number is "no string".
      if (index >= static_cast<int32_t>(h.string_count))
        return "the record " + at_byte(pos) + " names string " + std::to_string(index) + " of " +
               std::to_string(h.string_count);
    }
    pos += kRecordHeaderSize + length;
  }
  if (code[last] != 0) return "its code does not end with the byte 0";
  record_start[static_cast<size_t>(last)] = true;

  // A label stands before a record (or before the code's last byte).
  out.label_offsets.clear();
  for (int i = 0; i < h.label_count; ++i) {
    const int32_t off = ReadLe16(labels + 2 * i);
    if (off >= code_size || !record_start[static_cast<size_t>(off)])
      return "its label number " + std::to_string(i) + " lies " + at_byte(off) +
             (off >= code_size ? ", past its end" : ", inside a record");
    out.label_offsets.push_back(off);
  }
  out.code = code;
  out.code_size = code_size;
  out.line_count = h.line_count;
  return std::string();
}

}  // namespace

bool ParseCompiledImage(const uint8_t* data, size_t size, ParsedCompiledImage& out, std::string* why) {
  std::string fault = check_image(data, size, out);
  if (why != nullptr) *why = fault;
  return fault.empty();
}

int LoadCompiledImage(int context, const uint8_t* data, size_t size) {
  if (context < 0 || context >= kScriptContextCount) return 1;
  ParsedCompiledImage im;
  if (!ParseCompiledImage(data, size, im)) return 1;
  commit_image(context, im);
  return 0;
}

std::vector<int> DataFileLineNumbers(const ParsedCompiledImage& image) {
  const size_t n = image.strings.size();
  std::vector<int> marks(n, -2);  // -2 no mark, -1 unknown from here, else the line
  int32_t pos = 0;
  const int32_t size = image.code_size;
  long last_index = -1;
  while (image.code != nullptr && pos + kRecordHeaderSize + 1 <= size) {
    const uint8_t* r = image.code + pos;
    const int len = r[2];
    if (len == 0 || pos + kRecordHeaderSize + len > size) break;
    if (r[3] == OP_COMMENT && len == 3) {
      const long index = ReadLe16(r + 4);
      const int line = ReadLe16(r);
      // Marks come in the order of their strings; any other is not a line mark.
      if (index > last_index && static_cast<size_t>(index) < n) {
        marks[static_cast<size_t>(index)] = line == 0xFFFF ? -1 : line;
        last_index = index;
      }
    }
    pos += kRecordHeaderSize + len;
  }
  std::vector<int> out(n, -1);
  int line = 0;
  for (size_t i = 0; i < n; ++i) {
    if (marks[i] != -2) line = marks[i];
    out[i] = line;
    if (line >= 0) ++line;
  }
  return out;
}

int CheckScriptTarget(const std::string& name, const std::string& label) {
  ScratchScript found;
  if (const int rc = read_scratch_script(sjis_upper(name), found); rc != 0) return rc;
  if (!label.empty() && label_index(found.image.label_names, label) < 0) return 2;
  return 0;
}

std::string ScriptTargetMessage(int missing, const std::string& name, const std::string& label) {
  if (missing == 3 || missing == 4) return "script " + sjis_upper(name) + " " + DescribeScriptMemberFault(name);
  if (missing == 1)
    if (std::string damaged = beside_damaged_archive_message("script", sjis_upper(name)); !damaged.empty())
      return damaged;
  return missing == 2 ? missing_label_message(label) : missing_script_message2(sjis_upper(name));
}

int CheckListedScene(const std::string& name, const std::string& label, const std::string& list_source,
                     int list_line) {
  // The scene is called one level above the script that opened the menu: from the tenth level
  // the call stack has no room for it.
  if (CallDepth >= kCallStackDepth) {
    const std::string text = SourcePlace(list_source, list_line) + "scene " + sjis_upper(name) +
                             " not started: calls nest at most " + std::to_string(kCallStackDepth) + " deep";
    ReportScriptError(1, text);
    AddErrorLogLineOnce(SourcePlace(RunningScriptName, RunningScriptLine) + text, text);
    return 5;
  }
  const int missing = CheckScriptTarget(name, label);
  if (missing == 3 || missing == 4) {
    const std::string text = ScriptTargetMessage(missing, name, label);
    if (ReportDamagedFile(text)) AddDebugLine(1, text);
  } else if (missing != 0) {
    const std::string text = SourcePlace(list_source, list_line) + ScriptTargetMessage(missing, name, label);
    ReportScriptError(1, text);
    AddErrorLogLineOnce(SourcePlace(RunningScriptName, RunningScriptLine) + text, text);
  }
  return missing;
}

std::string DescribeScriptMemberFault(const std::string& name) {
  ScratchScript found;
  read_scratch_script(sjis_upper(name), found);
  return found.fault;
}

std::string DescribeUnreadableDefinitionFile(const std::string& name) {
  const std::string upper = sjis_upper(name);
  if (std::string beside = beside_damaged_archive_message("its definition file", upper); !beside.empty())
    return beside;
  const std::string fault = DescribeScriptMemberFault(upper);
  return fault.empty() ? std::string() : "its definition file " + upper + " " + fault;
}

int LoadOptionalScript(const std::string& name, int context) {
  const std::string upper = sjis_upper(name);
  for (const ArchiveSlot& slot : ScriptArchiveTable)
    if (FindArchiveMember(slot, upper) >= 0) return LoadScript(name, context);
  return 1;
}

int ReadDefinitionFile(const std::string& name, std::vector<std::string>& lines, std::vector<int>* line_numbers) {
  const std::string upper = sjis_upper(name);
  ScratchScript found;
  const int rc = read_scratch_script(upper, found);
  if (rc == 1) return 1;
  if (rc != 0) {
    ReportDamagedFile("definition file " + upper + " " + found.fault);
    return 2;
  }
  if (line_numbers != nullptr) *line_numbers = DataFileLineNumbers(found.image);
  lines = std::move(found.image.strings);
  return 0;
}

void ReportMissingDefinitionFile(const std::string& name, const std::string& what) {
  if (const std::string beside = beside_damaged_archive_message("definition file", sjis_upper(name)); !beside.empty())
    ReportDamagedFile(beside);
  else
    ReportMissingFile(what);
}

int FindScriptLabel(int context, const std::string& label) {
  if (context < 0 || context >= kScriptContextCount) return -1;
  return label_index(ScriptLabelNames[context], label);
}

const std::string& ScriptString(int context, int n) {
  if (context < 0 || context >= kScriptContextCount) return kEmpty;
  if (n < 0 || static_cast<size_t>(n) >= ScriptStrings[context].size()) return kEmpty;
  return ScriptStrings[context][static_cast<size_t>(n)];
}

namespace {

// Finds a script and a label in it (none when empty) in scratch memory: 0 found (at holds the
// label's offset, 0 without one), 1 the script is missing, 2 the label is missing, 3 the script
// lies past the end of its archive file, 4 it is damaged. Nothing is reported and no context
// changes.
int find_target(const std::string& upper, const std::string& label, ScratchScript& found, int32_t& at) {
  if (upper.empty()) return 1;
  if (const int rc = read_scratch_script(upper, found); rc != 0) return rc;
  at = 0;
  if (label.empty()) return 0;
  const int i = label_index(found.image.label_names, label);
  if (i < 0) return 2;
  at = found.image.label_offsets[static_cast<size_t>(i)];
  return 0;
}

// Says once why a target could not be started, as ScriptTargetMessage words it; a plain load (a
// definition file, the return into a caller) says a missing script as "スクリプトNAMEがない". A
// script that is there but cannot be used is named as what it is: a definition file when kind
// says so.
void say_target_refused(int rc, const ScratchScript& found, const std::string& upper, const std::string& label,
                        bool plain_load = false, const char* kind = "script") {
  const std::string beside = rc == 1 ? beside_damaged_archive_message(kind, upper) : std::string();
  if (rc == 3 || rc == 4)
    ReportDamagedFile(std::string(kind) + " " + upper + " " + found.fault);
  else if (!beside.empty())
    ReportDamagedFile(beside);
  else if (rc == 1 && plain_load)
    ReportScriptError(1, missing_script_message(upper));
  else
    ReportScriptError(1, ScriptTargetMessage(rc, upper, label));
}

// Puts a found script into a context at its offset; for context 0 also the read-text base and the
// call path in the sequence log (the call stack as it stands, then the name as passed).
void commit_target(int context, ScratchScript& found, int32_t at, const std::string& upper, const std::string& name) {
  commit_image(context, found.image);
  if (context == 0) ReadTextBase = found.tag;
  ScriptOffset[context] = at;
  ScriptNames[context] = upper;
  if (context == 0) {
    std::string line;
    for (int i = 0; i < CallDepth && i < kCallStackDepth; ++i) line += CallStackNames[i] + "\x81\xa8";
    line += name;
    AddDebugLine(4, line);
  }
}

// LoadScriptAtLabel, with the words of a plain load when plain_load is set.
int load_into_context(const std::string& name, const std::string& label, int context, bool plain_load) {
  if (context < 0 || context >= kScriptContextCount) return 1;
  const std::string upper = sjis_upper(name);
  ScratchScript found;
  int32_t at = 0;
  if (const int rc = find_target(upper, label, found, at); rc != 0) {
    // Context 1 holds the definition files a reader loads; a CALL2 sub-script comes with a label.
    say_target_refused(rc, found, upper, label, plain_load, plain_load && context != 0 ? "definition file" : "script");
    return rc;
  }
  commit_target(context, found, at, upper, name);
  return 0;
}

}  // namespace

int LoadScriptAtLabel(const std::string& name, const std::string& label, int context) {
  return load_into_context(name, label, context, false);
}

int LoadScript(const std::string& name, int context) {
  return load_into_context(name, std::string(), context, true) == 0 ? 0 : 1;
}

int RunScript(const std::string& target_in, int push) {
  std::string target = sjis_upper(target_in);
  SysVar[S_NegativeFilter] = 0;
  SysVar[S_ColourToneFilter] = 0;
  SysVar[S_ForcedAutoWait] = 0;
  // The call stack holds ten levels; a deeper call is refused like a missing script.
  if (push && (CallDepth < 0 || CallDepth >= kCallStackDepth)) return 1;
  std::string name = target, label;
  size_t colon = target.find(':');
  if (colon != std::string::npos) {
    name = target.substr(0, colon);
    label = target.substr(colon + 1);
  }
  // The script and its label are found before anything of the running story changes: a target
  // that cannot be started (a missing script, or a label the script does not define, said as the
  // missing label it is) leaves context 0, the call stack and the block depth as they were, and
  // the story goes on after its command, inside whatever blocks are open. An empty label starts
  // at the top.
  ScratchScript found;
  int32_t at = 0;
  if (const int rc = find_target(name, label, found, at); rc != 0) {
    say_target_refused(rc, found, name, label);
    return 1;
  }
  if (push) {
    CallStackNames[CallDepth] = ScriptNames[0];
    CallReturnOffsets[CallDepth] = ScriptOffset[0];
    CallDepth += 1;
    CallBlockDepths[CallDepth] = BlockDepth;
    SysVar[S_CallDepth] = CallDepth;
  } else {
    // A jump leaves every block and call behind: the new script starts at the top level.
    BlockDepth = 0;
    CallDepth = 0;
  }
  commit_target(0, found, at, name, name);
  WaitState = 0;
  SubScriptName.clear();
  SetSubScriptActive(0);
  return 0;
}

int ResumeScript(const std::string& name, int32_t offset, int32_t block_depth, int32_t call_depth) {
  if (RunScript(name, 0) != 0) return 1;
  ScriptOffset[0] = offset;
  BlockDepth = block_depth;
  CallDepth = std::clamp<int32_t>(call_depth, 0, kCallStackDepth);
  SysVar[S_CallDepth] = CallDepth;
  return 0;
}

int JumpToLabel(const std::string& label) {
  int i = FindScriptLabel(0, label);
  if (i < 0) {
    ReportScriptError(1, missing_label_message(label));
    return 1;
  }
  ScriptOffset[0] = ScriptLabelOffsets[0][i];
  return 0;
}

void SeekMainScriptToLine(int line) {
  int32_t pos = 0;
  const int32_t size = ScriptCodeSize[0];
  while (pos + kRecordHeaderSize + 1 <= size) {
    int16_t src = static_cast<int16_t>(ReadLe16(&ScriptCode[0][pos]));
    if (src >= line) break;
    int len = ScriptCode[0][pos + 2];
    if (len == 0) {
      pos = size;
      break;
    }
    pos += kRecordHeaderSize + len;
  }
  if (pos > size) pos = size;
  ScriptOffset[0] = pos;
}

int ReadScriptFromArchives(const std::string& name, int context) {
  if (context < 0 || context >= kScriptContextCount) return 1;
  // A member outside its file, or a damaged image, is not loaded; the context and the read-text
  // base stay as they were.
  ScratchScript found;
  if (read_scratch_script(sjis_upper(name), found) != 0) return 1;
  commit_image(context, found.image);
  if (context == 0) ReadTextBase = found.tag;
  return 0;
}

void ResetScriptContexts() {
  std::memset(ScriptCode, 0, sizeof ScriptCode);
  std::memset(ScriptCodeSize, 0, sizeof ScriptCodeSize);
  std::memset(ScriptLabelOffsets, 0, sizeof ScriptLabelOffsets);
  std::memset(ScriptOffset, 0, sizeof ScriptOffset);
  std::memset(ScriptLine, 0, sizeof ScriptLine);
  std::memset(ScriptLoadGeneration, 0, sizeof ScriptLoadGeneration);
  for (int c = 0; c < kScriptContextCount; ++c) {
    ScriptStrings[c].clear();
    ScriptLabelNames[c].clear();
    ScriptNames[c].clear();
  }
  CurrentOffset = 0;
  CallDepth = 0;
  ReplayCallDepth = 0;
  for (std::string& n : CallStackNames) n.clear();
  std::memset(CallReturnOffsets, 0, sizeof CallReturnOffsets);
  std::memset(CallBlockDepths, 0, sizeof CallBlockDepths);
  ReadTextBase = 0;
}
