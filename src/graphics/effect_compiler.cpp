// Effect object definitions: reading a definition from "_object" / "_manpu", compiling its
// command lines into the slot's byte program and loading its frames.
#include <algorithm>
#include <cstdio>

#include "core/arg_fields.h"
#include "core/debug_log.h"
#include "core/mode_cells.h"
#include "graphics/effect_objects.h"
#include "graphics/message_layout.h"
#include "graphics/picture_loader.h"
#include "graphics/sprites.h"
#include "platform/graph.h"
#include "platform/sjis.h"
#include "platform/soft_image.h"
#include "script/script_cells.h"
#include "script/script_context.h"
#include "script/script_state.h"
#include "script/script_vars.h"

// ManpuNames follows every applied definition, while ManpuPrevNames is only updated by definitions
// that are not CONT continuations.
ManpuState ManpuSlot[kManpuSlots];
std::string ManpuNames[kManpuSlots];
std::string ManpuPrevNames[kManpuSlots];

namespace {

bool valid_slot(int slot) { return slot >= 0 && slot < kManpuSlots; }

// Messages are only recorded while ctx.messages points at a list. CompileManpuDefinition clears
// that pointer when it finishes, so later compiles into the same buffer record nothing. At most 20
// messages are kept.
void add_message(ManpuProgramBuffer& ctx, bool error, const std::string& text) {
  if (ctx.messages == nullptr) return;
  // A definition full of faults reports its first ones; the rest add nothing an author needs.
  if (ctx.messages->size() >= 20) return;
  ctx.messages->push_back({ctx.line, text, error});
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string trim_blanks(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
  return s.substr(a, b - a);
}

bool starts_with(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

// Decimal digits only (at least one); large values saturate.
bool parse_digits(const std::string& s, int64_t& v) {
  if (s.empty()) return false;
  v = 0;
  for (char c : s) {
    if (!is_digit(c)) return false;
    if (v < 100000000) v = v * 10 + (c - '0');
  }
  return true;
}

// An optional sign, then digits.
bool parse_signed(const std::string& s, int64_t& v) {
  // A lone sign fails, because parse_digits rejects the empty rest.
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    if (!parse_digits(s.substr(1), v)) return false;
    if (s[0] == '-') v = -v;
    return true;
  }
  return parse_digits(s, v);
}

// ">d" / "?d" source: the digit (none = 0). -1 when the rest is not one digit.
int source_digit(const std::string& rest) {
  if (rest.empty()) return 0;
  if (rest.size() == 1 && is_digit(rest[0])) return rest[0] - '0';
  return -1;
}

struct Operand {
  int mode = 0;       // 0 absolute, 1 relative, 2 table or variable
  int64_t value = 0;  // number, or the source byte (digit, 10 + digit)
  int digit = 0;      // the digit of a source
};

// Reads the operand forms. Empty gives the default. "=n" and a bare "n" are absolute (mode 0).
// "+n" and "-n" are relative (mode 1). ">d" is table d and "?d" is variable d (mode 2), whose
// value is the source byte: "?3" gives 13. Any other first character is reported as not a number.
bool parse_operand(const std::string& text, int default_value, Operand& op, ManpuProgramBuffer& ctx,
                   const std::string& command) {
  op = Operand();
  if (text.empty()) {
    op.value = default_value;
    return true;
  }
  const char c = text[0];
  bool ok = false;
  if (c == '=') {
    ok = parse_signed(text.substr(1), op.value);
  } else if (is_digit(c)) {
    ok = parse_digits(text, op.value);
  } else if (c == '+' || c == '-') {
    op.mode = 1;
    ok = parse_signed(text, op.value);
  } else if (c == '>' || c == '?') {
    op.mode = 2;
    op.digit = source_digit(text.substr(1));
    ok = op.digit >= 0;
    op.value = (c == '?' ? 10 : 0) + op.digit;
    if (!ok) {
      add_message(ctx, true, "\"" + command + "\": a table or variable is one digit 0..9");
      return false;
    }
  }
  if (!ok) add_message(ctx, true, "\"" + command + "\": the operand is not a number");
  return ok;
}

// Clamps a number into the range of its bytes and reports a cut.
int64_t fit_value(int64_t v, int64_t lo, int64_t hi, ManpuProgramBuffer& ctx, const std::string& command) {
  if (v >= lo && v <= hi) return v;
  add_message(ctx, false,
              "\"" + command + "\": the value is kept in " + std::to_string(lo) + ".." + std::to_string(hi));
  return std::clamp(v, lo, hi);
}

// Writes the low byte first. Width 1 keeps only that byte. The int16 cast means -1 at width 2 is
// written as FF FF.
void put_value(std::vector<uint8_t>& out, int64_t v, int width) {
  const uint16_t u = static_cast<uint16_t>(static_cast<int16_t>(v));
  out.push_back(static_cast<uint8_t>(u & 0xFF));
  if (width == 2) out.push_back(static_cast<uint8_t>(u >> 8));
}

// Encodes an operand of a command that has all three forms.
void encode_operand(const Operand& op, int width, std::vector<uint8_t>& out, ManpuProgramBuffer& ctx,
                    const std::string& command) {
  if (op.mode == 2) {
    out.push_back(static_cast<uint8_t>(op.value));
    return;
  }
  // At width 1 an absolute value is kept in 0..255 and a relative one in -128..127. At width 2
  // both forms use the full signed 16-bit range.
  int64_t lo = -32768, hi = 32767;
  if (width == 1) {
    lo = op.mode == 0 ? 0 : -128;
    hi = op.mode == 0 ? 255 : 127;
  }
  put_value(out, fit_value(op.value, lo, hi, ctx, command), width);
}

// Encodes the operand of a command that reads it as an absolute value only: a relative form
// stores its number, a table or variable form its digit.
void encode_absolute(const Operand& op, int width, std::vector<uint8_t>& out, ManpuProgramBuffer& ctx,
                     const std::string& command) {
  // "W+5" stores 5 and "W>3" stores 3, because these commands have no mode variants.
  const int64_t v = op.mode == 2 ? op.digit : op.value;
  put_value(out, fit_value(v, width == 1 ? 0 : -32768, width == 1 ? 255 : 32767, ctx, command), width);
}

// When modes is set, the emitted opcode is opcode plus the operand's mode (0, 1 or 2).
struct CommandInfo {
  const char* letters;
  uint8_t opcode;
  int width;          // operand bytes, 0 none
  int default_value;
  bool modes;         // has the relative and table forms (opcode + mode)
};

// The first entry whose letters prefix the text wins. This is why "RY" and "RX" must come before
// "R": otherwise "RX5" would compile as R with the operand "X5".
const CommandInfo kCommands[] = {
    {"RY", MANPU_TILT_Y, 1, 0, true}, {"RX", MANPU_TILT_X, 1, 0, true},
    {"P", MANPU_FRAME, 1, 0, true},   {"X", MANPU_X, 2, 0, true},
    {"Y", MANPU_Y, 2, 0, true},       {"F", MANPU_ALPHA, 1, 0, true},
    {"R", MANPU_ROTATE, 1, 0, true},  {"M", MANPU_ZOOM, 2, 1000, true},
    {"W", MANPU_WAIT, 1, 0, false},   {"T", MANPU_DEFAULT_WAIT, 1, 2, false},
    {"U", MANPU_LAYER, 1, 0, false},  {"Q", MANPU_SHAKE, 1, 0, false},
    {"S", MANPU_SOUND, 1, 0, false},  {"D", MANPU_DEPTH, 2, 0, false},
    {"[", MANPU_LOOP1, 2, 0, false},  {"{", MANPU_LOOP2, 2, 0, false},
    {"E", MANPU_END, 0, 0, false},    {"H", MANPU_HALT, 0, 0, false},
    {"~", MANPU_YIELD, 0, 0, false},
};

// Appends a whole command, or nothing when it does not fit before the end byte.
bool append(const std::vector<uint8_t>& bytes, ManpuProgramBuffer& out) {
  // Once full is set, every later command is dropped too, even a shorter one, so the program keeps
  // an unbroken prefix. The limit leaves the final byte free for the end opcode.
  if (out.full) return false;
  if (out.length + static_cast<int32_t>(bytes.size()) > kManpuProgramSize - 1) {
    out.full = true;
    add_message(out, false, "the program is longer than 1000 bytes: the commands from here on are dropped");
    return false;
  }
  std::copy(bytes.begin(), bytes.end(), out.bytes + out.length);
  out.length += static_cast<int32_t>(bytes.size());
  return true;
}

// A track value: a number (-30000..30000), empty (unchanged), ">d" table d, "?d" variable d.
bool track_value(const std::string& field, int64_t& v, ManpuProgramBuffer& ctx, const std::string& command) {
  const std::string f = trim_blanks(field);
  if (f.empty()) {
    v = kManpuTrackKeep;
    return true;
  }
  if (f[0] == '>' || f[0] == '?') {
    const int d = source_digit(f.substr(1));
    if (d < 0) {
      add_message(ctx, true, "\"" + command + "\": a table or variable is one digit 0..9");
      return false;
    }
    v = (f[0] == '>' ? kManpuTrackTable : kManpuTrackVariable) + d;
    return true;
  }
  int64_t n = 0;
  if (!parse_signed(f[0] == '=' ? f.substr(1) : f, n)) {
    add_message(ctx, true, "\"" + command + "\": the track value \"" + f + "\" is not a number");
    return false;
  }
  v = fit_value(n, -30000, 30000, ctx, command);
  return true;
}

// Emits the track opcode, the track digit and six 16-bit values, 14 bytes in all. Missing fields
// are padded as empty, meaning keep: "#2,5,,10" sets frame 5 and alpha 10 and keeps the other
// four. "#2" alone keeps all six.
bool compile_track(const std::string& text, ManpuProgramBuffer& out) {
  // "#" d "," six values.
  if (text.size() < 2 || !is_digit(text[1]) || (text.size() > 2 && text[2] != ',')) {
    add_message(out, true, "\"" + text + "\": a track command is \"#\", one digit 0..9, then \",\" and six values");
    return false;
  }
  std::vector<uint8_t> bytes = {MANPU_TRACK, static_cast<uint8_t>(text[1] - '0')};
  std::vector<std::string> fields;
  if (text.size() > 2) {
    size_t at = 3;
    while (true) {
      const size_t comma = text.find(',', at);
      fields.push_back(text.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
      if (comma == std::string::npos) break;
      at = comma + 1;
    }
  }
  if (fields.size() > 6) {
    add_message(out, true, "\"" + text + "\": a track takes six values (frame, x, y, alpha, zoom, rotation)");
    return false;
  }
  fields.resize(6);
  for (const auto& f : fields) {
    int64_t v = 0;
    if (!track_value(f, v, out, text)) return false;
    put_value(bytes, v, 2);
  }
  append(bytes, out);
  return true;
}

// "?1+5" emits MANPU_VARIABLE+1, then variable 1, then a 2-byte 5. The operand may itself be a
// table or variable source.
bool compile_variable(const std::string& text, ManpuProgramBuffer& out) {
  if (text.size() < 2 || !is_digit(text[1])) {
    add_message(out, true, "\"" + text + "\": a variable command is \"?\" and one digit 0..9");
    return false;
  }
  Operand op;
  if (!parse_operand(text.substr(2), 0, op, out, text)) return false;
  std::vector<uint8_t> bytes = {static_cast<uint8_t>(MANPU_VARIABLE + op.mode), static_cast<uint8_t>(text[1] - '0')};
  encode_operand(op, 2, bytes, out, text);
  append(bytes, out);
  return true;
}

}  // namespace

// Returns the operand's mode, or -1 when it does not parse. Any width other than 2 is encoded as
// one byte.
int CompileManpuOperand(const std::string& text, int width, int default_value, std::vector<uint8_t>& out,
                        ManpuProgramBuffer& ctx) {
  Operand op;
  if (!parse_operand(text, default_value, op, ctx, text)) return -1;
  encode_operand(op, width == 2 ? 2 : 1, out, ctx, text);
  return op.mode;
}

namespace {

bool compile_command(const std::string& command_text, ManpuProgramBuffer& out) {
  std::string text = trim_blanks(command_text);
  if (text.empty()) return true;
  // A bare number is a frame command: "3" compiles as "P3".
  if (is_digit(text[0])) text = "P" + text;
  if (text[0] == '#') return compile_track(text, out);
  if (text[0] == '?') return compile_variable(text, out);

  const CommandInfo* info = nullptr;
  for (const auto& c : kCommands) {
    if (starts_with(text, c.letters)) {
      info = &c;
      break;
    }
  }
  const bool loop_end = text[0] == ']' || text[0] == '}';
  if (info == nullptr && !loop_end) {
    add_message(out, true, "unknown command \"" + text + "\"");
    return false;
  }
  // A negative loop_start means no matching start has been appended yet. The end's operand is the
  // byte offset just past its start command. For "[3" at offset 0 (opcode plus two bytes), "]"
  // stores 3. A later end with no new start reuses that same offset.
  if (loop_end) {
    const int k = text[0] == ']' ? 0 : 1;
    if (text.size() > 1) {
      add_message(out, true, "\"" + text + "\": a loop end takes no operand");
      return false;
    }
    if (out.loop_start[k] < 0) {
      add_message(out, true, std::string("\"") + text[0] + "\" without \"" + (k == 0 ? "[" : "{") + "\" before it");
      return false;
    }
    std::vector<uint8_t> bytes = {static_cast<uint8_t>(k == 0 ? MANPU_LOOP1_END : MANPU_LOOP2_END)};
    put_value(bytes, out.loop_start[k], 2);
    append(bytes, out);
    return true;
  }

  const std::string rest = text.substr(std::char_traits<char>::length(info->letters));
  if (info->width == 0) {
    if (!rest.empty()) {
      add_message(out, true, "\"" + text + "\": this command takes no operand");
      return false;
    }
    append({info->opcode}, out);
    return true;
  }
  Operand op;
  if (!parse_operand(rest, info->default_value, op, out, text)) return false;
  std::vector<uint8_t> bytes = {static_cast<uint8_t>(info->opcode + (info->modes ? op.mode : 0))};
  if (info->modes)
    encode_operand(op, info->width, bytes, out, text);
  else
    encode_absolute(op, info->width, bytes, out, text);
  // The loop start is only recorded when its command fit, so a dropped start leaves any earlier
  // one in place.
  if (append(bytes, out)) {
    if (info->opcode == MANPU_LOOP1) out.loop_start[0] = out.length;
    if (info->opcode == MANPU_LOOP2) out.loop_start[1] = out.length;
  }
  return true;
}

}  // namespace

// Returns true even when the command was dropped for length. On failure, the error messages this
// command added become stop messages, so they no longer count as errors, and an end opcode is
// appended in the command's place.
bool CompileManpuCommand(const std::string& command_text, ManpuProgramBuffer& out) {
  const size_t before = out.messages ? out.messages->size() : 0;
  if (compile_command(command_text, out)) return true;
  // A command that does not compile is stored as the end opcode: the object runs up to it.
  if (out.messages)
    for (size_t i = before; i < out.messages->size(); ++i) {
      ManpuMessage& m = (*out.messages)[i];
      if (m.error) m.error = false, m.stop = true;
    }
  append({MANPU_END}, out);
  return false;
}

namespace {

std::string field(const std::string& line, int n) { return trim_blanks(GetParam(line, n)); }

// "%s%d" up to 9 frames, "%s%02d" up to 99, else "%s%03d".
std::string numbered_name(const std::string& base, int i, int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, n <= 9 ? "%d" : n <= 99 ? "%02d" : "%03d", i);
  return base + buf;
}

// A count on a definition line, read as an argument field.
bool positive_count(const std::string& text, int64_t& v) {
  v = ParseInt(text);
  return v > 0;
}

// On a bad line the earlier frame spec is left as it was, and only the error is added.
void read_frames_c(const std::string& line, ManpuDefinition& d) {
  const std::string base = field(line, 1);
  int64_t n = 0;
  if (base.empty() || !positive_count(field(line, 2), n)) {
    add_message(d.program, true, "GRA_C needs a picture name and a frame count above 0");
    return;
  }
  if (n > kManpuMaxFrames) {
    add_message(d.program, false, "GRA_C: at most 255 frames are taken");
    n = kManpuMaxFrames;
  }
  d.frames = ManpuFrameSpec();
  d.frames.kind = 1;
  for (int i = 1; i <= n; ++i) d.frames.names.push_back(numbered_name(base, i, static_cast<int>(n)));
  d.frames.count = static_cast<int32_t>(n);
}

// Columns and rows are capped before they are multiplied. A 20x20 sheet gives 400 cells, of which
// only the first 255 become frames.
void read_frames_s(const std::string& line, ManpuDefinition& d) {
  const std::string sheet = field(line, 1);
  int64_t cols = 0, rows = 0;
  if (sheet.empty() || !positive_count(field(line, 2), cols) || !positive_count(field(line, 3), rows)) {
    add_message(d.program, true, "GRA_S needs a picture name and column and row counts above 0");
    return;
  }
  cols = std::min<int64_t>(cols, kMaxImageSide);
  rows = std::min<int64_t>(rows, kMaxImageSide);
  int64_t count = cols * rows;
  if (count > kManpuMaxFrames) {
    add_message(d.program, false, "GRA_S: at most 255 frames are taken");
    count = kManpuMaxFrames;
  }
  d.frames = ManpuFrameSpec();
  d.frames.kind = 2;
  d.frames.sheet = sheet;
  d.frames.columns = static_cast<int32_t>(cols);
  d.frames.rows = static_cast<int32_t>(rows);
  d.frames.count = static_cast<int32_t>(count);
}

void read_frames_list(const std::string& line, ManpuDefinition& d) {
  ManpuFrameSpec spec;
  spec.kind = 1;
  for (int i = 1;; ++i) {
    const std::string name = field(line, i);
    if (name.empty()) break;
    if (static_cast<int>(spec.names.size()) >= kManpuMaxFrames) {
      add_message(d.program, false, "GRA: at most 255 frames are taken");
      break;
    }
    spec.names.push_back(name);
  }
  if (spec.names.empty()) {
    add_message(d.program, true, "GRA needs at least one picture name");
    return;
  }
  spec.count = static_cast<int32_t>(spec.names.size());
  d.frames = spec;
}

// The same anchor word can be given twice and is then applied twice in order, so the last anchor
// wins. A word after the third is not read.
void read_type(const std::string& line, ManpuDefinition& d) {
  for (int i = 1;; ++i) {
    const std::string w = field(line, i);
    if (w.empty()) break;
    if (i > 3) {
      add_message(d.program, false, "TYPE: only the first three words are read");
      break;
    }
    if (w == "ABS") d.anchors.push_back(0);
    else if (w == "ABS2") d.abs2 = true;
    else if (w == "FACE") d.anchors.push_back(1);
    else if (w == "TOP") d.anchors.push_back(2);
    else if (w == "BACK") d.back = true;
    else if (w == "DEVOTE") d.wait_kind = 1;
    else if (w == "CLICK") d.wait_kind = 2;
    else if (w == "CONT") d.cont = true;
    else if (w == "OFF_MEM") d.off_mem = true;
    // Other words are ignored.
  }
}

// sounds_set is set even by an empty "SE:" line, so a continuation with one clears the slot's
// sounds.
void read_sounds(const std::string& line, ManpuDefinition& d) {
  for (int i = 1;; ++i) {
    const std::string name = field(line, i);
    if (name.empty()) break;
    if (static_cast<int>(d.sounds.size()) >= kManpuSounds) {
      add_message(d.program, false, "SE: at most 10 sounds are taken");
      break;
    }
    d.sounds.push_back(name);
  }
  d.sounds_set = true;
}

// The head is "TABLE" followed by optional letters, so "TABLE3RS" is table 3, mirrored and
// stopping; with no digit the table is 0. S puts the loop point on the last value, and without it
// the loop point is 0. Mirroring only adds values when there are at least three.
void read_table(const std::string& line, ManpuDefinition& d) {
  const std::string head = field(line, 0);  // "TABLE" [digit] [R] [S]
  size_t at = 5;
  int n = 0;
  if (at < head.size() && is_digit(head[at])) n = head[at++] - '0';
  bool mirror = false, stop = false;
  for (; at < head.size(); ++at) {
    if (head[at] == 'R') mirror = true;
    else if (head[at] == 'S') stop = true;
    else {
      add_message(d.program, true, "\"" + head + "\": a table is TABLE, one digit 0..9, then R or S");
      return;
    }
  }
  ManpuTable t;
  for (int i = 1;; ++i) {
    const std::string f = field(line, i);
    if (f.empty()) break;
    if (t.length >= kManpuTableSize) {
      add_message(d.program, false, "\"" + head + "\": at most 200 values are taken");
      break;
    }
    t.values[t.length++] = ParseInt(f);
  }
  if (mirror) {
    // Backwards without the last and the first value: 1,2,3 -> 1,2,3,2.
    for (int i = t.length - 2; i >= 1 && t.length < kManpuTableSize; --i) t.values[t.length++] = t.values[i];
  }
  t.loop_point = stop && t.length > 0 ? t.length - 1 : 0;
  d.tables[n] = t;
  d.table_set[n] = true;
}

// Each comma-separated command compiles on its own. A failing one becomes an end opcode, and the
// commands after it are still compiled.
void compile_command_line(const std::string& line, ManpuDefinition& d) {
  size_t at = 0;
  while (true) {
    const size_t comma = line.find(',', at);
    CompileManpuCommand(line.substr(at, comma == std::string::npos ? std::string::npos : comma - at), d.program);
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
}

}  // namespace

// Finds the first ":NAME" label, upper-cased like the name. When skip_variant is set, a ":$NAME"
// label takes its place. The body runs until the next line that starts with ":". A name with no
// label returns a definition with found false and no messages. Track lines starting with "#" are
// compiled whole, because their values are separated by commas.
ManpuDefinition CompileManpuDefinition(const std::vector<std::string>& lines, const std::string& name,
                                       bool skip_variant) {
  ManpuDefinition d;
  d.name = sjis_upper(name);
  d.program.messages = &d.messages;
  const std::string label = ":" + d.name, variant = ":$" + d.name;
  int normal = -1, skip = -1;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string l = sjis_upper(trim_blanks(lines[i]));
    if (normal < 0 && l == label) normal = static_cast<int>(i);
    if (skip_variant && skip < 0 && l == variant) skip = static_cast<int>(i);
  }
  const int start = skip >= 0 ? skip : normal;
  if (start < 0) return d;
  d.found = true;
  d.first_line = start;

  bool type_seen = false;
  for (size_t i = static_cast<size_t>(start) + 1; i < lines.size(); ++i) {
    const std::string line = sjis_upper(trim_blanks(lines[i]));
    if (!line.empty() && line[0] == ':') break;
    // Messages carry the index into lines, which place() maps to a source line number.
    d.program.line = static_cast<int>(i);
    if (line.empty() || line == "@END") continue;
    const bool frame_line = starts_with(line, "GRA_C:") || starts_with(line, "GRA_S:") || starts_with(line, "GRA:");
    // A frame line resets the slot only after a TYPE line, and not once CONT was given.
    if (frame_line && type_seen && !d.cont) d.reset_slot = true;
    if (starts_with(line, "GRA_C:")) read_frames_c(line, d);
    else if (starts_with(line, "GRA_S:")) read_frames_s(line, d);
    else if (starts_with(line, "GRA:")) read_frames_list(line, d);
    else if (starts_with(line, "TYPE:")) {
      read_type(line, d);
      type_seen = true;
    }
    else if (starts_with(line, "SE:")) read_sounds(line, d);
    else if (starts_with(line, "TABLE")) read_table(line, d);
    else if (starts_with(line, "CHAIN:")) d.chain = field(line, 1);
    else if (line[0] == '#') CompileManpuCommand(line, d.program);
    else compile_command_line(line, d);
  }
  // The end byte always has its place: append() keeps the last byte free.
  d.program.bytes[d.program.length++] = MANPU_END;
  d.program.messages = nullptr;  // the definition may be moved: it points into itself no longer
  return d;
}

namespace {

void release_frames(ManpuState& s) {
  for (auto& f : s.frames) {
    delete_graph(f.graph);
    delete_soft_image(f.image);
  }
  s.frames.clear();
  s.on_demand_frame = 0;
}

// A frame without a soft image gets no graph and no size.
void make_frame_graph(ManpuFrame& f) {
  if (f.image < 0) return;
  get_soft_image_size(f.image, &f.width, &f.height);
  f.graph = make_graph_from_soft_image(f.image);
}

// A named frame list loads each picture, or only records its name when the frames are on demand. A
// sheet is cut into equal cells: a 640x480 sheet of 4 columns and 3 rows gives 160x160 cells, and
// frame 5 is read from (160, 160). When the sheet fails to load or a cell would be empty, the
// frames stay as empty entries. Each cell is copied into its own image, so the sheet can be
// deleted afterwards.
void load_frames(ManpuState& s, const ManpuFrameSpec& spec, bool on_demand) {
  release_frames(s);
  s.frames.resize(static_cast<size_t>(spec.count));
  if (spec.kind == 1) {
    for (int i = 0; i < spec.count; ++i) {
      ManpuFrame& f = s.frames[static_cast<size_t>(i)];
      f.name = spec.names[static_cast<size_t>(i)];
      if (on_demand) continue;
      f.image = LoadImageByName(f.name);
      make_frame_graph(f);
    }
    return;
  }
  // A sheet: frame k is the cell at column k mod columns, row k / columns.
  const int sheet = LoadImageByName(spec.sheet);
  int w = 0, h = 0;
  get_soft_image_size(sheet, &w, &h);
  const int cw = w / spec.columns, ch = h / spec.rows;
  if (sheet >= 0 && cw > 0 && ch > 0) {
    for (int k = 0; k < spec.count; ++k) {
      ManpuFrame& f = s.frames[static_cast<size_t>(k)];
      const int cx = (k % spec.columns) * cw, cy = (k / spec.columns) * ch;
      f.image = make_soft_image_argb(cw, ch);
      if (f.image >= 0) blit_soft_image(sheet, cx, cy, cx + cw, cy + ch, f.image, 0, 0);
      make_frame_graph(f);
    }
  }
  delete_soft_image(sheet);
}

// "FILE(LINE)" with the entry's source line (1-based), or "FILE" where it is not known.
std::string place(const std::string& file, const std::vector<int>& line_numbers, int index) {
  if (index < 0 || static_cast<size_t>(index) >= line_numbers.size() || line_numbers[static_cast<size_t>(index)] < 0)
    return file;
  return file + "(" + std::to_string(line_numbers[static_cast<size_t>(index)] + 1) + ")";
}

// Each message goes once to the script error report and once to the log. Non-error messages are
// marked "(cut)", and stop messages name the command where the object ends. A failed definition
// adds a final line at its label.
void report(const std::string& file, const std::vector<int>& line_numbers, const ManpuDefinition& d) {
  static const std::string prefix = utf8_to_sjis("漫符エラー:");
  for (const auto& m : d.messages) {
    const std::string text = place(file, line_numbers, m.line) + ": " + prefix + " :" + d.name + ": " +
                             (m.error || m.stop ? "" : "(cut) ") + m.text +
                             (m.stop ? ": the object ends at this command" : "");
    ReportScriptError(1, text);
    AddErrorLogLineOnce(SourcePlace(RunningScriptName, RunningScriptLine) + text, text);
  }
  if (d.failed()) {
    const std::string text = place(file, line_numbers, d.first_line) + ": " + prefix + " :" + d.name +
                             ": the definition has errors and is not started";
    ReportScriptError(1, text);
    AddErrorLogLineOnce(SourcePlace(RunningScriptName, RunningScriptLine) + text, text);
  }
}

// ABS (kind 0) always anchors at (0, 0). FACE and TOP both ask the sprite unit, which is told
// whether the kind is FACE.
void apply_anchor(ManpuState& s, int slot, int kind) {
  int32_t x = 0, y = 0;
  // The sprite unit owns where a sprite stands; no sprite in the slot anchors at (0, 0).
  if (kind != 0 && !StandingSpriteAnchor(slot, kind == 1, &x, &y)) x = y = 0;
  s.anchor_x = x;
  s.anchor_y = y;
}

}  // namespace

// Clears frames, position, look and variables, but leaves the name, state, program, tables and
// sounds as they were.
void ResetManpuSlot(int slot) {
  if (!valid_slot(slot)) return;
  ManpuState& s = ManpuSlot[slot];
  release_frames(s);
  s.frame = 0;
  s.layer = 1;
  s.x = s.y = 0;
  s.tilt_x = s.tilt_y = 0;
  s.rotation = 0;
  s.wait = 0;
  s.alpha = 255;
  s.default_wait = 2;
  s.zoom = 1000;
  s.depth = 1000;
  s.abs2 = 0;
  for (auto& t : s.tracks) t = ManpuTrack();
  for (auto& v : s.variables) v = 0;
}

void ResetAllManpuSlots() {
  for (int i = 0; i < kManpuSlots; ++i) ResetManpuSlot(i);
}

// Passing -1 rebuilds every slot. Each graph is remade from the soft image the frame keeps; a
// frame without one gets -1.
void RebuildManpuGraphs(int slot) {
  for (int i = 0; i < kManpuSlots; ++i) {
    if (slot != -1 && slot != i) continue;
    for (auto& f : ManpuSlot[i].frames) {
      delete_graph(f.graph);
      f.graph = f.image >= 0 ? make_graph_from_soft_image(f.image) : -1;
    }
  }
}

// An empty name stops a running object. Asking for the name already running does nothing, so it
// does not restart. "_MANPU" is only read when "_OBJECT" returned 1. While skipping, a ":$NAME"
// variant is used if there is one. A name that is not defined is silently ignored.
void StartManpu(const std::string& requested, int slot, int run_to_end) {
  if (!valid_slot(slot)) return;
  ManpuState& s = ManpuSlot[slot];
  const std::string name = sjis_upper(requested);
  if (name.empty()) {
    if (!s.name.empty()) StopManpu(slot);
    return;
  }
  if (name == s.name) return;

  // Definitions are read from the archive each time, never through context 1, so that a CALL2
  // sub-script running there is left alone.
  std::vector<std::string> lines;
  std::vector<int> line_numbers;
  std::string file = "_OBJECT";
  if (const int rc = ReadDefinitionFile(file, lines, &line_numbers); rc != 0) {
    // Only a missing "_OBJECT" gives way to "_MANPU"; one cut off its archive or damaged was said.
    if (rc != 1) return;
    file = "_MANPU";
    if (ReadDefinitionFile(file, lines, &line_numbers) != 0) return;
  }
  const bool skipping = SkipActive != 0 || ForcedSkip != 0 || VarG[G_FastEffects] != 0;
  const ManpuDefinition d = CompileManpuDefinition(lines, name, skipping);
  if (!d.found) return;
  report(file, line_numbers, d);
  if (d.failed()) return;
  ApplyManpuDefinition(d, slot);

  // Runs the object quickly through its waits. It stops after at most 1000 instructions, or when
  // the wait is cleared or the slot leaves state 1.
  if (run_to_end) {
    for (int pass = 0; pass < 1000 && EffectObjectWait != 0 && s.state == 1; ++pass) {
      s.wait = 0;
      RunManpuInstruction(slot);
    }
  }
}

// Frames are only reloaded by a definition that has a frame line, and on-demand loading applies to
// named lists only. A continuation keeps the tables it does not set. Every definition restarts the
// program at byte 0. DEVOTE or CLICK sets the global EffectObjectWait and asks for a yield.
void ApplyManpuDefinition(const ManpuDefinition& d, int slot) {
  if (!valid_slot(slot) || !d.found || d.failed()) return;
  ManpuState& s = ManpuSlot[slot];
  const std::string& name = d.name;
  s.name = name;
  ManpuNames[slot] = name;
  for (int k : d.anchors) apply_anchor(s, slot, k);
  if (d.frames.kind != 0) {
    if (d.reset_slot) ResetManpuSlot(slot);
    s.on_demand = d.off_mem && d.frames.kind == 1 ? 1 : 0;
    load_frames(s, d.frames, s.on_demand != 0);
    s.state = 1;
  }
  if (d.cont) s.state = 1;
  for (int t = 0; t < kManpuTables; ++t) {
    if (d.table_set[t]) s.tables[t] = d.tables[t];
    else if (!d.cont) s.tables[t] = ManpuTable();
  }
  // A continuation keeps the running slot's sounds unless it names its own.
  if (!d.cont || d.sounds_set)
    for (int i = 0; i < kManpuSounds; ++i)
      s.sound_names[i] = i < static_cast<int>(d.sounds.size()) ? d.sounds[static_cast<size_t>(i)] : std::string();
  s.chain = d.chain;
  std::copy(d.program.bytes, d.program.bytes + d.program.length, s.program);
  s.program_length = d.program.length;
  s.pc = 0;
  s.wait = 0;
  if (d.back) s.layer = 0;
  s.abs2 = d.abs2 ? 1 : 0;
  if (d.wait_kind != 0) {
    EffectObjectWait = d.wait_kind;
    YieldRequest = 1;
  }
  if (!d.cont) ManpuPrevNames[slot] = name;
}

// Frames are released before the state is replaced, because the default state alone would not
// delete their handles.
void ResetManpu() {
  for (int i = 0; i < kManpuSlots; ++i) {
    release_frames(ManpuSlot[i]);
    ManpuSlot[i] = ManpuState();
    ManpuNames[i].clear();
    ManpuPrevNames[i].clear();
  }
}
