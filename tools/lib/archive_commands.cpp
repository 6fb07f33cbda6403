// varo-tool config, archive, unpack and list.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "config_writer.h"
#include "engine_archive_writer.h"
#include "graphics/vro_image.h"
#include "script/script_context.h"
#include "script_tool.h"
#include "sound/sound.h"
#include "tool_commands.h"
#include "tool_pict_commands.h"
#include "tool_common.h"
#include "tool_text.h"

namespace vtool {

namespace {

bool write_out(const std::string& path, const std::string& bytes) {
  std::string error;
  if (!write_output_file(path, bytes, error)) {
    std::fprintf(stderr, "varo-tool: %s\n", error.c_str());
    return false;
  }
  return true;
}

// A member of a script archive is a compiled script the engine loads, one of a picture
// archive a picture in the engine's format that it decodes, one of a music archive a stream
// that the engine's player plays.
bool member_fits_kind(const std::string& kind, const std::string& data) {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(data.data());
  if (kind == "script") {
    ParsedCompiledImage parsed;
    return ParseCompiledImage(bytes, data.size(), parsed);
  }
  if (kind == "picture") {
    int w = 0, h = 0;
    std::vector<uint8_t> pixels;
    return DecodeVroImagePixels(bytes, data.size(), w, h, pixels);
  }
  WadyStreamInfo info;
  return data.size() >= static_cast<size_t>(kWadyHeaderSize) &&
         ReadWadyHeader(bytes, static_cast<int64_t>(data.size()) - kWadyHeaderSize, info) == WadyHeaderOk;
}

// For a music member whose header promises more sound than the file holds, what is missing;
// otherwise "".
std::string music_cut_short(const std::string& data) {
  WadyStreamInfo info;
  if (data.size() < static_cast<size_t>(kWadyHeaderSize) ||
      ReadWadyHeader(reinterpret_cast<const uint8_t*>(data.data()), static_cast<int64_t>(data.size()) - kWadyHeaderSize,
                     info) != WadyHeaderCutShort)
    return std::string();
  return DescribeWadyCutShort(info);
}

bool parse_int_arg(const char* s, long& v) {
  errno = 0;
  char* end = nullptr;
  long long x = std::strtoll(s, &end, 0);
  if (errno || !end || *end || x < INT32_MIN || x > INT32_MAX) return false;
  v = static_cast<long>(x);
  return true;
}

}  // namespace

int RunConfigCommand(int argc, char** argv) {
  std::string in, out;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) out = argv[++i];
    else if (in.empty() && argv[i][0] != '-') in = argv[i];
    else {
      std::fprintf(stderr, "usage: varo-tool config DESCRIPTION -o _CONFIG.VRO\n");
      return 2;
    }
  }
  if (in.empty() || out.empty()) {
    std::fprintf(stderr, "usage: varo-tool config DESCRIPTION -o _CONFIG.VRO\n");
    return 2;
  }
  if (RefuseOutputAmongInputs("varo-tool config", out, {{in, "the description"}})) return 1;
  std::string text, bytes, error, reason;
  if (!read_input_file(in, text, reason)) {
    std::fprintf(stderr, "varo-tool config: %s\n", cannot_read(in, reason).c_str());
    return 1;
  }
  // The description is read as the compiler reads a UTF-8 source.
  FileNote utf16;
  if (FindUtf16Text(text, "varo-tool config reads UTF-8: save it as UTF-8", utf16)) {
    const std::string line = utf16.line >= 0 ? "line " + std::to_string(utf16.line + 1) + ": " : "";
    std::fprintf(stderr, "%s: %s%s\n", in.c_str(), line.c_str(), utf16.text.c_str());
    return 1;
  }
  DropUtf8ByteOrderMark(text);
  if (!BuildConfigFile(text, bytes, error)) {
    std::fprintf(stderr, "%s: %s\n", in.c_str(), error.c_str());
    return 1;
  }
  return write_out(out, bytes) ? 0 : 1;
}

int RunArchiveCommand(int argc, char** argv) {
  const char* usage = "usage: varo-tool archive --kind script|picture|music [--tag-base N] -o OUT.vro FILE...\n";
  std::string kind, out;
  long tag_base = 0;
  std::vector<std::string> files;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--kind") == 0 && i + 1 < argc) kind = argv[++i];
    else if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) out = argv[++i];
    else if (std::strcmp(argv[i], "--tag-base") == 0 && i + 1 < argc) {
      if (!parse_int_arg(argv[++i], tag_base)) {
        std::fprintf(stderr, "varo-tool: bad --tag-base '%s'\n", argv[i]);
        return 2;
      }
    } else if (argv[i][0] == '-') {
      std::fprintf(stderr, "%s", usage);
      return 2;
    } else {
      files.push_back(argv[i]);
    }
  }
  if (out.empty() || (kind != "script" && kind != "picture" && kind != "music")) {
    std::fprintf(stderr, "%s", usage);
    return 2;
  }
  // Most often an output name forgotten, so that the first member was taken for it: the file
  // there is left as it was.
  if (files.empty()) {
    std::fprintf(stderr, "varo-tool: no member files to pack\n%s", usage);
    return 2;
  }
  std::vector<std::string> names;
  for (const auto& f : files) names.push_back(cp932_to_utf8(MemberNameFromPath(f)));
  if (const std::string same = SameMemberProblem(files, names); !same.empty()) {
    std::fprintf(stderr, "varo-tool: %s\n", same.c_str());
    return 1;
  }
  std::vector<ToolInput> inputs;
  for (const auto& f : files) inputs.push_back({f, "a member"});
  if (RefuseOutputAmongInputs("varo-tool", out, inputs)) return 1;
  std::vector<ArchiveMemberInput> members;
  for (const auto& f : files) {
    ArchiveMemberInput m;
    std::string reason;
    if (!read_input_file(f, m.data, reason)) {
      std::fprintf(stderr, "varo-tool: %s\n", cannot_read(f, reason).c_str());
      return 1;
    }
    if (!member_fits_kind(kind, m.data)) {
      if (kind == "script")
        std::fprintf(stderr, "varo-tool: %s is not a compiled script (varo-tool compile makes one from a source)\n",
                     f.c_str());
      else if (kind == "picture")
        std::fprintf(stderr,
                     "varo-tool: %s is not a picture in the engine's format (varo-tool image IN.png -o NAME makes "
                     "one)\n",
                     f.c_str());
      else if (const std::string cut = music_cut_short(m.data); !cut.empty())
        std::fprintf(stderr, "varo-tool: %s is %s\n", f.c_str(), cut.c_str());
      else
        std::fprintf(stderr,
                     "varo-tool: %s is not music in the engine's format (varo-tool wady IN.wav -o NAME makes it)\n",
                     f.c_str());
      return 1;
    }
    if (kind == "script") m.data = CompiledScriptBytes(m.data);
    m.name = MemberNameFromPath(f);
    if (m.name.empty()) {
      std::fprintf(stderr, "varo-tool: %s gives an empty member name\n", f.c_str());
      return 1;
    }
    members.push_back(std::move(m));
  }
  ArchiveLayout layout;
  layout.kind_digit = kind == "script" ? '0' : '1';
  if (kind == "script") AssignScriptTags(members, static_cast<int32_t>(tag_base));
  std::string bytes, error;
  if (!BuildEngineArchive(members, layout, bytes, error)) {
    std::fprintf(stderr, "varo-tool: %s\n", error.c_str());
    return 1;
  }
  return write_out(out, bytes) ? 0 : 1;
}

namespace {
int load_listing(const char* path, std::string& bytes, ArchiveListing& listing) {
  std::string error, reason;
  if (!read_input_file(path, bytes, reason)) {
    std::fprintf(stderr, "varo-tool: %s\n", cannot_read(path, reason).c_str());
    return 1;
  }
  if (!ReadEngineArchiveListing(bytes, listing, error, path)) {
    std::fprintf(stderr, "varo-tool: %s: %s\n", path, error.c_str());
    return 1;
  }
  return 0;
}

// After a listing or an unpack of an archive cut short: each member that lies past its end (when
// the table is whole), then the archive line, the words the engine says. 1 when cut, else 0.
int report_cut(const std::string& path, const ArchiveListing& l) {
  if (!l.cut.cut()) return 0;
  for (size_t i = 0; !l.cut.table_cut && i < l.names.size(); ++i)
    if (!l.past_end[i].empty())
      std::fprintf(stderr, "varo-tool: member %s %s\n", cp932_to_utf8(l.names[i]).c_str(), l.past_end[i].c_str());
  std::fprintf(stderr, "varo-tool: %s\n", DescribeArchiveCut(path, l.cut).c_str());
  return 1;
}
}  // namespace

int RunListCommand(int argc, char** argv) {
  if (argc != 1) {
    std::fprintf(stderr, "usage: varo-tool list ARCHIVE\n");
    return 2;
  }
  // A folder or a missing file is said as that, not as an archive of neither kind.
  if (std::string reason; !check_input_file(argv[0], reason)) {
    std::fprintf(stderr, "varo-tool: %s\n", cannot_read(argv[0], reason).c_str());
    return 1;
  }
  // Kit-format folder archives ("DX") have a reader of their own.
  if (int rc = ListKitArchive(argv[0]); rc >= 0) return rc;
  std::string bytes;
  ArchiveListing l;
  if (int rc = load_listing(argv[0], bytes, l)) return rc;
  // The members that lie whole; those past the end of a file cut short are said after them.
  if (l.cut.members >= 0 && bytes.size() >= 16)
    std::printf("%s record %d, %lld members\n", l.header.c_str(), l.record_size,
                static_cast<long long>(l.cut.members));
  for (size_t i = 0; i < l.names.size(); ++i)
    if (l.past_end[i].empty())
      std::printf("%-24s size %d offset %d tag %d\n", cp932_to_utf8(l.names[i]).c_str(), l.sizes[i],
                  l.offsets[i], l.tags[i]);
  return report_cut(argv[0], l);
}

int RunUnpackCommand(int argc, char** argv) {
  std::string archive, dir;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) dir = argv[++i];
    else if (archive.empty() && argv[i][0] != '-') archive = argv[i];
    else archive.clear(), dir.clear(), i = argc;
  }
  if (archive.empty() || dir.empty()) {
    std::fprintf(stderr, "usage: varo-tool unpack ARCHIVE -o DIR\n");
    return 2;
  }
  if (std::string reason; !check_input_file(archive, reason)) {
    std::fprintf(stderr, "varo-tool: %s\n", cannot_read(archive, reason).c_str());
    return 1;
  }
  // Kit-format folder archives ("DX") have a reader of their own.
  if (int rc = UnpackKitArchive(archive, dir); rc >= 0) return rc;
  std::string bytes;
  ArchiveListing l;
  if (int rc = load_listing(archive.c_str(), bytes, l)) return rc;
  std::string error;
  if (!make_output_folder(dir, error)) {
    std::fprintf(stderr, "varo-tool: %s\n", error.c_str());
    return 1;
  }
  const char* ext = l.header.size() == 4 && l.header[3] == '0' ? ".CMP" : "";
  int failed = 0;
  for (size_t i = 0; i < l.names.size(); ++i) {
    std::string name = cp932_to_utf8(l.names[i]);
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
      std::fprintf(stderr, "varo-tool: member %zu has an unusable name, skipped\n", i);
      failed = 1;
      continue;
    }
    int64_t off = l.offsets[i], size = l.sizes[i];
    if (!l.past_end[i].empty()) continue;  // said with the archive line below
    if (off < 0 || size < 0 || off + size > static_cast<int64_t>(bytes.size())) {
      std::fprintf(stderr, "varo-tool: member %s lies outside the file, skipped\n", name.c_str());
      failed = 1;
      continue;
    }
    const std::string out = dir + "/" + name + ext;
    if (const std::string same = OutputIsAnInput(out, {{archive, "the archive"}}, "a member's file"); !same.empty()) {
      std::fprintf(stderr, "varo-tool: %s: not written\n", same.c_str());
      failed = 1;
      continue;
    }
    if (!write_out(out, bytes.substr(static_cast<size_t>(off), static_cast<size_t>(size)))) failed = 1;
  }
  return report_cut(archive, l) | failed;
}

}  // namespace vtool
