// Damaged compiled scripts and definition files, and what is said once, through the real engine:
// small games built with "varo-tool build", one member of an archive damaged with the byte
// operations of the damage sweep (tests/long/damage_sweep.py), run by varo-headless. A member that
// is not what the compiler writes is refused and said as damaged, naming it and its archive, once a
// run; one line said again and again (a missing script called in a loop) is said once.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "config_writer.h"
#include "engine_archive_writer.h"
#include "graphics/picture_fixtures.h"
#include "kit_archive_writer.h"
#include "sound_writer.h"
#include "core/engine_archive.h"
#include "support/test_support.h"

namespace {

const std::string kHeadless = std::string(VARO_BINARY_DIR) + "/src/varo-headless";
const std::string kTool = std::string(VARO_BINARY_DIR) + "/tools/varo-tool";

using testsupport::count;

// The damages of the sweep, on a member at offset off of size bytes of an archive file.
enum class Damage {
  none,
  header_hit,   // bytes 4..5 of the member flipped: its code size
  code_hit,     // byte 18 flipped: the length of its first record
  tail_zeroed,  // its last third zeroed
  middle_hit,   // 16 bytes flipped in its middle (a picture)
};

void damage(std::string& file, int32_t off, int32_t size, Damage how) {
  auto flip = [&](int32_t at, int32_t n) {
    for (int32_t i = at; i < at + n && i < static_cast<int32_t>(file.size()); ++i)
      file[static_cast<size_t>(i)] = static_cast<char>(file[static_cast<size_t>(i)] ^ 0xFF);
  };
  switch (how) {
    case Damage::none: break;
    case Damage::header_hit: flip(off + 4, 2); break;
    case Damage::code_hit: flip(off + 18, 1); break;
    case Damage::tail_zeroed:
      for (int32_t i = off + size * 2 / 3; i < off + size; ++i) file[static_cast<size_t>(i)] = '\0';
      break;
    case Damage::middle_hit: flip(off + size / 2, 16); break;
  }
}

// Definition files with a comment on their second line: the compiler marks the lines that follow
// it in the code, so that a data file has records too.
const std::map<std::string, std::string> kCommonSources = {
    {"_bgset.S", "#RULE_BG\n// the rooms\n#HEYA\nBACK\nGOOD,10,20\n"},
    {"_object.S",
     "#RULE_ETC\n// the effect objects\n:SPARK\nTYPE:ABS\nGRA_C:GOOD,1\nX10,Y10,P1,W5,E\n:OTHER\nTYPE:ABS\n"
     "GRA_C:BACK,1\nX20,Y20,P1,W5,E\n:THIRD\nTYPE:ABS\nGRA_C:GOOD,1\nX30,Y30,P1,W5,E\n"},
    {"s02.S", "!V5=5\nText of the second script.\n@BG BACK,0\n!V6=6\n"},
    {"s13.S", "@CV MI\nThe voice plays.\n@UNTIL CV\n!V7=7\nAnother line of text to give it strings.\n"},
};

const char* const kIdle = "@LOOP V10<100000\n{\n!V10=V10+1\n@VSYNC\n}\n";
// The same outside a block: a dropped script that is refused leaves the story where it was, at the
// top level.
const char* const kIdleAtTop = ":IDLE\n@VSYNC\n@GO IDLE\n";

std::string settings_file() {
  std::string bytes, error;
  EXPECT_TRUE(vtool::BuildConfigFile("GameName = damscr\nWindowTitle = damscr\nScreenWidth = 160\n"
                                     "ScreenHeight = 120\n",
                                     bytes, error))
      << error;
  return bytes;
}

// A changed picture of the engine's format: flipped bytes in its packed data.
std::string picture_archive() {
  std::vector<uint8_t> px(64 * 48 * 4);
  for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>((i * 37) ^ (i >> 5));
  const std::vector<vtool::ArchiveMemberInput> members = {
      {"BACK", picfix::vro(160, 120, 0xFF204060), 0},
      {"GOOD", picfix::vro(16, 16, 0xFFFF0000), 0},
      {"GOOD1", picfix::vro(16, 16, 0xFF00FF00), 0},
      {"BACK1", picfix::vro(16, 16, 0xFF0000FF), 0},
      {"BROKEN", vtool::encode_vro_image_best(px.data(), 64, 48), 0}};
  vtool::ArchiveLayout layout;
  layout.kind_digit = '1';
  std::string bytes, error;
  EXPECT_TRUE(vtool::BuildEngineArchive(members, layout, bytes, error)) << error;
  return bytes;
}

// Builds the game with the start script given, damages member of archive, runs it with the input
// lines; standard error goes to dir/.err. The exit status.
int play(const std::string& start, const std::string& archive, const std::string& member, Damage how,
         const std::vector<std::string>& input, std::string& err) {
  const std::string dir = testsupport::make_temp_dir("damscr");
  EXPECT_TRUE(testsupport::write_file(dir + "/_CONFIG.VRO", settings_file()));
  EXPECT_TRUE(testsupport::write_file(dir + "/vr_gra.vro", picture_archive()));
  std::string voices;
  std::string tone;
  EXPECT_TRUE(vtool::encode_ogg_vorbis(vtool::make_sine(22050, 1, 0.3, 880, 8000), tone));
  EXPECT_TRUE(vtool::write_kit_archive({{"MI.ogg", tone}}, {}, voices));
  EXPECT_TRUE(testsupport::write_file(dir + "/vr_cv.vro", voices));
  std::string sources = "_start.S";
  EXPECT_TRUE(testsupport::write_file(dir + "/_start.S", start));
  for (const auto& [name, text] : kCommonSources) {
    EXPECT_TRUE(testsupport::write_file(dir + "/" + name, text));
    sources += " " + name;
  }
  EXPECT_EQ(testsupport::shell_in(dir, "'" + kTool + "' build -o vr_scr.vro " + sources), 0)
      << testsupport::read_or_empty(dir + "/.err");
  std::string bytes;
  EXPECT_TRUE(testsupport::read_file(dir + "/" + archive, bytes));
  if (how != Damage::none) {
    ArchiveSlot listing;
    EXPECT_TRUE(ParseEngineArchiveTable(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), bytes.size(),
                                        archive == "vr_gra.vro" ? EngineArchivePicture : EngineArchiveScript, listing));
    bool found = false;
    for (int i = 0; i < listing.count; ++i)
      if (listing.names[static_cast<size_t>(i)] == member) {
        damage(bytes, listing.offsets[static_cast<size_t>(i)], listing.sizes[static_cast<size_t>(i)], how);
        found = true;
      }
    EXPECT_TRUE(found) << member;
    EXPECT_TRUE(testsupport::write_file(dir + "/" + archive, bytes));
  }
  std::string lines;
  for (const std::string& l : input) lines += l + "\n";
  EXPECT_TRUE(testsupport::write_file(dir + "/input.txt", lines));
  const int status =
      testsupport::shell_in(dir, "'" + kHeadless + "' --frames 200 --input input.txt --settings registry.ini");
  err = testsupport::read_or_empty(dir + "/.err");
  return status;
}

}  // namespace

// Each row: the member damaged (or none) and how, the start script, the input, the exit status,
// what standard error must say exactly once (after "varo-headless: ") and what it must not say.
// Before, the rows said: the damaged _start "起動に必要なファイルがみつかりません。 (no _start in the
// script archives (vr_scr.vro))"; the damaged _bgset "スクリプト_BGSETがない" (and later "not found:
// background composite #HEYA (no such entry in _bgset)"); the damaged _object
// nothing (its effect objects ran on the lines left); the script with its tail zeroed and the one
// whose first record was hit nothing (they ran, on garbage); the missing script called in a loop
// "_start.s:4: スクリプト(NOPE)がない" 5 times; the damaged picture drawn by three commands 3 times.
TEST(DamagedScripts, ADamagedMemberIsRefusedAndSaidOnceNamingItAndItsArchive) {
  const struct Case {
    const char* what;
    std::string start;
    std::string archive, member;
    Damage how;
    std::vector<std::string> input;
    int status;
    std::vector<std::string> said;
    std::vector<std::string> unsaid;
  } cases[] = {
      // What the compiler writes passes: the same game undamaged says nothing of its files.
      {"the game undamaged", std::string("@BG #HEYA,0\n@OBJECT SPARK,0\n") + kIdleAtTop, "", "", Damage::none,
       {"10 drop s13.s", "40 click 80 60", "70 click 80 60", "100 drop s02.s", "130 click 80 60", "160 click 80 60"},
       0, {}, {"damaged", "not found", "broken", "スクリプト"}},
      {"_start with its header hit", "!V1=1\n", "vr_scr.vro", "_START", Damage::header_hit, {}, 1,
       {"起動に必要なファイルがみつかりません。 (_start in vr_scr.vro is damaged: its header gives a code of ",
        "error: script _START in vr_scr.vro is damaged: its header gives a code of "},
       {"no _start"}},
      {"_bgset with its header hit", std::string("@BG #HEYA,0\n") + kIdle, "vr_scr.vro", "_BGSET",
       Damage::header_hit, {}, 0,
       {"error: definition file _BGSET in vr_scr.vro is damaged: its header gives a code of ",
        "error: _start.s:1: background composite #HEYA: its definition file _BGSET in vr_scr.vro is damaged: its "
        "header gives a code of "},
       {"スクリプト", "not found"}},
      {"_object with its tail zeroed, started from two lines",
       std::string("@OBJECT SPARK,0\n@VSYNC\n@OBJECT OTHER,1\n") + kIdle, "vr_scr.vro", "_OBJECT",
       Damage::tail_zeroed, {}, 0,
       {"error: _start.s:1: definition file _OBJECT in vr_scr.vro is damaged: its "},
       {"_start.s:3", "漫符"}},
      {"a script with its tail zeroed, dropped on the window", kIdleAtTop, "vr_scr.vro", "S13", Damage::tail_zeroed,
       {"10 drop s13.s", "60 click 80 60", "90 click 80 60"}, 0,
       {"error: script S13 in vr_scr.vro is damaged: "},
       {"voice", "スクリプト"}},
      {"a script whose first record's length was hit, dropped twice", kIdleAtTop, "vr_scr.vro", "S02", Damage::code_hit,
       {"10 drop s02.s", "40 drop s02.s"}, 0,
       {"error: script S02 in vr_scr.vro is damaged: its records do not end where its code ends"},
       {"スクリプト", "broken compiled code"}},
      {"one missing script called again and again from one line",
       std::string("!V1=0\n@LOOP V1<5\n{\n@CALL NOPE\n!V1=V1+1\n@VSYNC\n}\n") + kIdle, "", "", Damage::none, {}, 0,
       {"error: _start.s:4: スクリプト(NOPE)がない"},
       {}},
      {"a damaged picture drawn by three commands",
       std::string("@BG BROKEN,0\n@BG BACK,0\n@BG BROKEN,0\n@VSYNC\n@BG BROKEN,0\n") + kIdle, "vr_gra.vro", "BROKEN",
       Damage::middle_hit, {}, 0,
       {"error: _start.s:1: picture BROKEN (vr_gra.vro) cannot be decoded (it is not a picture in the engine's "
        "format, or it is damaged)"},
       {"_start.s:3", "_start.s:5", "not found"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string err;
    EXPECT_EQ(play(c.start, c.archive, c.member, c.how, c.input, err), c.status) << err;
    for (const std::string& piece : c.said)
      EXPECT_EQ(count(err, "varo-headless: " + piece), 1) << piece << "\nin\n" << err;
    for (const std::string& word : c.unsaid) EXPECT_EQ(err.find(word), std::string::npos) << word << "\nin\n" << err;
    // No line is said twice.
    std::map<std::string, int> lines;
    for (size_t at = 0, nl; (nl = err.find('\n', at)) != std::string::npos; at = nl + 1)
      EXPECT_EQ(++lines[err.substr(at, nl - at)], 1) << err.substr(at, nl - at) << "\nin\n" << err;
  }
}
