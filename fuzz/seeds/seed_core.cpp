// Seeds of the core targets: settings files from the settings-file writer, engine archives from
// the archive packer, kit-format archives and LZ records from the kit-archive packer.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "config_writer.h"
#include "engine_archive_writer.h"
#include "fuzz/seeds/seed_writers.h"
#include "kit_archive_writer.h"

namespace {

// Each byte is the character of the 15-character text at i mod 15, raised by 0, 1 or 2 depending
// on which block of `period` bytes holds i, repeating every three blocks. With period 7, byte 8 is
// 'd' raised by (8 / 7) % 3 = 1, giving 'e'. The output repeats but keeps changing, and a zero
// period would divide by zero.
std::string pattern_bytes(size_t n, int period) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>("varo seed text "[i % 15] + (i / period) % 3);
  return s;
}

}  // namespace

std::vector<Seed> make_settings_file_seeds() {
  std::vector<Seed> seeds;
  // The writer's default file comes first, so this target always has at least one seed.
  seeds.push_back({"default", vtool::DefaultConfigBytes()});
  struct Case {
    const char* name;
    const char* description;
  };
  // Each description is text for the settings-file builder: named fields, plus "@offset:type =
  // value" lines that set raw fields by byte offset.
  const Case cases[] = {
      {"wide", "ScreenPreset = 4\nScreenWidth = 1920\nScreenHeight = 1080\n@554:u8 = 80\n@704:u8 = 1\n"},
      {"names", "RegistryMakerKey = maker\\sub\nRegistrySection = ..\\section\n@192:text 16 = alice\n"},
      {"buttons", "@760:i16 = 10\n@762:i16 = 10\n@764:i16 = 50\n@766:i16 = 40\n@1024:text 4 = ab\n"
                  "@1028:i16 = 1\n@1030:i16 = 2\n@1032:i16 = 3\n@1034:i16 = 4\n@1464:u8 = 1\n"},
  };
  for (const Case& c : cases) {
    std::string bytes, error;
    // A description the builder refuses is left out without a message, and its error text is
    // discarded.
    if (vtool::BuildConfigFile(c.description, bytes, error)) seeds.push_back({c.name, bytes});
  }
  // A short file: every field from byte 1000 on reads as zero.
  seeds.push_back({"short", vtool::DefaultConfigBytes().substr(0, 1000)});
  return seeds;
}

std::vector<Seed> make_config_description_seeds() {
  std::vector<Seed> seeds;
  // Every name the tool lists in its help, with all its values (1, else 0 where 1 is refused).
  const std::string help = vtool::ConfigDescriptionHelp();
  std::string all, bytes, error;
  // Each help entry starts after a newline and two spaces, and its name runs to the next space or
  // newline. A following " (N" gives N values, multiplied by 4 for " rectangle" and by 2 for "
  // pair". For example, "(3 pair)" gives six comma-separated values.
  for (size_t at = help.find("\n  "); at != std::string::npos; at = help.find("\n  ", at + 1)) {
    const size_t from = at + 3, end = help.find_first_of(" \n", from);
    long values = 1;
    if (help.compare(end, 2, " (") == 0) {
      char* unit = nullptr;
      values = std::strtol(help.c_str() + end + 2, &unit, 10);
      if (std::strncmp(unit, " rectangle", 10) == 0) values *= 4;
      if (std::strncmp(unit, " pair", 5) == 0) values *= 2;
    }
    // Value 1 is tried first. A line is kept only if everything gathered so far still builds with
    // it, so one refused name cannot spoil the combined seed. A name refused with both values is
    // left out.
    for (const char* v : {"1", "0"}) {
      std::string line = help.substr(from, end - from) + " = " + v;
      for (long k = 1; k < values; ++k) line += std::string(",") + v;
      if (vtool::BuildConfigFile(all + line + "\n", bytes, error)) {
        all += line + "\n";
        break;
      }
    }
  }
  // This seed is the description text itself, not a built file.
  seeds.push_back({"every-name", all});
  seeds.push_back({"lists",
                   "# lists, elements and raw bytes\n"
                   "TextWindowLayout = 24,30,30,4,780,150,10,440,720,120,30,15\n"
                   "DefaultVolumes[1] = 180, 200\n"
                   "QuickButtonPositions[3] = 670, 134\n"
                   "ConfigTypeVolume[1] = 696, 224, 956, 248\n"
                   "ConfigWindowTint = 10, 11, 12, 13, 20, 21, 22, 23, 30, 31, 32, 33\n"
                   "SaveCloseButton = 710, 540, 790, 570\n"
                   "@600:i16 = -3\n@1530:u8 = 0x0A\n@64:text 32 = \"raw\"\n"});
  seeds.push_back({"texts", "GameName = \"テスト\"\nWindowTitle = a \"quoted\" word\nDefaultNames = \"A\", B, \"\", C\n"
                            "VoicePrefixes[2] = ka\nRegistrySection = \"\"\n"});
  seeds.push_back({"saves", "ScreenPreset = 4\nScreenWidth = 1280\nScreenHeight = 720\n"
                            "SaveColumns = 4\nSaveRows = 5\nSavePages = 10\nQuickSavePage = 10\nAutoSavePage = 9\n"});
  return seeds;
}

std::vector<Seed> make_engine_archive_seeds() {
  std::vector<Seed> seeds;
  struct Case {
    const char* name;
    char kind;
    std::vector<vtool::ArchiveMemberInput> members;
  };
  // Kind digits '0' and '1' are both covered. The cases include two names that differ only by
  // case, an empty member and an archive with no members.
  std::vector<Case> cases = {
      {"script", '0', {{"START", pattern_bytes(40, 7), 0}, {"_SPRSET", pattern_bytes(20, 3), 12},
                       {"A_LONGER_NAME", pattern_bytes(90, 11), 30}}},
      {"picture", '1', {{"BG01", pattern_bytes(64, 5), 0}, {"bg01", pattern_bytes(8, 2), 0}}},
      {"music", '1', {{"M01", pattern_bytes(50, 9), 0}, {"M12", std::string(), 0}}},
      {"empty", '0', {}},
  };
  for (const Case& c : cases) {
    vtool::ArchiveLayout layout;
    layout.kind_digit = c.kind;
    std::string out, error;
    // Only archives the packer builds become seeds.
    if (vtool::BuildEngineArchive(c.members, layout, out, error)) seeds.push_back({c.name, out});
  }
  return seeds;
}

namespace {

// The member paths match the lookups of fuzz/kit_archive.cpp.
std::vector<vtool::KitArchiveMember> kit_members() {
  // The paths use backslash folders at two depths and a lower-case name. There is also an empty
  // member and a member of 3000 repeated bytes for the compressor to shrink.
  return {
      {"A01.OGG", pattern_bytes(120, 13)},
      {"SUB\\B.PNG", pattern_bytes(900, 40)},
      {"SUB\\DEEP\\C.TXT", "deep"},
      {"lower.txt", pattern_bytes(30, 4)},
      {"EMPTY.BIN", std::string()},
      {"BIG.BIN", std::string(3000, 'x') + pattern_bytes(200, 1)},
  };
}

}  // namespace

std::vector<Seed> make_kit_archive_seeds() {
  std::vector<Seed> seeds;
  struct Case {
    const char* name;
    int version;
    bool compress;
    bool alt_key;
  };
  // The cases cover versions 1, 4, 5 and 6, with and without compression, and the alternative key
  // only on a compressed version 6.
  const Case cases[] = {
      {"v1", 1, false, false}, {"v4-lz", 4, true, false}, {"v5-lz", 5, true, false},
      {"v6", 6, false, false}, {"v6-lz-altkey", 6, true, true},
  };
  for (const Case& c : cases) {
    vtool::KitArchiveOptions options;
    options.version = c.version;
    options.compress = c.compress;
    options.alt_key = c.alt_key;
    std::string out;
    if (vtool::write_kit_archive(kit_members(), options, out)) seeds.push_back({c.name, out});
  }
  return seeds;
}

std::vector<Seed> make_kit_lz_seeds() {
  std::vector<Seed> seeds;
  // The inputs are a drifting pattern, a long run of zero bytes, runs of 0x7f mixed with high
  // bytes, and a three-byte input.
  const std::string inputs[] = {
      pattern_bytes(300, 10),
      std::string(500, '\0'),
      std::string(1, '\x7f') + std::string(40, '\x7f') + "escape bytes \x7f\xfe\xff",
      "abc",
  };
  int n = 0;
  for (const std::string& in : inputs) {
    std::string rec = vtool::kit_lz_encode(reinterpret_cast<const uint8_t*>(in.data()), in.size());
    // Seeds are named by their position in the list: record0 to record3.
    seeds.push_back({"record" + std::to_string(n++), rec});
  }
  return seeds;
}

// The kit file layer: the kit-archive seeds behind a 0 byte, and paths behind a 1 byte.
std::vector<Seed> make_kit_file_layer_seeds() {
  std::vector<Seed> seeds;
  for (const Seed& s : make_kit_archive_seeds()) seeds.push_back({s.name, std::string(1, '\0') + s.bytes});
  int n = 0;
  // The paths mix a "..", a doubled backslash with ".", a UNC prefix and a drive letter with a
  // normal relative path.
  for (const char* path : {"vr_pg\\A01.OGG", "vr_cv2\\sub\\..\\X.OGG", "\\\\server\\share\\a.png", "C:\\GAME\\VR_SE\\A.WAV",
                           "vr_pg\\\\.\\B.PNG"})
    seeds.push_back({"path" + std::to_string(n++), std::string(1, '\1') + path});
  return seeds;
}
