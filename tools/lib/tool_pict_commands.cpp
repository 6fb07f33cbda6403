#include "tool_pict_commands.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/kit_archive.h"
#include "engine_archive_writer.h"
#include "kit_archive_writer.h"
#include "platform/sjis.h"
#include <filesystem>
#include <fstream>
#include "platform/image_decode.h"
#include "platform/soft_image.h"
#include "platform/sound.h"
#include "sound/sound.h"
#include "tool_common.h"
#include "tool_text.h"
#include "vro_image_encoder.h"

namespace vtool {

namespace {

// The engine's folders that read kit-format archives, by the archive's file name: the names the
// engine asks each for (the kit's lookup matches ASCII letters in either case).
enum class KitFolder { Voices, Effects, Pictures, Frames, Music, Movies };

struct KitFolderName {
  const char* stem;  // the archive "stem.vro"; "stemN.vro" for the numbers 2..last
  int last;          // 0: no numbered archives
  KitFolder folder;
  const char* rule;  // the names the engine asks for
};

const KitFolderName kKitFolders[] = {
    {"vr_cv", 10, KitFolder::Voices, "voices are NAME.ogg"},
    {"vr_se", 3, KitFolder::Effects, "effects are NAME.ogg, or a name with .MP3 as the script gives it"},
    {"vr_pg", 10, KitFolder::Pictures, "pictures are NAME.png"},
    {"vr_jpg", 0, KitFolder::Frames,
     "frames are NAME, the frame number from 1 and .JPG: NAME1.JPG, NAME01.JPG, NAME001.JPG..."},
    {"vr_ogm", 0, KitFolder::Music, "music n is BGMnn.OGG at the archive's top: BGM01.OGG for @MUSIC 1"},
    {"vr_anim", 0, KitFolder::Movies, "movies are the names ANIM gives, with .ogv added to a name without an extension"},
};

// Whether a name ends with a tail of ASCII letters and marks, without regard to letter case.
bool ends_nocase(const std::string& s, std::string_view tail) {
  return s.size() >= tail.size() && sjis_equal_nocase(std::string_view(s).substr(s.size() - tail.size()), tail);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Where the last component of a member path begins (after its last separator, which may not be
// the second byte of a Shift-JIS character), and where its extension (".xyz") begins (npos:
// none; a '.' is never the second byte of a character).
size_t component_start(const std::string& path) {
  const size_t separator = sjis_rfind(path, '\\');
  return separator == std::string::npos ? 0 : separator + 1;
}
size_t extension_start(const std::string& path) {
  const size_t dot = path.rfind('.');
  return dot == std::string::npos || dot < component_start(path) ? std::string::npos : dot;
}
std::string without_extension(const std::string& path) {
  const size_t dot = extension_start(path);
  return dot == std::string::npos ? path : path.substr(0, dot);
}

// A frame name without ".JPG": NAME (not empty) and a frame number of 1 or more, written with
// leading zeros up to the sequence's digit count. The frame number is the shortest run of last
// digits that is not all zeros.
bool is_frame_stem(const std::string& stem) {
  size_t i = stem.size();
  while (i > 0 && is_digit(stem[i - 1])) {
    if (stem[i - 1] != '0') return i - 1 > 0;
    --i;
  }
  return false;
}

// A music name without ".OGG": "BGM" and a number n other than 0 written as "%02d" does.
bool music_number(const std::string& stem, int& n) {
  if (stem.size() < 3 || !sjis_equal_nocase(std::string_view(stem).substr(0, 3), "BGM")) return false;
  const std::string digits = stem.substr(3);
  const size_t first = !digits.empty() && digits[0] == '-' ? 1 : 0;
  if (digits.size() <= first || digits.size() - first > 9) return false;
  for (size_t i = first; i < digits.size(); ++i)
    if (!is_digit(digits[i])) return false;
  n = std::atoi(digits.c_str());
  return n != 0;
}
std::string music_name(int n) {
  char name[32];
  std::snprintf(name, sizeof name, "BGM%02d.OGG", n);
  return name;
}

// The name the engine asks for instead of a member of the folder that it never asks for; empty
// when the member is found under its own name (or no better name is known, in unknown).
std::string looked_up_instead(KitFolder folder, const std::string& path, bool& unknown) {
  unknown = false;
  switch (folder) {
    case KitFolder::Voices:
      return ends_nocase(path, ".ogg") ? std::string() : without_extension(path) + ".ogg";
    case KitFolder::Effects:
      return ends_nocase(path, ".ogg") || sjis_upper(path).find(".MP3") != std::string::npos ? std::string() : without_extension(path) + ".ogg";
    case KitFolder::Pictures:
      return ends_nocase(path, ".png") ? std::string() : without_extension(path) + ".png";
    case KitFolder::Frames: {
      const std::string stem = without_extension(path);
      if (ends_nocase(path, ".jpg") && is_frame_stem(stem)) return std::string();
      if (is_frame_stem(stem)) return stem + ".JPG";
      // No frame number: the first frame of the name as it stands, or its zeros made frame 1.
      std::string first = stem;
      if (!first.empty() && is_digit(first.back())) first.back() = '1';
      else first += '1';
      if (is_frame_stem(first)) return first + ".JPG";
      unknown = true;
      return std::string();
    }
    case KitFolder::Music: {
      const std::string name = path.substr(component_start(path));
      int n = 0;
      const bool numbered = music_number(without_extension(name), n);
      if (numbered && component_start(path) == 0 && sjis_equal_nocase(name, music_name(n)))
        return std::string();
      if (numbered) return music_name(n);
      unknown = true;
      return std::string();
    }
    case KitFolder::Movies:
      return extension_start(path) != std::string::npos ? std::string() : path + ".ogv";
  }
  return std::string();
}

std::string shown(const std::string& sjis_path) {
  std::string s = sjis_to_utf8(sjis_path);
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}

// The archive names of a folder the engine reads: "vr_se.vro, vr_se2.vro and vr_se3.vro".
std::string names_read(const KitFolderName& k) {
  const std::string stem = k.stem;
  if (k.last == 3) return stem + ".vro, " + stem + "2.vro and " + stem + "3.vro";
  if (k.last > 0) return stem + ".vro and " + stem + "2.vro .. " + stem + std::to_string(k.last) + ".vro";
  return stem + ".vro";
}

// Whether a name (without ".vro") is the prefix and nothing but digits after it, and whether
// those are none or a number 2..last without leading zeros: a name the engine opens.
bool numbered_name(const std::string& stem, const char* prefix, int last, bool& opened) {
  const size_t n = std::strlen(prefix);
  if (stem.size() < n || !sjis_equal_nocase(std::string_view(stem).substr(0, n), prefix)) return false;
  const std::string number = stem.substr(n);
  if (!std::all_of(number.begin(), number.end(), is_digit)) return false;
  opened = number.empty() || (number[0] != '0' && number.size() <= 2 && std::atoi(number.c_str()) >= 2 &&
                              std::atoi(number.c_str()) <= last);
  return true;
}

// Warnings for the members of an archive written to `out` that the engine never asks for: every
// member of an archive the engine never opens (or opens as one of its own format), or a member
// whose name is none the engine forms.
std::vector<std::string> unreachable_members(const std::string& out, const std::vector<KitArchiveMember>& members) {
  std::vector<std::string> warnings;
  const std::string file = out.substr(out.rfind('/') == std::string::npos ? 0 : out.rfind('/') + 1);
  const std::string stem = ends_nocase(file, ".vro") ? file.substr(0, file.size() - 4) : std::string();
  bool opened = false;
  for (const KitFolderName& k : kKitFolders) {
    if (!numbered_name(stem, k.stem, k.last, opened)) continue;
    if (!opened) {
      warnings.push_back("the engine never reads " + file + " (it reads " + names_read(k) +
                         "): none of its members is looked up");
      return warnings;
    }
    for (const KitArchiveMember& m : members) {
      if (component_start(m.path) == m.path.size()) continue;  // a folder
      bool unknown = false;
      const std::string instead = looked_up_instead(k.folder, m.path, unknown);
      if (unknown)
        warnings.push_back(shown(m.path) + " is never looked up (" + k.rule + ")");
      else if (!instead.empty())
        warnings.push_back(shown(m.path) + " is never looked up: the engine asks for " + shown(instead) + " (" +
                           k.rule + ")");
      if (const std::string problem = ScriptNameProblem(shown(m.path)); !problem.empty())
        warnings.push_back("member " + shown(m.path) + ": " + problem);
    }
    return warnings;
  }
  // The engine's own archives, which it reads in its own format only.
  static const struct {
    const char* stem;
    int last;
    const char* kind;
  } kOwnArchives[] = {{"vr_scr", 3, "script"}, {"vr_gra", 10, "picture"}, {"vr_bgm", 0, "music"}};
  for (const auto& own : kOwnArchives) {
    if (!numbered_name(stem, own.stem, own.last, opened) || !opened) continue;
    warnings.push_back("the engine reads " + file + " as an archive of its own format (varo-tool archive --kind " +
                       own.kind + " makes it), never as a kit-format archive: none of its members is looked up");
    return warnings;
  }
  std::string all;
  for (const KitFolderName& k : kKitFolders) all += (all.empty() ? "" : "; ") + names_read(k);
  warnings.push_back("the engine never reads " + file + " (the kit-format archives it reads are " + all +
                     "): none of its members is looked up");
  return warnings;
}

// Whether a file begins as a kit-format archive does (whole, cut short or damaged past its first
// bytes): an archive kit-archive wrote before, not one of the files an author packs.
bool is_kit_archive_file(const std::string& path) {
  ArchiveContext ctx;
  ArchiveCut cut;
  std::string damage;
  if (OpenArchiveFile(ctx, path, &cut, &damage) == 0) {
    CloseArchive(ctx);
    return true;
  }
  return cut.table_cut || (!damage.empty() && damage != kArchiveNotKitWords && damage != kArchiveEmptyWords);
}

}  // namespace

int RunKitArchiveCommand(int argc, char** argv) {
  KitArchiveOptions o;
  std::string out, dir;
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--version" && i + 1 < argc) {
      const std::string v = argv[++i];
      if (v.size() != 1 || v[0] < '0' || v[0] > '6') {
        std::fprintf(stderr, "kit-archive: --version takes 0..6\n");
        return 2;
      }
      o.version = v[0] - '0';
    } else if (a == "--compress") {
      o.compress = true;
    } else if (a == "-o" && i + 1 < argc) {
      out = argv[++i];
    } else if (!a.empty() && a[0] != '-' && dir.empty()) {
      dir = a;
    } else {
      std::fprintf(stderr, "kit-archive: unexpected argument '%s'\n", a.c_str());
      return 2;
    }
  }
  if (out.empty() || dir.empty()) {
    std::fprintf(stderr, "usage: varo-tool %s\n", kKitArchiveUsage);
    return 2;
  }
  // Versions 0 and 1 store every member as it is: asked to compress, they would quietly not.
  if (o.compress && o.version < 2) {
    std::fprintf(stderr, "kit-archive: version %d holds no compressed members: --compress needs --version 2..6\n", o.version);
    return 2;
  }
  // The input is a folder: a file or a missing name is said as that.
  struct stat st{};
  if (stat(dir.c_str(), &st) != 0) {
    std::fprintf(stderr, "kit-archive: %s\n", cannot_read(dir, std::strerror(errno)).c_str());
    return 1;
  }
  if (!S_ISDIR(st.st_mode)) {
    std::fprintf(stderr, "kit-archive: %s is not a folder: kit-archive packs the files of a folder\n", dir.c_str());
    return 1;
  }
  std::vector<KitArchiveMember> members;
  std::string err, bytes;
  if (!collect_kit_archive_folder(dir, members, &err)) {
    std::fprintf(stderr, "kit-archive: %s\n", err.c_str());
    return 1;
  }
  // The output inside the folder: an archive made there before (packed again at the next run) is
  // no member of its own archive: it is left out, and said. Any other file of the folder is one of
  // the author's, which the archive would replace: refused, before anything is written.
  const std::string folder = dir.size() > 1 && dir.back() == '/' ? dir.substr(0, dir.size() - 1) : dir;
  for (auto m = members.begin(); m != members.end();) {
    const std::string file = folder + "/" + shown(m->path);
    const std::string same = component_start(m->path) == m->path.size()
                                 ? std::string()
                                 : SameFileAs(out, {{file, "a file of " + dir + " to pack"}}, "the output");
    if (same.empty()) {
      ++m;
      continue;
    }
    if (!is_kit_archive_file(file)) {
      std::fprintf(stderr, "kit-archive: %s (only an archive of an earlier run is left out): nothing written\n",
                   same.c_str());
      return 1;
    }
    std::fprintf(stderr, "kit-archive: warning: %s is the output: left out of the archive\n", file.c_str());
    m = members.erase(m);
  }
  // The engine matches member names without regard to letter case: of KANE.ogg and kane.ogg it
  // finds one only.
  std::vector<std::string> files, names;
  for (const KitArchiveMember& m : members) {
    if (component_start(m.path) == m.path.size()) continue;  // a folder
    files.push_back(folder + "/" + shown(m.path));
    names.push_back(shown(sjis_upper(m.path)));
  }
  if (const std::string same = SameMemberProblem(files, names); !same.empty()) {
    std::fprintf(stderr, "kit-archive: %s\n", same.c_str());
    return 1;
  }
  // Empty folders alone give the engine nothing to find.
  if (std::all_of(members.begin(), members.end(),
                  [](const KitArchiveMember& m) { return component_start(m.path) == m.path.size(); })) {
    std::fprintf(stderr, "kit-archive: %s holds no file: the archive would hold nothing\n", dir.c_str());
    return 1;
  }
  if (!write_kit_archive(members, o, bytes, &err)) {
    std::fprintf(stderr, "kit-archive: %s\n", err.c_str());
    return 1;
  }
  if (!write_output_file(out, bytes, err)) {
    std::fprintf(stderr, "kit-archive: %s\n", err.c_str());
    return 1;
  }
  // Packed all the same: the warnings name what the game will not find.
  for (const std::string& w : unreachable_members(out, members))
    std::fprintf(stderr, "kit-archive: warning: %s\n", w.c_str());
  return 0;
}

int RunImageCommand(int argc, char** argv) {
  std::string in, out;
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "-o" && i + 1 < argc) {
      out = argv[++i];
    } else if (!a.empty() && a[0] != '-' && in.empty()) {
      in = a;
    } else {
      std::fprintf(stderr, "image: unexpected argument '%s'\n", a.c_str());
      return 2;
    }
  }
  if (in.empty() || out.empty()) {
    std::fprintf(stderr, "usage: varo-tool image IN.png -o OUT\n");
    return 2;
  }
  // The output's name is its member's once it is packed.
  if (const std::string problem = MemberNameProblem(out, "give the output another name"); !problem.empty()) {
    std::fprintf(stderr, "image: %s: nothing written\n", problem.c_str());
    return 1;
  }
  if (RefuseOutputAmongInputs("image", out, {{in, "the picture"}})) return 1;
  std::string bytes, reason;
  if (!read_input_file(in, bytes, reason)) {
    std::fprintf(stderr, "image: %s\n", cannot_read(in, reason).c_str());
    return 1;
  }
  DecodedImage img;
  if (!decode_image(bytes.data(), bytes.size(), &img)) {
    // The decoders take the sizes the engine's pictures can have.
    int64_t w = 0, h = 0;
    if (read_image_header_size(bytes.data(), bytes.size(), &w, &h) && w >= 1 && h >= 1 &&
        (w > kMaxImageSide || h > kMaxImageSide || w * h > kMaxImagePixels))
      std::fprintf(stderr,
                   "image: %s is %lld x %lld pixels: the engine's pictures have at most %d pixels a side and %lld "
                   "pixels in all\n",
                   in.c_str(), static_cast<long long>(w), static_cast<long long>(h), kMaxImageSide,
                   static_cast<long long>(kMaxImagePixels));
    else
      std::fprintf(stderr, "image: %s is not a picture this tool reads\n", in.c_str());
    return 1;
  }
  const std::string encoded = encode_vro_image_best(img.bgra.data(), img.width, img.height);
  if (encoded.empty()) {
    std::fprintf(stderr, "image: %s is too large\n", in.c_str());
    return 1;
  }
  std::string error;
  if (!write_output_file(out, encoded, error)) {
    std::fprintf(stderr, "image: %s\n", error.c_str());
    return 1;
  }
  // The file's name is the member's once it is packed.
  const std::string member = cp932_to_utf8(MemberNameFromPath(out));
  if (const std::string problem = ScriptNameProblem(member); !problem.empty())
    std::fprintf(stderr, "image: warning: %s gives the member %s when packed: %s\n", out.c_str(), member.c_str(),
                 problem.c_str());
  return 0;
}

namespace {

// Whether the engine reads a file of this name as a kit-format archive: a folder's archive
// "NAME.vro", not one of the engine's own archives (vr_scr, vr_gra, numbered, and vr_bgm) nor one
// of its other files ("_CONFIG.VRO", ...).
bool read_as_kit_archive(const std::string& archive) {
  std::string name = std::filesystem::path(archive).filename().string();
  for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (name.size() <= 4 || name.compare(name.size() - 4, 4, ".vro") != 0 || name[0] == '_') return false;
  const std::string stem = name.substr(0, name.size() - 4);
  if (stem == "vr_bgm") return false;
  for (const char* engine : {"vr_scr", "vr_gra"}) {
    const size_t n = std::strlen(engine);
    if (stem.compare(0, n, engine) != 0) continue;
    size_t i = n;
    while (i < stem.size() && is_digit(stem[i])) ++i;
    if (i == stem.size()) return false;
  }
  return true;
}

// Opens a kit-format archive for list and unpack with the engine's reader: 0 open (an archive
// whose table places some members where none can lie is said, and opens), 1 an archive the engine
// refuses, cut short or damaged (said, in the engine's words), -1 not a kit-format archive: a file
// that does not begin as one, unless the engine reads it as one by its name.
int open_kit_archive(const std::string& archive, ArchiveContext& ctx) {
  ArchiveCut cut;
  std::string damage;
  if (OpenArchiveFile(ctx, archive, &cut, &damage) == 0) {
    if (!damage.empty()) std::fprintf(stderr, "varo-tool: %s\n", DescribeArchiveDamage(archive, damage).c_str());
    return 0;
  }
  if (cut.table_cut) {
    std::fprintf(stderr, "varo-tool: %s\n", DescribeArchiveCut(archive, cut).c_str());
    return 1;
  }
  if (damage.empty()) return -1;
  // A file that is not a kit-format archive by its first bytes is one of the engine's archives when
  // it begins as one, or when the engine reads it by its name as one.
  if (damage == kArchiveNotKitWords || damage == kArchiveEmptyWords) {
    std::ifstream in(archive, std::ios::binary);
    char head[2] = {};
    in.read(head, 2);
    if (!read_as_kit_archive(archive) || (in.gcount() == 2 && head[0] == 'V' && head[1] == 'R')) return -1;
  }
  std::fprintf(stderr, "varo-tool: %s\n", DescribeArchiveDamage(archive, damage).c_str());
  return 1;
}

// What is wrong with a member whose entry is whole but that does not open or read.
const char* kit_member_unreadable(const ArchiveFileEntry& e) {
  return e.compressed() ? "cannot be unpacked (its packed data is damaged)" : "cannot be read";
}

// "member PATH: its archive vr_se.vro is damaged" for an entry the open holds damaged, else "".
std::string kit_member_damaged(const std::string& archive, const ArchiveContext& ctx, const std::string& shown,
                               const ArchiveFileEntry& e) {
  if (!ArchiveEntryDamaged(ctx, e)) return std::string();
  return "member " + shown + ": " + DescribeMemberOfDamagedArchive(archive);
}

// Reads a member whole as the engine opens it (unpacking a packed one). False when it does not
// open, unpack or read to its size.
bool read_kit_member(ArchiveContext& ctx, const std::string& path, const ArchiveFileEntry& e, std::string& data) {
  ArchiveMemberStream s;
  data.clear();
  if (OpenArchiveMember(s, ctx, path) != 0) return false;
  char buf[65536];
  int64_t n;
  while ((n = ReadArchiveMember(s, buf, sizeof buf)) > 0) data.append(buf, static_cast<size_t>(n));
  CloseArchiveMember(s);
  return n == 0 && data.size() == e.data_size;
}

// The members of kit-format archives that the engine decodes, by their extension: a PNG picture, a
// JPEG frame of an animation, a sound (Ogg Vorbis, WAV or MP3); none for a member of another kind
// (a movie), which nothing checks before it plays.
enum class KitContent { none, png, jpeg, sound };
KitContent kit_content_kind(const std::string& path) {
  if (ends_nocase(path, ".png")) return KitContent::png;
  if (ends_nocase(path, ".jpg") || ends_nocase(path, ".jpeg")) return KitContent::jpeg;
  if (ends_nocase(path, ".ogg") || ends_nocase(path, ".wav") || ends_nocase(path, ".mp3")) return KitContent::sound;
  return KitContent::none;
}

// What the engine finds wrong with a member of a kit-format archive as it decodes it, in its words,
// after "member PATH "; "" when it decodes whole, and for a member of another kind.
std::string kit_content_damage(const std::string& path, const std::string& data) {
  const KitContent kind = kit_content_kind(path);
  if (kind == KitContent::none) return std::string();
  if (kind == KitContent::sound) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
    const int checked = check_sound_file(bytes, data.size());
    if (checked == 1) return "cannot be decoded whole (its Ogg Vorbis data is damaged; it plays as far as it decodes)";
    bool cut = false;
    return checked == 0 ? std::string()
                        : DescribeSoundFileFault(std::vector<uint8_t>(bytes, bytes + data.size()), path, cut);
  }
  DecodedImage picture;
  if (!decode_image(data.data(), data.size(), &picture))
    return kind == KitContent::png ? "cannot be decoded (it is not a PNG picture, or it is damaged)"
                                   : "cannot be decoded (it is not a JPEG picture, or it is damaged)";
  if (picture.damage_warnings > 0)
    return "cannot be decoded whole (its JPEG data is damaged; it is shown as far as it decodes)";
  return std::string();
}

// After a listing or an unpack: the archive line of an archive whose members lie past its end.
// 1 when cut, else 0.
int report_kit_cut(const std::string& archive, const ArchiveContext& ctx) {
  if (!ctx.cut.cut()) return 0;
  std::fprintf(stderr, "varo-tool: %s\n", DescribeArchiveCut(archive, ctx.cut).c_str());
  return 1;
}

// "member PATH lies past the end of its archive ..." for an entry that does, else "".
std::string kit_member_past_end(const std::string& archive, const ArchiveContext& ctx, const std::string& shown,
                                const ArchiveFileEntry& e) {
  uint64_t end = 0;
  if (!ArchiveEntryPastEnd(ctx, e, &end)) return std::string();
  return "member " + shown + " " + DescribeMemberPastEnd(archive, end, ctx.file_size);
}

}  // namespace

int UnpackKitArchive(const std::string& archive, const std::string& dir) {
  ArchiveContext ctx;
  if (int rc = open_kit_archive(archive, ctx); rc != 0) return rc;
  std::vector<std::string> paths;
  std::vector<ArchiveFileEntry> entries;
  ListArchiveFiles(ctx, paths, &entries);
  int failed = ctx.damage.empty() ? 0 : 1;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    std::fprintf(stderr, "varo-tool: cannot make the folder %s: %s\n", dir.c_str(), ec.message().c_str());
    CloseArchive(ctx);
    return 1;
  }
  for (size_t k = 0; k < paths.size(); ++k) {
    const std::string& path = paths[k];
    // Components become folders; names that would leave the folder are skipped.
    std::string rel;
    bool usable = true;
    size_t start = 0;
    for (size_t i = 0; i <= path.size(); i = i < path.size() ? sjis_next(path, i) : i + 1) {
      if (i == path.size() || (path[i] == '\\' && sjis_char_len(path, i) == 1)) {
        const std::string comp = sjis_to_utf8(path.substr(start, i - start));
        if (comp.empty() || comp == "." || comp == ".." || comp.find('/') != std::string::npos) usable = false;
        rel += (rel.empty() ? "" : "/") + comp;
        start = i + 1;
      }
    }
    if (!usable) {
      std::fprintf(stderr, "varo-tool: member %s has an unusable name, skipped\n", sjis_to_utf8(path).c_str());
      failed = 1;
      continue;
    }
    if (const std::string cut = kit_member_past_end(archive, ctx, rel, entries[k]); !cut.empty()) {
      std::fprintf(stderr, "varo-tool: %s\n", cut.c_str());
      continue;  // the archive line follows
    }
    if (const std::string bad = kit_member_damaged(archive, ctx, rel, entries[k]); !bad.empty()) {
      std::fprintf(stderr, "varo-tool: %s, skipped\n", bad.c_str());
      failed = 1;
      continue;
    }
    std::string data;
    if (!read_kit_member(ctx, path, entries[k], data)) {
      std::fprintf(stderr, "varo-tool: member %s %s, skipped\n", rel.c_str(), kit_member_unreadable(entries[k]));
      failed = 1;
      continue;
    }
    // A picture or a sound the engine cannot decode whole is not written: its bytes are not the
    // member.
    if (const std::string bad = kit_content_damage(path, data); !bad.empty()) {
      std::fprintf(stderr, "varo-tool: member %s %s, skipped\n", rel.c_str(), bad.c_str());
      failed = 1;
      continue;
    }
    const std::filesystem::path out = std::filesystem::path(dir) / rel;
    if (const std::string same = SameFileAs(out.string(), {{archive, "the archive"}}, "a member's file");
        !same.empty()) {
      std::fprintf(stderr, "varo-tool: %s: not written\n", same.c_str());
      failed = 1;
      continue;
    }
    std::filesystem::create_directories(out.parent_path(), ec);
    std::string error;
    if (!write_output_file(out.string(), data, error)) {
      std::fprintf(stderr, "varo-tool: %s\n", error.c_str());
      failed = 1;
    }
  }
  failed |= report_kit_cut(archive, ctx);
  CloseArchive(ctx);
  return failed;
}

int ListKitArchive(const std::string& archive) {
  ArchiveContext ctx;
  if (int rc = open_kit_archive(archive, ctx); rc != 0) return rc;
  std::vector<std::string> paths;
  std::vector<ArchiveFileEntry> entries;
  ListArchiveFiles(ctx, paths, &entries);
  std::printf("kit-format archive, version %d, %zu members\n", ctx.version, paths.size());
  int failed = ctx.damage.empty() ? 0 : 1;
  // The members that lie whole; those past the end of a file cut short are said after them.
  std::vector<std::string> cut_members;
  for (size_t k = 0; k < paths.size(); ++k) {
    const std::string& path = paths[k];
    ArchiveFileEntry e;
    if (!(ctx.layout64 ? FindArchiveFileEntry64(ctx, path, e) : FindArchiveFileEntry(ctx, path, e))) {
      std::fprintf(stderr, "varo-tool: member %s cannot be read\n", sjis_to_utf8(path).c_str());
      failed = 1;
      continue;
    }
    std::string shown = sjis_to_utf8(path);
    for (char& c : shown)
      if (c == '\\') c = '/';
    if (std::string cut = kit_member_past_end(archive, ctx, shown, entries[k]); !cut.empty()) {
      cut_members.push_back(std::move(cut));
      continue;
    }
    if (const std::string bad = kit_member_damaged(archive, ctx, shown, entries[k]); !bad.empty()) {
      std::fprintf(stderr, "varo-tool: %s\n", bad.c_str());
      failed = 1;
      continue;
    }
    // A packed member is unpacked as the engine does when it opens it: one that does not unpack is
    // said. A picture or a sound is decoded as the engine decodes it: one that does not decode whole
    // is listed as damaged, and said.
    std::string damage;
    if (e.compressed() || kit_content_kind(path) != KitContent::none) {
      std::string data;
      if (!read_kit_member(ctx, path, e, data)) {
        std::fprintf(stderr, "varo-tool: member %s %s\n", shown.c_str(), kit_member_unreadable(e));
        failed = 1;
        continue;
      }
      damage = kit_content_damage(path, data);
    }
    if (!damage.empty()) {
      std::fprintf(stderr, "varo-tool: member %s %s\n", shown.c_str(), damage.c_str());
      failed = 1;
    }
    const char* mark = damage.empty() ? "" : " damaged";
    if (e.compressed())
      std::printf("%-24s size %llu stored %llu (compressed)%s\n", shown.c_str(),
                  static_cast<unsigned long long>(e.data_size), static_cast<unsigned long long>(e.stored_size), mark);
    else
      std::printf("%-24s size %llu%s\n", shown.c_str(), static_cast<unsigned long long>(e.data_size), mark);
  }
  for (const std::string& cut : cut_members) std::fprintf(stderr, "varo-tool: %s\n", cut.c_str());
  failed |= report_kit_cut(archive, ctx);
  CloseArchive(ctx);
  return failed;
}

}  // namespace vtool
