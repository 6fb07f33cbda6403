#include "script_tool.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "config_writer.h"
#include "core/engine_config.h"
#include "engine_archive_writer.h"
#include "script_targets.h"
#include "platform/files.h"
#include "platform/sjis.h"
#include "script/script_context.h"
#include "tool_common.h"
#include "tool_text.h"

namespace vtool {

namespace {

std::string base_name(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// 64-bit FNV-1a of a text, as 16 hexadecimal digits.
std::string hash_text(const std::string& text) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : text) h = (h ^ c) * 0x100000001b3ull;
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

bool mtime_of(const std::string& path, struct timespec& out) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  out = st.st_mtim;
  return true;
}

// The compiler's warnings as notes of the file.
void add_warnings(const std::vector<CompileError>& warnings, std::vector<FileNote>* notes) {
  if (notes)
    for (const auto& w : warnings) notes->push_back({w.line, sjis_to_utf8(w.message), true});
}

// Prints the compiler's errors and the notes of a file in line order, what concerns the whole
// file first; true when one of the notes is not a warning.
bool print_notes(const std::string& file, const std::vector<FileNote>& notes,
                 const std::vector<CompileError>& errors = {}) {
  std::vector<FileNote> all;
  for (const auto& e : errors) all.push_back({e.line, sjis_to_utf8(e.message), false});
  all.insert(all.end(), notes.begin(), notes.end());
  std::stable_sort(all.begin(), all.end(), [](const FileNote& a, const FileNote& b) { return a.line < b.line; });
  for (const auto& n : all) {
    const std::string where = n.line >= 0 ? file + ":" + std::to_string(n.line + 1) : file;
    std::fprintf(stderr, "%s: %s%s\n", where.c_str(), n.warning ? "warning: " : "", n.text.c_str());
  }
  bool failed = false;
  for (const auto& n : notes) failed = failed || !n.warning;
  return failed;
}

// The definition files the engine reads by name work only as data: without a marker as its first
// line the compiler reads such a source as a script (a ":NAME" line becomes a label, a "{" line a
// block) and the engine finds nothing in it. Each with the marker the message names (any marker
// line is accepted) and what is lost. Names are matched as the engine matches them, without
// regard to letter case ("_view" and "_VIEW" are one file).
struct DataOnlyFile {
  const char* name;
  const char* marker;
  const char* lost;
};
const DataOnlyFile kDataOnlyFiles[] = {
    {"_sprset", "#RULE_SPR", "no { } block in it makes a composite"},
    {"_bgset", "#RULE_BG", "no { } block in it makes a composite"},
    {"_view", "#RULE_VIEWER", "no page in it is found"},
    {"_object", "#RULE_ETC", "no effect object in it is found"},
    {"_manpu", "#RULE_ETC", "no effect object in it is found"},
    {"seltree", "#RULE_ETC", "no chapter in it is found"},
    {"_MAP", "#RULE_MAP_OLD", "no map in it is found"},
    {"mapctrl", "#RULE_ETC", "no section in it is found"},
    {"_sys_mes", "#RULE_ETC2", "its lines are read as script lines, not as data"},
    {"_system", "#RULE_ETC", "its lines are read as script lines, not as data"},
};

// False, with a note on line 1 saying what the first line must be, for a source of such a file
// whose first line is no marker line.
bool check_first_line(const std::string& path, const std::string& source, std::vector<FileNote>* notes) {
  const std::string member = MemberNameFromPath(path);
  for (const auto& d : kDataOnlyFiles) {
    if (!sjis_equal_nocase(member, d.name)) continue;
    const std::vector<std::string> lines = SplitSourceLines(source);
    if (!lines.empty() && IsDataMarkerLine(lines[0])) return true;
    if (notes)
      notes->push_back({0,
                        std::string("the first line of ") + d.name + " must be " + d.marker +
                            ": without it the file compiles as a script and " + d.lost,
                        false});
    return false;
  }
  return true;
}

// Whether the byte at pos ends a line: LF, or CR alone (old line ends); of CR LF the LF.
bool ends_line(const std::string& text, size_t pos) {
  return text[pos] == '\n' || (text[pos] == '\r' && (pos + 1 == text.size() || text[pos + 1] != '\n'));
}

// The line (from 0) of the byte at pos, and the offset of that line's first byte.
struct TextPlace {
  int line = 0;
  size_t line_start = 0;
};
TextPlace place_of(const std::string& text, size_t pos) {
  TextPlace at;
  for (size_t i = 0; i < pos; ++i)
    if (ends_line(text, i)) {
      ++at.line;
      at.line_start = i + 1;
    }
  return at;
}

unsigned code_point(const std::string& s, size_t pos, size_t n) {
  static const unsigned kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  unsigned cp = static_cast<unsigned char>(s[pos]) & kLeadMask[n];
  for (size_t k = 1; k < n; ++k) cp = cp << 6 | (static_cast<unsigned char>(s[pos + k]) & 0x3F);
  return cp;
}

}  // namespace

bool FindUtf8Problem(const std::string& text, const std::string& not_utf8, FileNote& note) {
  int line = 0;
  size_t line_start = 0;
  for (size_t pos = 0; pos < text.size();) {
    if (ends_line(text, pos)) {
      ++line;
      line_start = pos + 1;
    }
    const size_t n = utf8_char_len(text, pos);
    char code[16];
    if (n == 0) {
      std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned char>(text[pos]));
      note = {line,
              "byte " + std::to_string(pos - line_start + 1) + " of the line (" + code +
                  ") is not UTF-8: " + not_utf8,
              false};
      return true;
    }
    std::string sjis;
    if (n > 1 && !utf8_to_sjis_strict(text.substr(pos, n), sjis)) {
      std::snprintf(code, sizeof code, "U+%04X", code_point(text, pos, n));
      note = {line, "the character " + text.substr(pos, n) + " (" + code + ") has no Shift-JIS form", false};
      return true;
    }
    if (n > 1 && undrawable_cp932(sjis) != std::string::npos) {
      std::snprintf(code, sizeof code, "U+%04X", code_point(text, pos, n));
      note = {line,
              "the character " + text.substr(pos, n) + " (" + code +
                  ") has no Shift-JIS code the engine draws (its code is in the user-defined rows)",
              false};
      return true;
    }
    pos += n;
  }
  return false;
}

// A source saved as UTF-16: read as Shift-JIS or UTF-8 its NULs and character halves would
// compile into text the engine cannot show.
bool FindUtf16Text(const std::string& text, const std::string& readable, FileNote& note) {
  if (text.size() >= 2 && (text.compare(0, 2, "\xFF\xFE") == 0 || text.compare(0, 2, "\xFE\xFF") == 0)) {
    const bool little = text[0] == '\xFF';
    note = {-1,
            std::string("the file is UTF-16 text (") + (little ? "little" : "big") + "-endian, byte-order mark " +
                (little ? "FF FE" : "FE FF") + "); " + readable,
            false};
    return true;
  }
  const size_t nul = text.find('\0');
  if (nul == std::string::npos) return false;
  const TextPlace at = place_of(text, nul);
  note = {at.line,
          "byte " + std::to_string(nul - at.line_start + 1) +
              " of the line is a NUL byte (0x00): is the file UTF-16 text? " + readable,
          false};
  return true;
}

void DropUtf8ByteOrderMark(std::string& text) {
  if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
}

namespace {

// The first line of a text that is all UTF-8 and holds a multi-byte character, or -1.
int utf8_multibyte_line(const std::string& text) {
  int line = 0, first = -1;
  for (size_t pos = 0; pos < text.size();) {
    const size_t n = utf8_char_len(text, pos);
    if (n == 0) return -1;
    if (n > 1 && first < 0) first = line;
    if (ends_line(text, pos)) ++line;
    pos += n;
  }
  return first;
}

struct CommonOptions {
  bool utf8 = false;
  bool changed = false;  // build: compile to SOURCE.CMP only where it is missing or older
  std::string defs;
  std::string config;
  std::string out;
  long tag_base = 0;
  std::vector<std::string> sources;
};

bool parse_common(const std::vector<std::string>& args, bool allow_tag_base, CommonOptions& o, const char* tool) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--utf8") {
      o.utf8 = true;
    } else if (allow_tag_base && a == "--changed") {
      o.changed = true;
    } else if ((a == "--defs" || a == "--config" || a == "-o" || (allow_tag_base && a == "--tag-base")) &&
               i + 1 < args.size()) {
      const std::string& v = args[++i];
      if (a == "--defs") o.defs = v;
      else if (a == "--config") o.config = v;
      else if (a == "-o") o.out = v;
      else {
        char* end = nullptr;
        o.tag_base = std::strtol(v.c_str(), &end, 10);
        if (v.empty() || *end != '\0' || o.tag_base < 0 || o.tag_base > 0x7FFFFFFF) {
          std::fprintf(stderr, "varo-tool %s: bad --tag-base '%s'\n", tool, v.c_str());
          return false;
        }
      }
    } else if (!a.empty() && a[0] == '-') {
      std::fprintf(stderr, "varo-tool %s: unknown or incomplete option '%s'\n", tool, a.c_str());
      return false;
    } else {
      o.sources.push_back(a);
    }
  }
  if (o.sources.empty()) {
    std::fprintf(stderr, "varo-tool %s: no source files\n", tool);
    return false;
  }
  return true;
}

// What compile and build read: the sources, the definitions and the settings file.
std::vector<ToolInput> read_files(const CommonOptions& o) {
  std::vector<ToolInput> inputs;
  for (const auto& src : o.sources) inputs.push_back({src, "a source"});
  if (!o.defs.empty()) inputs.push_back({o.defs, "the definitions"});
  if (!o.config.empty()) inputs.push_back({o.config, "the settings file"});
  return inputs;
}

// Reads the settings file's compiler options and the global definitions into the compiler.
// inputs gets a text that names everything besides a source that its compiled file depends on.
bool load_defs(ScriptCompiler& compiler, const CommonOptions& o, const char* tool, std::string* inputs = nullptr) {
  if (!o.config.empty()) {
    // The game's settings file gives the page-length auto wait (byte 524) and the speaker
    // bracket mode (byte 526).
    std::string bytes, reason;
    if (!read_input_file(o.config, bytes, reason)) {
      std::fprintf(stderr, "%s: cannot read the settings file: %s\n", o.config.c_str(), reason.c_str());
      return false;
    }
    // Read from a description or any other file, the options would quietly stay off.
    if (const std::string wrong = SettingsFileProblem(o.config, bytes); !wrong.empty()) {
      std::fprintf(stderr, "varo-tool %s: --config %s\n", tool, wrong.c_str());
      return false;
    }
    DecodeConfigFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    compiler.options.auto_wait_from_page_length = EngineConfig.AutoWaitFromPageLength;
    compiler.options.speaker_bracket_mode = EngineConfig.CompilerOption;
  }
  std::string text;
  if (!o.defs.empty()) {
    std::vector<FileNote> notes;
    const bool read = ReadScriptSourceFile(o.defs, o.utf8, text, &notes);
    print_notes(o.defs, notes);
    if (!read) return false;
    compiler.SetGlobalDefinitions(text);
  }
  if (inputs) {
    *inputs = "utf8 " + std::to_string(o.utf8 ? 1 : 0) + "\nauto wait " +
              std::to_string(compiler.options.auto_wait_from_page_length) + "\nspeaker brackets " +
              std::to_string(compiler.options.speaker_bracket_mode) + "\ndefinitions " + hash_text(text) + "\n";
  }
  return true;
}

// The stamp beside a compiled file of build --changed: the inputs it was made from and the
// compiled file itself.
std::string stamp_path(const std::string& compiled) { return compiled + ".stamp"; }
std::string stamp_text(const std::string& inputs, const std::string& compiled_file) {
  return "varo-tool build --changed\n" + inputs + "compiled " + hash_text(compiled_file) + "\n";
}

// build --changed: the compiled file beside the source is brought up to date and read back
// whole. It is compiled again when it is missing or older than the source, or when its stamp
// does not name the inputs of this build and its own bytes (other definitions or compiler
// options, or a file another command wrote). A source with errors keeps no compiled file that
// looks up to date: the stamp goes first, and a compiled file written despite errors is
// removed, so that the next run reports them again. False when there is no sound compiled file
// to pack.
bool build_changed(ScriptCompiler& compiler, const std::string& src, bool utf8, const std::string& inputs,
                   std::string& image, int& status) {
  const std::string out = CompiledPathFor(src);
  const std::string stamp = stamp_path(out);
  std::string file, recorded;
  const bool same_inputs = read_os_file(stamp, recorded) == 0 && read_os_file(out, file) == 0 &&
                           recorded == stamp_text(inputs, file);
  if (!same_inputs) std::remove(stamp.c_str());
  std::vector<CompileError> errors;
  std::vector<FileNote> notes;
  const int written = CompileScriptFile(compiler, src, out, same_inputs ? 1 : 2, utf8, &errors, &notes);
  const bool failed = print_notes(src, notes, errors) || !errors.empty();
  if (written == 0 && !errors.empty()) std::remove(out.c_str());
  if (failed) {
    std::remove(stamp.c_str());
    status = 1;
    return false;  // an older compiled file would pack stale code
  }
  // A compiled file that was up to date (its stamp matched, nothing compiled) is in file already.
  ParsedCompiledImage parsed;
  std::string why;
  if (written == 0 && read_os_file(out, file) != 0) {
    std::fprintf(stderr, "%s: not a compiled script\n", out.c_str());
    status = 1;
    return false;
  }
  if (!ParseCompiledImage(reinterpret_cast<const uint8_t*>(file.data()), file.size(), parsed, &why)) {
    std::fprintf(stderr, "%s: not a compiled script, or damaged: %s\n", out.c_str(), why.c_str());
    status = 1;
    return false;
  }
  // A stamp that cannot be written only means that the next build compiles the file again.
  if (written == 0) {
    const std::string text = stamp_text(inputs, file);
    write_os_file_atomic(stamp, text.data(), text.size());
  }
  image = CompiledScriptBytes(file);
  return true;
}

}  // namespace

bool ReadScriptSourceFile(const std::string& path, bool utf8, std::string& out, std::vector<FileNote>* notes) {
  std::string raw, reason;
  if (!read_input_file(path, raw, reason)) {
    if (notes) notes->push_back({-1, "cannot read the file: " + reason, false});
    return false;
  }
  FileNote utf16;
  if (FindUtf16Text(raw, "the compiler reads Shift-JIS, or UTF-8 with --utf8: save it as one of them", utf16)) {
    if (notes) notes->push_back(utf16);
    return false;
  }
  if (!utf8) {
    // The IBM-extension codes (0xFA40..0xFC4B) have no glyph cell: their equals in the
    // NEC-selected rows do.
    out = sjis_nec_forms(raw);
    const int line = utf8_multibyte_line(raw);
    if (line >= 0) {
      if (notes) notes->push_back({line, "the file is UTF-8 text but is read as Shift-JIS: build it with --utf8", true});
      return true;
    }
    // Every character must be one of Shift-JIS (CP932) that the engine draws: other bytes would
    // be built into texts that show blanks.
    size_t at = 0, n = 0;
    while (at < out.size() && (n = cp932_char_length(out, at)) != 0 && undrawable_cp932(out.substr(at, n)) == std::string::npos)
      at += n;
    if (at == out.size()) return true;
    const TextPlace where = place_of(out, at);
    const std::string byte = "byte " + std::to_string(at - where.line_start + 1) + " of the line ";
    auto hex = [&](size_t i) {
      char code[8];
      std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned char>(out[i]));
      return std::string(code);
    };
    std::string text;
    if (n == 2) {
      text = byte + "is the character " + hex(at) + hex(at + 1).substr(2) +
             ", which the engine cannot draw (a code of the user-defined rows 0xF040..0xF9FC, which hold no glyph)";
    } else {
      // A lead byte names its second byte, unless the line or the file ends there.
      std::string bytes = hex(at);
      if (sjis_is_lead(static_cast<unsigned char>(out[at])))
        bytes += at + 1 >= out.size() || out[at + 1] == '\n' || out[at + 1] == '\r' ? " at the end of the line"
                                                                                     : " " + hex(at + 1);
      text = byte + "(" + bytes + ") is no character of Shift-JIS, and the engine would show a blank for it (is the "
                                  "file saved in another encoding?)";
    }
    if (notes) notes->push_back({where.line, text, false});
    return false;
  }
  DropUtf8ByteOrderMark(raw);
  if (utf8_to_cp932(raw, out)) return true;
  FileNote note{-1, "cannot read the file as UTF-8", false};
  FindUtf8Problem(raw, "is the source Shift-JIS? (then build without --utf8)", note);
  if (notes) notes->push_back(note);
  return false;
}

int CompileScriptFile(ScriptCompiler& compiler, const std::string& source_path, const std::string& out_path,
                      int mode, bool utf8, std::vector<CompileError>* errors, std::vector<FileNote>* notes) {
  struct timespec src_time, out_time;
  if (!mtime_of(source_path, src_time)) {
    if (notes) notes->push_back({-1, std::string("cannot read the file: ") + std::strerror(errno), false});
    return 1;
  }
  if (mode == 1 && mtime_of(out_path, out_time)) {
    if (src_time.tv_sec < out_time.tv_sec || (src_time.tv_sec == out_time.tv_sec && src_time.tv_nsec <= out_time.tv_nsec))
      return 1;
  }
  std::string source;
  if (!ReadScriptSourceFile(source_path, utf8, source, notes)) return 1;
  if (!check_first_line(source_path, source, notes)) return 1;
  CompileOutput result = compiler.CompileScriptSource(source);
  if (errors) errors->insert(errors->end(), result.errors.begin(), result.errors.end());
  add_warnings(result.warnings, notes);
  if (result.failed()) return 1;
  std::string error;
  if (!write_output_file(out_path, result.image, error)) {
    if (notes) notes->push_back({-1, error, false});
    return 1;
  }
  return 0;
}

int RunCompileCommand(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  CommonOptions o;
  if (!parse_common(args, false, o, "compile")) return 2;
  // Into one folder, two sources of one file name would write one compiled file, the second
  // over the first.
  std::vector<std::string> outs;
  for (const auto& src : o.sources) {
    outs.push_back(o.out.empty() ? CompiledPathFor(src) : o.out + "/" + base_name(CompiledPathFor(src)));
    for (size_t i = 0; i + 1 < outs.size(); ++i)
      if (outs[i] == outs.back() && o.sources[i] != src) {
        std::fprintf(stderr, "varo-tool compile: %s and %s both make %s\n", o.sources[i].c_str(), src.c_str(),
                     outs.back().c_str());
        return 1;
      }
  }
  const std::vector<ToolInput> inputs = read_files(o);
  for (const auto& out : outs)
    if (RefuseOutputAmongInputs("varo-tool compile", out, inputs)) return 1;
  ScriptCompiler compiler;
  if (!load_defs(compiler, o, "compile")) return 1;
  int status = 0;
  for (size_t k = 0; k < o.sources.size(); ++k) {
    const std::string& src = o.sources[k];
    const std::string& out = outs[k];
    std::vector<CompileError> errors;
    std::vector<FileNote> notes;
    int r = CompileScriptFile(compiler, src, out, 2, o.utf8, &errors, &notes);
    const bool unread = print_notes(src, notes, errors);
    if (r != 0 || !errors.empty()) status = 1;
    if (r != 0 && !unread) std::fprintf(stderr, "%s: not written\n", src.c_str());
  }
  return status;
}

int RunBuildCommand(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  CommonOptions o;
  if (!parse_common(args, true, o, "build")) return 2;
  if (o.out.empty()) {
    std::fprintf(stderr, "varo-tool build: -o ARCHIVE is required\n");
    return 2;
  }
  for (const auto& src : o.sources)
    if (const std::string problem = MemberNameProblem(src); !problem.empty()) {
      std::fprintf(stderr, "varo-tool build: %s\n", problem.c_str());
      return 1;
    }
  std::vector<std::string> names;
  for (const auto& src : o.sources) names.push_back(sjis_to_utf8(MemberNameFromPath(src)));
  if (const std::string same = SameMemberProblem(o.sources, names); !same.empty()) {
    std::fprintf(stderr, "varo-tool build: %s\n", same.c_str());
    return 1;
  }
  // Nothing this build reads is written over: not by the archive, nor by a compiled file or a
  // stamp of --changed (which the archive must not be either).
  std::vector<ToolInput> read = read_files(o);
  if (o.changed) {
    for (const auto& src : o.sources) {
      const std::string compiled = CompiledPathFor(src);
      if (RefuseOutputAmongInputs("varo-tool build", compiled, read, "the compiled file of " + src) ||
          RefuseOutputAmongInputs("varo-tool build", stamp_path(compiled), read, "the stamp of " + src))
        return 1;
    }
    for (const auto& src : o.sources) {
      read.push_back({CompiledPathFor(src), "the compiled file of " + src});
      read.push_back({stamp_path(CompiledPathFor(src)), "the stamp of " + src});
    }
  }
  if (RefuseOutputAmongInputs("varo-tool build", o.out, read)) return 1;
  ScriptCompiler compiler;
  std::string inputs;
  if (!load_defs(compiler, o, "build", &inputs)) return 1;
  int status = 0;
  bool corrupt = false;
  std::vector<ArchiveMemberInput> members;
  std::vector<std::string> member_sources;  // the source of each member
  for (const auto& src : o.sources) {
    if (o.changed) {
      // The compiled file beside the source is brought up to date and packed as it is.
      std::string image;
      if (!build_changed(compiler, src, o.utf8, inputs, image, status)) {
        corrupt = true;
        continue;
      }
      members.push_back({MemberNameFromPath(src), image, 0});
      member_sources.push_back(src);
      continue;
    }
    std::string source;
    std::vector<FileNote> notes;
    const bool read = ReadScriptSourceFile(src, o.utf8, source, &notes) && check_first_line(src, source, &notes);
    if (!read) {
      print_notes(src, notes);
      status = 1;
      corrupt = true;
      continue;
    }
    CompileOutput result = compiler.CompileScriptSource(source);
    add_warnings(result.warnings, &notes);
    print_notes(src, notes, result.errors);
    if (!result.errors.empty()) {
      // No archive while any source has errors.
      status = 1;
      corrupt = true;
      continue;
    }
    members.push_back({MemberNameFromPath(src), result.image, 0});
    member_sources.push_back(src);
  }
  if (corrupt) {
    std::fprintf(stderr, "%s: not written\n", o.out.c_str());
    return 1;
  }
  // With every script compiled, what they name to start is known: a data file the engine would
  // be asked to run keeps the archive from being written.
  const std::vector<std::vector<FileNote>> targets = CheckScriptTargets(members);
  bool unrunnable = false;
  for (size_t i = 0; i < targets.size(); ++i) unrunnable = print_notes(member_sources[i], targets[i]) || unrunnable;
  if (unrunnable) {
    std::fprintf(stderr, "%s: not written\n", o.out.c_str());
    return 1;
  }
  AssignScriptTags(members, static_cast<int32_t>(o.tag_base));
  std::string bytes, message;
  if (!BuildEngineArchive(members, ArchiveLayout(), bytes, message)) {
    std::fprintf(stderr, "%s: %s\n", o.out.c_str(), message.c_str());
    return 1;
  }
  if (!write_output_file(o.out, bytes, message)) {
    std::fprintf(stderr, "varo-tool build: %s\n", message.c_str());
    return 1;
  }
  // Packed all the same: a definition file may name it.
  for (const auto& m : members)
    if (const std::string name = sjis_to_utf8(m.name), problem = ScriptNameProblem(name); !problem.empty())
      std::fprintf(stderr, "varo-tool build: warning: member %s: %s\n", name.c_str(), problem.c_str());
  return status;
}

}  // namespace vtool
