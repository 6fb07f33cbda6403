// Damaged archives of the engine's own format through the real programs: a small game made with
// our tools, one of its archives damaged as a disk or a careless hand damages it (its letters hit,
// its header's numbers hit, a record of its table hit, a name without its end, 0 bytes, its table
// zeroed), run by varo-headless, listed and unpacked by varo-tool. The engine says the archive once,
// when it opens it, naming the file and what is wrong, and says a member it then cannot find as
// lying, maybe, in the damaged archive, not as missing; list and unpack say the same words and end
// with 1, writing what the engine keeps and nothing of a table it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "config_writer.h"
#include "engine_archive_writer.h"
#include "graphics/picture_fixtures.h"
#include "integration/demo_support.h"
#include "platform/sjis.h"
#include "sound_writer.h"
#include "support/test_support.h"

namespace {

const std::string kHeadless = std::string(VARO_BINARY_DIR) + "/src/varo-headless";
const std::string kTool = std::string(VARO_BINARY_DIR) + "/tools/varo-tool";
constexpr int kW = 160, kH = 120, kRate = 44100;

using testsupport::count;

// A new game folder with the settings file of a small game (160 x 120).
std::string game_folder() {
  const std::string dir = testsupport::make_temp_dir("damagedarchive");
  std::string bytes, error;
  EXPECT_TRUE(vtool::BuildConfigFile("GameName = damaged\nWindowTitle = damaged\nScreenWidth = 160\n"
                                     "ScreenHeight = 120\n",
                                     bytes, error))
      << error;
  EXPECT_TRUE(testsupport::write_file(dir + "/_CONFIG.VRO", bytes));
  return dir;
}

uint32_t u16(const std::string& b, size_t at) {
  return static_cast<uint8_t>(b[at]) | (static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8);
}
int32_t i32(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (int k = 0; k < 4; ++k) v |= static_cast<uint32_t>(static_cast<uint8_t>(b[at + k])) << (8 * k);
  return static_cast<int32_t>(v);
}
void set_i32(std::string& b, size_t at, int32_t v) {
  for (int k = 0; k < 4; ++k) b[at + k] = static_cast<char>(static_cast<uint32_t>(v) >> (8 * k));
}
void flip(std::string& b, size_t at, size_t n) {
  for (size_t i = at; i < at + n && i < b.size(); ++i) b[i] = static_cast<char>(~b[i]);
}

// The game: _start calls S01 (vr_scr.vro) and S02 (vr_scr2.vro), shows BG1 (vr_gra.vro), plays
// music 1 (vr_bgm.vro), then sets V3 and idles.
const char* const kStart =
    "!V1=1\n"         // 1
    "@CALL S01\n"     // 2
    "@CALL S02\n"     // 3
    "@BG BG1,0\n"     // 4
    "@MUSIC 1\n"      // 5
    "!V3=3\n"         // 6
    "@LOOP V11<100000\n{\n!V11=V11+1\n@VSYNC\n}\n";

std::map<std::string, std::string> make_archives(const std::string& dir) {
  std::map<std::string, std::string> a;
  // (The build of vr_scr.vro warns that S02 is not in it.)
  EXPECT_EQ(testsupport::shell_in(dir, "'" + kTool + "' build -o vr_scr.vro _start.S S01.S"), 0)
      << testsupport::read_or_empty(dir + "/.err");
  EXPECT_EQ(testsupport::shell_in(dir, "'" + kTool + "' build -o vr_scr2.vro S02.S"), 0)
      << testsupport::read_or_empty(dir + "/.err");
  a["vr_scr.vro"] = testsupport::read_or_empty(dir + "/vr_scr.vro");
  a["vr_scr2.vro"] = testsupport::read_or_empty(dir + "/vr_scr2.vro");
  std::string error;
  vtool::ArchiveLayout kind1;
  kind1.kind_digit = '1';
  EXPECT_TRUE(vtool::BuildEngineArchive({{"BG1", picfix::vro(kW, kH, 0xFF336699), 0}, {"BG2", picfix::vro(8, 8, 0xFF996633), 0}},
                                        kind1, a["vr_gra.vro"], error))
      << error;
  std::string m01, m02;
  EXPECT_TRUE(vtool::encode_wady(vtool::make_sine(22050, 1, 1.0, 440, 12000), {}, m01));
  EXPECT_TRUE(vtool::encode_wady(vtool::make_sine(22050, 1, 0.2, 660, 12000), {}, m02));
  EXPECT_TRUE(vtool::BuildEngineArchive({{"M01", m01, 0}, {"M02", m02, 0}}, kind1, a["vr_bgm.vro"], error)) << error;
  return a;
}

// The damages: each gives what is wrong, in the engine's words, of the archive as built.
struct Damage {
  const char* what;
  std::function<std::string(std::string&)> hit;  // damages the bytes, gives the words after "is damaged: "
};

const Damage kDamages[] = {
    {"its letters hit", [](std::string& b) {
       flip(b, 0, 4);
       return std::string();  // the words of its kind
     }},
    {"its header's numbers hit", [](std::string& b) {
       const uint32_t r = u16(b, 4) ^ 0xFFFF;
       flip(b, 4, 4);
       return "its header gives records of " + std::to_string(r) + " bytes (an archive's records have 13 to 268)";
     }},
    {"a record of its table hit", [](std::string& b) {
       const uint32_t r = u16(b, 4), n = u16(b, 6);
       const int32_t offset = ~i32(b, 16 + r - 4);
       flip(b, 16 + r - 8, 8);  // the first record's size and offset
       return "record 1 of " + std::to_string(n) + " in its member table gives the offset " + std::to_string(offset);
     }},
    {"a name without its end", [](std::string& b) {
       const uint32_t r = u16(b, 4), n = u16(b, 6);
       for (uint32_t i = 0; i < r - 12; ++i) b[16 + i] = 'A';
       return "record 1 of " + std::to_string(n) + " in its member table has a name without its end";
     }},
    {"0 bytes", [](std::string& b) {
       b.clear();
       return std::string("it is empty (0 bytes)");
     }},
    {"its table zeroed", [](std::string& b) {
       const uint32_t r = u16(b, 4), n = u16(b, 6);
       for (size_t i = 16; i < 16 + static_cast<size_t>(r) * n; ++i) b[i] = '\0';
       return "record 1 of " + std::to_string(n) + " in its member table has no name";
     }},
};

struct Seen {
  int status = -1;
  std::string err, log;
  std::map<std::string, long> vars;
  uint32_t pixel = 0;
  double tone = 0;
};

Seen play(const std::string& dir) {
  Seen s;
  s.status = testsupport::shell_in(dir, "'" + kHeadless + "' --frames 40 --settings registry.ini --dump-vars vars.txt "
                                            "--shot 30:shot.png --audio heard.wav");
  s.err = testsupport::read_or_empty(dir + "/.err");
  s.log = sjis_to_utf8(testsupport::read_or_empty(dir + "/_LOG_ERR.TXT"));
  std::istringstream in(testsupport::read_or_empty(dir + "/vars.txt"));
  std::string name;
  long value = 0;
  while (in >> name >> value) s.vars[name] = value;
  const demotest::Shot shot = demotest::LoadShot(dir + "/shot.png");
  if (shot.ok()) s.pixel = shot.at(kW / 2, kH / 2);
  demotest::Audio audio;
  if (demotest::LoadAudio(dir + "/heard.wav", audio)) s.tone = demotest::ToneLevel(audio.window(0.1, 0.4), 440, kRate);
  return s;
}

std::vector<std::string> files_in(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

// Each archive of the engine's format, each damage: the archive is said once (on standard error
// and in the error log); a damaged vr_scr.vro refuses the start, naming it; the game goes on
// without the pictures or the music of a damaged vr_gra.vro or vr_bgm.vro, or the scripts of a
// damaged vr_scr2.vro, each said as maybe lying in it; a music archive whose letters alone were hit
// still plays. list and unpack say the engine's words and end with 1.
//
// Before, the rows said: vr_scr.vro with its letters hit, a record hit or its table zeroed
// "スクリプト_STARTがない" and "起動に必要なファイルがみつかりません。 (no _start in the script archives
// (vr_scr.vro))", with its header's numbers hit "vr_scr.vro is cut short (the file has 211 of at
// least 4293460044 bytes) ...", of 0 bytes "cut short (the file has 0 of at least 16 bytes)", with a
// name without its end "(vr_scr.vro in FOLDER is not a script archive)"; a damaged vr_scr2.vro
// "_start.s:3: スクリプト(S02)がない"; a damaged vr_gra.vro "not found: picture BG1", or nothing at
// all (a record hit); vr_bgm.vro nothing (its letters hit: the music played; a record hit, its
// table zeroed: silence), "not found: music M01 (vr_bgm)", or with its header hit "cut short (the
// file has 26604 of at least 4293656643 bytes)". list printed the table as it stood with status 0
// ("_START size -123 offset -55", two empty names), or "not an engine archive (no "VR" header)",
// "damaged archive: bad record size or unterminated name", or "cut short" of 4 GB; unpack "member
// BG1 lies outside the file, skipped" or "member 0 has an unusable name, skipped".
TEST(DamagedData, ADamagedEngineArchiveIsSaidOnceNamingTheFile) {
  std::string why;
  ASSERT_TRUE(demotest::HeadlessRunsGames(&why)) << why;
  const struct Archive {
    const char* file;
    const char* letters;  // the words of a foreign header
    int status;           // of varo-headless
    // The line that says a member the game then asks for (after "varo-headless: error: "), "" when
    // the start is refused.
    const char* member_line;
  } archives[] = {
      {"vr_scr.vro", "it does not begin as a script archive does (\"VRN0\")", 1, ""},
      {"vr_scr2.vro", "it does not begin as a script archive does (\"VRN0\")", 0,
       "_start.s:3: script S02: its archive vr_scr2.vro is damaged"},
      {"vr_gra.vro", "it does not begin as a picture archive does (\"VR\", then the kind digit 1)", 0,
       "_start.s:4: picture BG1: its archive vr_gra.vro is damaged"},
      {"vr_bgm.vro", "it does not begin as a music archive does (\"VR\")", 0,
       "_start.s:5: music M01: its archive vr_bgm.vro is damaged"},
  };
  for (const Archive& a : archives) {
    for (const Damage& d : kDamages) {
      SCOPED_TRACE(std::string(a.file) + ", " + d.what);
      const std::string dir = game_folder();
    std::string bytes, error;
      ASSERT_TRUE(testsupport::write_file(dir + "/registry.ini", "[Software\\Tarnwick\\VARO]\nVR_LOG_ERR=1\n"));
      ASSERT_TRUE(testsupport::write_file(dir + "/_start.S", kStart));
      ASSERT_TRUE(testsupport::write_file(dir + "/S01.S", "!V2=2\n@RETURN\n"));
      ASSERT_TRUE(testsupport::write_file(dir + "/S02.S", "!V4=4\n@RETURN\n"));
      std::map<std::string, std::string> built = make_archives(dir);
      std::string words = d.hit(built[a.file]);
      if (words.empty()) words = a.letters;
      // Music whose letters alone were hit is read all the same (the engine never checked them).
      const bool read_on = std::string(a.file) == "vr_bgm.vro" && words == a.letters;
      // A script archive that does not begin as one (empty, other letters) is skipped; with no
      // other holding _start, the start is refused all the same.
      const bool foreign = words == a.letters || built[a.file].empty();
      for (const auto& [file, archive] : built) ASSERT_TRUE(testsupport::write_file(dir + "/" + file, archive));

      const Seen s = play(dir);
      EXPECT_EQ(s.status, a.status) << s.err;
      const std::string line = std::string(a.file) + " is damaged: " + words;
      EXPECT_EQ(count(s.err, "varo-headless: error: " + line + "\n"), 1) << s.err;
      EXPECT_EQ(count(s.log, line + "\r\n"), 1) << s.log;
      // The one member asked for (none when a refused vr_scr.vro stops the start before any script).
      EXPECT_EQ(count(s.err, ": its archive " + std::string(a.file) + " is damaged\n"),
                read_on || (a.status == 1 && !foreign) ? 0 : 1)
          << s.err;
      EXPECT_EQ(count(s.err, "not found"), 0) << s.err;
      EXPECT_EQ(count(s.err, "\xe3\x81\x8c\xe3\x81\xaa\xe3\x81\x84"), 0) << s.err;  // "がない"
      EXPECT_EQ(count(s.err, "cut short"), 0) << s.err;
      if (a.status == 1) {
        // The start is refused, naming the damaged archive.
        EXPECT_EQ(count(s.err, "varo-headless: 起動に必要なファイルがみつかりません。 (" + line + ")\n"), 1) << s.err;
        if (foreign) {
          EXPECT_EQ(count(s.err, "varo-headless: error: script _START: its archive vr_scr.vro is damaged\n"),
                    1)
              << s.err;
        }
      } else {
        if (!read_on) {
          EXPECT_EQ(count(s.err, std::string("varo-headless: error: ") + a.member_line + "\n"), 1) << s.err;
        }
        // What lies in the other archives is not said, and the game goes on.
        EXPECT_EQ(s.vars.count("V3") ? s.vars.at("V3") : 0, 3) << "the game did not go on\n" << s.err;
        EXPECT_EQ(s.vars.count("V2") ? s.vars.at("V2") : 0, 2) << "S01";
        EXPECT_EQ(s.vars.count("V4") ? s.vars.at("V4") : 0, std::string(a.file) == "vr_scr2.vro" ? 0 : 4) << "S02";
        const bool bg1 = std::string(a.file) != "vr_gra.vro";
        EXPECT_EQ(demotest::Near(s.pixel, 0x336699, 2), bg1) << demotest::Hex(s.pixel);
        const bool music = std::string(a.file) != "vr_bgm.vro" || read_on;
        if (music) {
          EXPECT_GT(s.tone, 300);
        } else {
          EXPECT_LT(s.tone, 50);
        }
      }

      // varo-tool: the same words, status 1; what the engine keeps is listed and written.
      const int listed = testsupport::shell_in(dir, "'" + kTool + "' list " + a.file);
      const std::string list_out = testsupport::read_or_empty(dir + "/.out");
      const std::string list_err = testsupport::read_or_empty(dir + "/.err");
      EXPECT_EQ(listed, 1);
      EXPECT_EQ(list_err, "varo-tool: " + line + "\n");
      const int unpacked = testsupport::shell_in(dir, "'" + kTool + "' unpack " + a.file + " -o out");
      const std::string unpack_err = testsupport::read_or_empty(dir + "/.err");
      EXPECT_EQ(unpacked, 1);
      EXPECT_EQ(unpack_err, "varo-tool: " + line + "\n");
      if (read_on) {
        EXPECT_NE(list_out.find("M01 "), std::string::npos) << list_out;
        EXPECT_NE(list_out.find("M02 "), std::string::npos) << list_out;
        EXPECT_EQ(files_in(dir + "/out"), (std::vector<std::string>{"M01", "M02"}));
      } else {
        EXPECT_EQ(list_out, "");
        EXPECT_EQ(files_in(dir + "/out"), std::vector<std::string>{});
      }
    }
  }
}

// A music member whose stream header was hit, in an archive that is whole: said as a damaged
// member of vr_bgm.vro when it is asked for, with what is wrong; the other piece plays. list and
// unpack say it in the same words, and end with 1: unpack writes the other piece alone. (Before,
// they ended with 0 without a word, and unpack wrote the damaged M01.) Before, it said "music M01 (vr_bgm)
// is not in the engine's music format (varo-tool wady makes it)", naming no file, or, its length
// hit, "music M01 (vr_bgm) is cut short: 22050 of the 16799266 bytes of sound its header promises
// (16777216 missing)".
TEST(DamagedData, AMusicMemberWhoseHeaderWasHitIsSaidAsDamaged) {
  std::string why;
  ASSERT_TRUE(demotest::HeadlessRunsGames(&why)) << why;
  const struct Case {
    const char* what;
    std::function<void(std::string&)> hit;  // of the stream
    const char* said;
  } cases[] = {
      {"its channels", [](std::string& w) { w[6] = 7; }, "its header gives 7 channels (the player plays 1 or 2)"},
      {"its rate", [](std::string& w) { w[8] = w[9] = w[10] = w[11] = 0; },
       "its header gives 0 samples a second of 1 channel (the player plays 1 to 88200)"},
      {"its length", [](std::string& w) { w[15] = 0x01; },
       "its header promises 16799266 bytes of sound, and the member holds 22050"},
      {"its letters", [](std::string& w) { flip(w, 0, 4); },
       "it does not begin as music in the engine's format does (varo-tool wady makes it)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = game_folder();
    std::string bytes, error;
    ASSERT_TRUE(testsupport::write_file(dir + "/_start.S", "@MUSIC 1\n@SLEEP 100\n@MUSIC 2\n!V3=3\n"
                                                           "@LOOP V11<100000\n{\n!V11=V11+1\n@VSYNC\n}\n"));
    ASSERT_EQ(testsupport::shell_in(dir, "'" + kTool + "' build -o vr_scr.vro _start.S"), 0);
    std::string m01, m02;
    ASSERT_TRUE(vtool::encode_wady(vtool::make_sine(22050, 1, 1.0, 660, 12000), {}, m01));
    ASSERT_TRUE(vtool::encode_wady(vtool::make_sine(22050, 1, 1.0, 440, 12000), {}, m02));
    ASSERT_EQ(m01.size(), 48u + 22050u);
    c.hit(m01);
    vtool::ArchiveLayout kind1;
    kind1.kind_digit = '1';
    ASSERT_TRUE(vtool::BuildEngineArchive({{"M01", m01, 0}, {"M02", m02, 0}}, kind1, bytes, error)) << error;
    ASSERT_TRUE(testsupport::write_file(dir + "/vr_bgm.vro", bytes));
    const Seen s = play(dir);
    EXPECT_EQ(s.status, 0) << s.err;
    EXPECT_EQ(s.err, std::string("varo-headless: error: _start.s:1: music M01 in vr_bgm.vro is damaged: ") + c.said + "\n");
    EXPECT_GT(s.tone, 300) << "M02 did not play";
    const std::string member = std::string("member M01 in vr_bgm.vro is damaged: ") + c.said;
    EXPECT_EQ(testsupport::shell_in(dir, "'" + kTool + "' list vr_bgm.vro"), 1);
    EXPECT_EQ(testsupport::read_or_empty(dir + "/.err"), "varo-tool: " + member + "\n");
    EXPECT_NE(testsupport::read_or_empty(dir + "/.out").find("\nM01 "), std::string::npos) << "M01 is listed";
    EXPECT_EQ(testsupport::shell_in(dir, "'" + kTool + "' unpack vr_bgm.vro -o out"), 1);
    EXPECT_EQ(testsupport::read_or_empty(dir + "/.err"), "varo-tool: " + member + ", skipped\n");
    EXPECT_FALSE(std::filesystem::exists(dir + "/out/M01"));
    EXPECT_EQ(testsupport::read_or_empty(dir + "/out/M02"), m02);
  }
}

// A picture member is checked by list and unpack as the engine loads it: from its header, as many
// packed bytes as the header asks for, bounded by the end of the file and not by the size the
// member table gives. A table that gives fewer or more bytes than the picture's changes nothing
// (the engine shows it, list and unpack say nothing); a header that asks for more than the file
// holds is a picture that does not decode, said so by the engine and by both. (A check that read
// the member by its table's size said the first a damaged member.)
TEST(DamagedData, APictureMemberIsCheckedAsTheEngineLoadsItWhateverSizeItsTableGives) {
  std::string why;
  ASSERT_TRUE(demotest::HeadlessRunsGames(&why)) << why;
  const std::string bg1 = picfix::vro(kW, kH, 0xFF336699), bg2 = picfix::vro(8, 8, 0xFF996633);
  const std::string undecodable =
      "BG1 (vr_gra.vro) cannot be decoded (it is not a picture in the engine's format, or it is damaged)";
  const struct Case {
    const char* what;
    std::function<void(std::string&)> hit;  // of the archive
    bool damaged;
  } cases[] = {
      {"its table gives 16 bytes of it", [](std::string& b) { set_i32(b, 16 + u16(b, 4) - 8, 16); }, false},
      {"its table gives it and BG2", [&](std::string& b) {
         set_i32(b, 16 + u16(b, 4) - 8, static_cast<int32_t>(bg1.size() + bg2.size()));
       }, false},
      {"its header asks for more than the file holds", [](std::string& b) {
         const size_t at = static_cast<size_t>(i32(b, 16 + u16(b, 4) - 4));
         set_i32(b, at + 4, i32(b, at + 4) + static_cast<int32_t>(b.size()));
       }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = game_folder();
    ASSERT_TRUE(testsupport::write_file(dir + "/_start.S", "@BG BG1,0\n!V3=3\n@LOOP V11<100000\n{\n!V11=V11+1\n"
                                                           "@VSYNC\n}\n"));
    ASSERT_EQ(testsupport::shell_in(dir, "'" + kTool + "' build -o vr_scr.vro _start.S"), 0);
    vtool::ArchiveLayout kind1;
    kind1.kind_digit = '1';
    std::string bytes, error;
    ASSERT_TRUE(vtool::BuildEngineArchive({{"BG1", bg1, 0}, {"BG2", bg2, 0}}, kind1, bytes, error)) << error;
    c.hit(bytes);
    ASSERT_TRUE(testsupport::write_file(dir + "/vr_gra.vro", bytes));
    const Seen s = play(dir);
    EXPECT_EQ(s.status, 0) << s.err;
    EXPECT_EQ(s.err, c.damaged ? "varo-headless: error: _start.s:1: picture " + undecodable + "\n" : "");
    EXPECT_EQ(demotest::Near(s.pixel, 0x336699, 2), !c.damaged) << demotest::Hex(s.pixel);
    const std::string member = "member BG1 in vr_gra.vro cannot be decoded (it is not a picture in the engine's "
                               "format, or it is damaged)";
    EXPECT_EQ(testsupport::shell_in(dir, "'" + kTool + "' list vr_gra.vro"), c.damaged ? 1 : 0);
    EXPECT_EQ(testsupport::read_or_empty(dir + "/.err"), c.damaged ? "varo-tool: " + member + "\n" : "");
    EXPECT_EQ(testsupport::read_or_empty(dir + "/.out").find(" damaged") != std::string::npos, c.damaged);
    EXPECT_EQ(testsupport::shell_in(dir, "'" + kTool + "' unpack vr_gra.vro -o out"), c.damaged ? 1 : 0);
    EXPECT_EQ(testsupport::read_or_empty(dir + "/.err"), c.damaged ? "varo-tool: " + member + ", skipped\n" : "");
    const std::vector<std::string> written = c.damaged ? std::vector<std::string>{"BG2"}
                                                       : std::vector<std::string>{"BG1", "BG2"};
    EXPECT_EQ(files_in(dir + "/out"), written);
    EXPECT_EQ(testsupport::read_or_empty(dir + "/out/BG2"), bg2);
  }
}
