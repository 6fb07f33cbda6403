#include "script_tool.h"

#include <sys/stat.h>

#include <cstdio>

#include "core/engine_config.h"
#include "engine_archive_writer.h"
#include "platform/files.h"
#include "platform/sjis.h"
#include "script/script_context.h"

namespace vtool {

namespace {

std::string base_name(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool mtime_of(const std::string& path, struct timespec& out) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  out = st.st_mtim;
  return true;
}

void print_errors(const std::string& file, const std::vector<CompileError>& errors) {
  for (const auto& e : errors)
    std::fprintf(stderr, "%s:%d: %s\n", file.c_str(), e.line + 1, sjis_to_utf8(e.message).c_str());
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

bool load_defs(ScriptCompiler& compiler, const CommonOptions& o) {
  if (!o.config.empty()) {
    // The game's settings file gives the page-length auto wait (byte 524) and the speaker
    // bracket mode (byte 526).
    std::string bytes;
    if (read_os_file(o.config, bytes) != 0) {
      std::fprintf(stderr, "%s: cannot read the settings file\n", o.config.c_str());
      return false;
    }
    DecodeConfigFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    compiler.options.auto_wait_from_page_length = EngineConfig.AutoWaitFromPageLength;
    compiler.options.speaker_bracket_mode = EngineConfig.CompilerOption;
  }
  if (o.defs.empty()) return true;
  std::string text;
  if (!ReadScriptSourceFile(o.defs, o.utf8, text)) {
    std::fprintf(stderr, "%s: cannot read the definitions file\n", o.defs.c_str());
    return false;
  }
  compiler.SetGlobalDefinitions(text);
  return true;
}

// build --changed: compiles src to its compiled file when that is missing or older than the
// source, then reads the compiled file back and checks it whole. A source with errors keeps no
// compiled file that looks up to date: one it cannot write leaves the older file (older than the
// source, so compiled again next time), and one written despite its errors is removed, so that
// the next run reports them again. False when there is no sound compiled file to pack.
bool build_changed(ScriptCompiler& compiler, const std::string& src, bool utf8, std::string& image, int& status) {
  const std::string out = CompiledPathFor(src);
  std::vector<CompileError> errors;
  std::string problem;
  const int written = CompileScriptFile(compiler, src, out, 1, utf8, &errors, &problem);
  print_errors(src, errors);
  if (!problem.empty()) std::fprintf(stderr, "%s: %s\n", src.c_str(), problem.c_str());
  const bool failed = !problem.empty() || !errors.empty();
  if (written == 0 && !errors.empty()) std::remove(out.c_str());
  if (failed) {
    status = 1;
    return false;  // an older compiled file would pack stale code
  }
  std::string file;
  ParsedCompiledImage parsed;
  if (read_os_file(out, file) != 0 ||
      !ParseCompiledImage(reinterpret_cast<const uint8_t*>(file.data()), file.size(), parsed)) {
    std::fprintf(stderr, "%s: not a compiled script\n", out.c_str());
    status = 1;
    return false;
  }
  image = CompiledScriptBytes(file);
  return true;
}

}  // namespace

bool ReadScriptSourceFile(const std::string& path, bool utf8, std::string& out) {
  std::string raw;
  if (read_os_file(path, raw) != 0) return false;
  if (!utf8) {
    out = raw;
    return true;
  }
  if (raw.size() >= 3 && raw.compare(0, 3, "\xEF\xBB\xBF") == 0) raw.erase(0, 3);
  return utf8_to_sjis_strict(raw, out);
}

int CompileScriptFile(ScriptCompiler& compiler, const std::string& source_path, const std::string& out_path,
                      int mode, bool utf8, std::vector<CompileError>* errors, std::string* read_error) {
  struct timespec src_time, out_time;
  if (!mtime_of(source_path, src_time)) {
    if (read_error) *read_error = "cannot read the source file";
    return 1;
  }
  if (mode == 1 && mtime_of(out_path, out_time)) {
    if (src_time.tv_sec < out_time.tv_sec || (src_time.tv_sec == out_time.tv_sec && src_time.tv_nsec <= out_time.tv_nsec))
      return 1;
  }
  std::string source;
  if (!ReadScriptSourceFile(source_path, utf8, source)) {
    if (read_error) *read_error = utf8 ? "cannot read the source file as UTF-8" : "cannot read the source file";
    return 1;
  }
  CompileOutput result = compiler.CompileScriptSource(source);
  if (errors) errors->insert(errors->end(), result.errors.begin(), result.errors.end());
  if (result.failed()) return 1;
  if (write_os_file_atomic(out_path, result.image.data(), result.image.size()) != 0) {
    if (read_error) *read_error = "cannot write " + out_path;
    return 1;
  }
  return 0;
}

int RunCompileCommand(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  CommonOptions o;
  if (!parse_common(args, false, o, "compile")) return 2;
  ScriptCompiler compiler;
  if (!load_defs(compiler, o)) return 1;
  int status = 0;
  for (const auto& src : o.sources) {
    std::string out = CompiledPathFor(src);
    if (!o.out.empty()) out = o.out + "/" + base_name(out);
    std::vector<CompileError> errors;
    std::string problem;
    int r = CompileScriptFile(compiler, src, out, 2, o.utf8, &errors, &problem);
    print_errors(src, errors);
    if (!problem.empty()) std::fprintf(stderr, "%s: %s\n", src.c_str(), problem.c_str());
    if (r != 0 || !errors.empty()) status = 1;
    if (r != 0 && problem.empty()) std::fprintf(stderr, "%s: not written\n", src.c_str());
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
  ScriptCompiler compiler;
  if (!load_defs(compiler, o)) return 1;
  int status = 0;
  bool corrupt = false;
  std::vector<ArchiveMemberInput> members;
  for (const auto& src : o.sources) {
    if (o.changed) {
      // The compiled file beside the source is brought up to date and packed as it is.
      std::string image;
      if (!build_changed(compiler, src, o.utf8, image, status)) {
        corrupt = true;
        continue;
      }
      members.push_back({MemberNameFromPath(src), image, 0});
      continue;
    }
    std::string source;
    if (!ReadScriptSourceFile(src, o.utf8, source)) {
      std::fprintf(stderr, "%s: cannot read the source file\n", src.c_str());
      status = 1;
      corrupt = true;
      continue;
    }
    CompileOutput result = compiler.CompileScriptSource(source);
    print_errors(src, result.errors);
    if (!result.errors.empty()) {
      // No archive while any source has errors.
      status = 1;
      corrupt = true;
      continue;
    }
    std::string name = base_name(src);
    size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name = name.substr(0, dot);
    members.push_back({sjis_upper(utf8_to_sjis(name)), result.image, 0});
  }
  if (corrupt) {
    std::fprintf(stderr, "%s: not written\n", o.out.c_str());
    return 1;
  }
  AssignScriptTags(members, static_cast<int32_t>(o.tag_base));
  std::string bytes, message;
  if (!BuildEngineArchive(members, ArchiveLayout(), bytes, message)) {
    std::fprintf(stderr, "%s: %s\n", o.out.c_str(), message.c_str());
    return 1;
  }
  if (write_os_file_atomic(o.out, bytes.data(), bytes.size()) != 0) {
    std::fprintf(stderr, "%s: cannot write the archive\n", o.out.c_str());
    return 1;
  }
  return status;
}

}  // namespace vtool
