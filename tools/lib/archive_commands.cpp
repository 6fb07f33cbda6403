// varo-tool config, archive, unpack and list.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "config_writer.h"
#include "core/engine_archive.h"
#include "engine_archive_writer.h"
#include "graphics/picture_loader.h"
#include "graphics/vro_image.h"
#include "platform/files.h"
#include "platform/sjis.h"
#include "platform/soft_image.h"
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

const char* const kPictureUndecodable =
    "cannot be decoded (it is not a picture in the engine's format, or it is damaged)";

// What the engine finds wrong with a member of an archive of this kind as it reads it, in words
// that follow "member NAME in ARCHIVE ": a compiled script or a definition file that the one check
// of compiled images refuses, a picture in the engine's format that does not decode, a music stream
// that its player does not take. "" when the engine reads it. data holds the member (or the file to
// pack). short_stream, when given, receives the header of a music stream that promises more sound
// than the member holds.
std::string member_damage(int kind, const std::string& data, WadyStreamInfo* short_stream = nullptr) {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(data.data());
  if (kind == EngineArchiveScript) {
    ParsedCompiledImage parsed;
    std::string why;
    return ParseCompiledImage(bytes, data.size(), parsed, &why) ? std::string() : "is damaged: " + why;
  }
  if (kind == EngineArchivePicture) {
    int w = 0, h = 0;
    std::vector<uint8_t> pixels;
    return DecodeVroImagePixels(bytes, data.size(), w, h, pixels) ? std::string() : kPictureUndecodable;
  }
  if (data.size() < static_cast<size_t>(kWadyHeaderSize))
    return "is damaged: it holds " + std::to_string(data.size()) + " bytes, fewer than the " +
           std::to_string(kWadyHeaderSize) + " of a stream's header";
  WadyStreamInfo info;
  switch (ReadWadyHeader(bytes, static_cast<int64_t>(data.size()) - kWadyHeaderSize, info)) {
    case WadyHeaderOk:
      return std::string();
    case WadyHeaderCutShort:
      if (short_stream) *short_stream = info;
      return "is damaged: " + DescribeWadyMemberShort(info);
    default:
      return "is damaged: " + info.fault;
  }
}

int engine_kind(const std::string& kind) {
  return kind == "script" ? EngineArchiveScript : kind == "picture" ? EngineArchivePicture : EngineArchiveMusic;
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
  for (const auto& f : files)
    if (const std::string problem = MemberNameProblem(f); !problem.empty()) {
      std::fprintf(stderr, "varo-tool: %s\n", problem.c_str());
      return 1;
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
    WadyStreamInfo short_stream;
    if (!member_damage(engine_kind(kind), m.data, &short_stream).empty()) {
      if (short_stream.promised > 0)
        std::fprintf(stderr, "varo-tool: %s is %s\n", f.c_str(), DescribeWadyCutShort(short_stream).c_str());
      else if (kind == "script")
        std::fprintf(stderr, "varo-tool: %s is not a compiled script (varo-tool compile makes one from a source)\n",
                     f.c_str());
      else if (kind == "picture")
        std::fprintf(stderr,
                     "varo-tool: %s is not a picture in the engine's format (varo-tool image IN.png -o NAME makes "
                     "one)\n",
                     f.c_str());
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
  if (!write_out(out, bytes)) return 1;
  // Packed all the same: a definition file may name it.
  for (const auto& m : members)
    if (const std::string name = cp932_to_utf8(m.name), problem = ScriptNameProblem(name); !problem.empty())
      std::fprintf(stderr, "varo-tool: warning: member %s: %s\n", name.c_str(), problem.c_str());
  return 0;
}

namespace {

// The first n bytes of a file (fewer when it is shorter; none when it does not open).
std::string read_head(const std::string& engine_path, int n) {
  std::string head;
  const int h = file_open_read(engine_path);
  if (h < 0) return head;
  head.assign(static_cast<size_t>(n), '\0');
  const int64_t got = file_read(h, head.data(), n);
  file_close(h);
  head.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return head;
}

// The kind of an archive of one of the engine's own names (vr_scr.vro, vr_scr2.vro, vr_scr3.vro;
// vr_gra.vro, vr_gra2.vro .. vr_gra10.vro; vr_bgm.vro; letter case aside), -1 for another name.
int kind_by_engine_name(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  for (char& c : base) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (base == "vr_scr.vro" || base == "vr_scr2.vro" || base == "vr_scr3.vro") return EngineArchiveScript;
  if (base == "vr_bgm.vro") return EngineArchiveMusic;
  if (base == "vr_gra.vro") return EngineArchivePicture;
  for (int i = 2; i <= 10; ++i)
    if (base == "vr_gra" + std::to_string(i) + ".vro") return EngineArchivePicture;
  return -1;
}

// The kind of engine archive a file is, as the engine would open it: by the engine's own names,
// else by its kind digit ("0" a script archive, any other a picture archive). -1, saying so, for a
// file of another name that does not begin with "VR".
int engine_archive_kind(const std::string& path, const std::string& engine_path) {
  if (const int kind = kind_by_engine_name(path); kind >= 0) return kind;
  // Another name: an archive the engine never opens as it is; its letters tell its kind.
  const std::string head = read_head(engine_path, 4);
  if (head.size() >= 2 && head.compare(0, 2, "VR") != 0) {
    std::fprintf(stderr, "varo-tool: %s: not an engine archive (no \"VR\" header)\n", path.c_str());
    return -1;
  }
  return head.size() >= 4 && head[3] == '0' ? EngineArchiveScript : EngineArchivePicture;
}

// Opens an engine archive as the engine does (ReadEngineArchiveFile): its table, what was cut
// short and what is damaged, and the kind it was opened as. 0 when opened (a damaged table is
// opened too: slot says it), 1 when the file cannot be read or is of no kind.
int open_engine_archive(const std::string& path, ArchiveSlot& slot, int* kind_opened = nullptr) {
  std::string engine_path;
  if (!utf8_to_sjis_strict(path, engine_path)) engine_path = path;
  const int kind = engine_archive_kind(path, engine_path);
  if (kind < 0) return 1;
  if (kind_opened) *kind_opened = kind;
  slot = ArchiveSlot();
  slot.path = engine_path;
  if (ReadEngineArchiveFile(engine_path, static_cast<EngineArchiveKind>(kind), slot) == 1) {
    std::fprintf(stderr, "varo-tool: cannot read %s\n", path.c_str());
    return 1;
  }
  return 0;
}

// "member NAME in ARCHIVE ..." for a member the engine refuses as it reads it, else "" ("member
// NAME of ARCHIVE cannot be read" when it does not read). The member is read once, into bytes when
// they are given (then always), else only when it is checked from its bytes: a picture is decoded
// as the engine loads it, from its header as far as the header asks, bounded by the end of the file
// whatever size the table gives. The members of an archive of another name are checked when it is
// a script archive: its letters do not tell a picture archive from a music one.
std::string engine_member_damaged(const std::string& archive, const ArchiveSlot& slot, int index, int kind,
                                  std::string* bytes = nullptr) {
  const std::string member = "member " + cp932_to_utf8(slot.names[static_cast<size_t>(index)]);
  const bool checked = kind == EngineArchiveScript || kind_by_engine_name(archive) >= 0;
  std::string own;
  std::string& data = bytes ? *bytes : own;
  if ((bytes || (checked && kind != EngineArchivePicture)) && !ReadArchiveMember(slot, index, data))
    return member + " of " + archive + " cannot be read";
  if (!checked) return std::string();
  std::string damage;
  if (kind == EngineArchivePicture) {
    VroImageFault fault = VroImageNoFault;
    const int image = LoadPictureArchiveMember(slot, index, &fault);
    if (image >= 0) delete_soft_image(image);
    else if (fault == VroImageNoFault) return member + " of " + archive + " cannot be read";
    else damage = kPictureUndecodable;
  } else {
    damage = member_damage(kind, data);
  }
  return damage.empty() ? std::string() : member + " in " + archive + " " + damage;
}

// After a listing or an unpack: each member that lies past the end of a file cut short (when the
// table is whole), then the archive line, and the damage the engine would say, in the engine's
// words. 1 when any was said, else 0.
int report_engine_archive(const std::string& path, const ArchiveSlot& slot) {
  int said = 0;
  if (slot.cut.cut()) {
    for (int i = 0; !slot.cut.table_cut && i < slot.count; ++i)
      if (ArchiveMemberPastEnd(slot, i))
        std::fprintf(stderr, "varo-tool: member %s %s\n", cp932_to_utf8(slot.names[i]).c_str(),
                     DescribeMemberPastEnd(path, static_cast<uint64_t>(slot.offsets[i]) + slot.sizes[i],
                                           slot.cut.file_size)
                         .c_str());
    std::fprintf(stderr, "varo-tool: %s\n", DescribeArchiveCut(path, slot.cut).c_str());
    said = 1;
  }
  if (!slot.damage.empty()) {
    std::fprintf(stderr, "varo-tool: %s\n", DescribeArchiveDamage(path, cp932_to_utf8(slot.damage)).c_str());
    said = 1;
  }
  return said;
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
  ArchiveSlot slot;
  int kind = 0;
  if (open_engine_archive(argv[0], slot, &kind) != 0) return 1;
  // The members the engine reads, each checked as the engine checks it when it loads it (a damaged
  // one is marked, and said); those past the end of a file cut short, and the damage of a table
  // the engine refuses, are said after them.
  if (!slot.table_refused && slot.cut.members >= 0) {
    std::string head = read_head(slot.path, kEngineArchiveHeaderSize);
    for (size_t i = 0; i < head.size() && i < 4; ++i)
      if (head[i] < 0x20 || head[i] > 0x7E) head[i] = '?';  // the letters of a music archive that was hit
    if (head.size() == static_cast<size_t>(kEngineArchiveHeaderSize))
      std::printf("%s record %d, %lld members\n", head.substr(0, 4).c_str(),
                  static_cast<uint8_t>(head[4]) | (static_cast<uint8_t>(head[5]) << 8),
                  static_cast<long long>(slot.cut.members));
  }
  int damaged = 0;
  for (int i = 0; i < slot.count; ++i) {
    if (ArchiveMemberPastEnd(slot, i)) continue;
    const std::string damage = engine_member_damaged(argv[0], slot, i, kind);
    std::printf("%-24s size %d offset %d tag %d%s\n", cp932_to_utf8(slot.names[i]).c_str(), slot.sizes[i],
                slot.offsets[i], slot.tags[i], damage.empty() ? "" : " damaged");
    if (damage.empty()) continue;
    std::fprintf(stderr, "varo-tool: %s\n", damage.c_str());
    damaged = 1;
  }
  return report_engine_archive(argv[0], slot) | damaged;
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
  if (RefuseOutputAmongInputs("varo-tool", dir, {{archive, "the archive"}}, "the output folder")) return 1;
  // Kit-format folder archives ("DX") have a reader of their own.
  if (int rc = UnpackKitArchive(archive, dir); rc >= 0) return rc;
  ArchiveSlot slot;
  int kind = 0;
  if (open_engine_archive(archive, slot, &kind) != 0) return 1;
  // A table the engine refuses gives nothing to write.
  if (slot.table_refused) return report_engine_archive(archive, slot);
  std::string error;
  if (!make_output_folder(dir, error)) {
    std::fprintf(stderr, "varo-tool: %s\n", error.c_str());
    return 1;
  }
  // Compiled scripts get the extension the compiler gives them.
  const char* ext = kind == EngineArchiveScript ? ".CMP" : "";
  int failed = 0;
  for (int i = 0; i < slot.count; ++i) {
    std::string name = cp932_to_utf8(slot.names[i]);
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
      std::fprintf(stderr, "varo-tool: member %d has an unusable name, skipped\n", i);
      failed = 1;
      continue;
    }
    if (ArchiveMemberPastEnd(slot, i)) continue;  // said with the archive line below
    // A member the engine refuses as damaged is not written: its bytes are not the member.
    std::string data;
    if (const std::string damage = engine_member_damaged(archive, slot, i, kind, &data); !damage.empty()) {
      std::fprintf(stderr, "varo-tool: %s, skipped\n", damage.c_str());
      failed = 1;
      continue;
    }
    const std::string out = dir + "/" + name + ext;
    if (const std::string same = SameFileAs(out, {{archive, "the archive"}}, "a member's file"); !same.empty()) {
      std::fprintf(stderr, "varo-tool: %s: not written\n", same.c_str());
      failed = 1;
      continue;
    }
    if (!write_out(out, data)) failed = 1;
  }
  return report_engine_archive(archive, slot) | failed;
}

}  // namespace vtool
