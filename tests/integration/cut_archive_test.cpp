// Archives cut short through the real engine: a small game made with our tools, one of its archives
// cut at a chosen byte, run by varo-headless. What is said on standard error (and in the error
// log) is read, and what lies whole in the archive is checked to still load: a script's variable
// in the dump, a picture's pixel in a screenshot, an effect's tone in the written sound.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "config_writer.h"
#include "core/engine_archive.h"
#include "engine_archive_writer.h"
#include "graphics/picture_fixtures.h"
#include "integration/demo_support.h"
#include "kit_archive_writer.h"
#include "platform/image_decode.h"
#include "platform/sjis.h"
#include "sound_writer.h"
#include "support/test_support.h"
#include "vro_image_encoder.h"

namespace {

const std::string kHeadless = std::string(VARO_BINARY_DIR) + "/src/varo-headless";
const std::string kTool = std::string(VARO_BINARY_DIR) + "/tools/varo-tool";
constexpr int kW = 160, kH = 120, kRate = 44100;

int run(const std::string& dir, const std::string& cmd) {
  const int rc = std::system(("cd '" + dir + "' && " + cmd + " >.out 2>.err").c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

using testsupport::count;

std::string n(uint64_t v) { return std::to_string(v); }

std::string ogg_tone(double seconds, double hz) {
  std::string out;
  vtool::encode_ogg_vorbis(vtool::make_sine(22050, 1, seconds, hz, 8000), out, 0.5f);
  return out;
}

// The game: _start calls S01 (whole in every case), shows BG1 and plays the effect A, waits 30
// frames, then calls S02, shows BG2 and plays B, and sets V3. In each archive the second member
// (S02, BG2, B) is the last: a file cut at its end loses that member first.
const char* const kStart =
    "!V1=1\n"          // 1
    "@CALL S01\n"      // 2
    "@BG BG1,0\n"      // 3
    "@SE A\n"          // 4
    "@LOOP V10<30\n"   // 5
    "{\n"              // 6
    "!V10=V10+1\n"     // 7
    "@VSYNC\n"         // 8
    "}\n"              // 9
    "@CALL S02\n"      // 10
    "@BG BG2,0\n"      // 11
    "@SE B\n"          // 12
    "!V3=3\n"          // 13
    "@LOOP V11<100000\n{\n!V11=V11+1\n@VSYNC\n}\n";

// Cuts `by` bytes off an archive (file, of `members` members) whose last member alone then lies
// past its end: the archive line and the member's line (its place, kind and name given) that the
// engine must say, without the program's prefix.
std::vector<std::string> cut_last_member(std::string& archive, const std::string& file, int members, size_t by,
                                         const std::string& member) {
  const uint64_t end = archive.size(), has = end - by;
  archive.resize(has);
  return {"error: " + file + " is cut short (the file has " + n(has) + " of its " + n(end) + " bytes): 1 of its " +
              n(members) + " members lies past its end",
          "error: " + member + " lies past the end of its archive " + file + " (it ends at byte " + n(end) +
              " of the file, which has " + n(has) + " bytes)"};
}

// The bytes of the member table of an archive as read (its record size times its records).
uint64_t gra_records_size(const ArchiveSlot& slot) {
  return slot.cut.needed > 16 && !slot.offsets.empty() ? static_cast<uint64_t>(slot.offsets[0]) - 16 : 0;
}

struct Game {
  std::string dir;
  std::string scr, gra, se;  // the archives as built
  ArchiveSlot scr_table, gra_table;
};

Game make_game(bool se_table_first) {
  Game g;
  g.dir = testsupport::make_temp_dir("cutgame");
  std::string bytes, error;
  EXPECT_TRUE(vtool::BuildConfigFile("GameName = cutgame\nWindowTitle = cutgame\nScreenWidth = 160\nScreenHeight = 120\n",
                                     bytes, error))
      << error;
  testsupport::write_file(g.dir + "/_CONFIG.VRO", bytes);
  testsupport::write_file(g.dir + "/registry.ini", "[Software\\Tarnwick\\VARO]\nVR_LOG_ERR=1\n");
  testsupport::write_file(g.dir + "/_start.S", kStart);
  testsupport::write_file(g.dir + "/S01.S", "!V2=2\n@RETURN\n");
  testsupport::write_file(g.dir + "/S02.S", "!V4=4\n@RETURN\n");
  EXPECT_EQ(run(g.dir, "'" + kTool + "' build -o vr_scr.vro _start.S S01.S S02.S"), 0);
  testsupport::read_file(g.dir + "/vr_scr.vro", g.scr);
  vtool::ArchiveLayout pictures;
  pictures.kind_digit = '1';
  EXPECT_TRUE(vtool::BuildEngineArchive({{"BG1", picfix::vro(kW, kH, 0xFF336699), 0},
                                         {"BG2", picfix::vro(kW, kH, 0xFF996633), 0}},
                                        pictures, g.gra, error))
      << error;
  vtool::KitArchiveOptions se_options;
  se_options.header_block_first = se_table_first;
  EXPECT_TRUE(vtool::write_kit_archive({{"A.ogg", ogg_tone(0.5, 990)}, {"B.ogg", ogg_tone(0.5, 1320)}}, se_options, g.se));
  EXPECT_TRUE(ParseEngineArchiveTable(reinterpret_cast<const uint8_t*>(g.scr.data()), g.scr.size(), g.scr.size(),
                                      EngineArchiveScript, g.scr_table));
  EXPECT_TRUE(ParseEngineArchiveTable(reinterpret_cast<const uint8_t*>(g.gra.data()), g.gra.size(), g.gra.size(),
                                      EngineArchivePicture, g.gra_table));
  return g;
}

struct Seen {
  int status = -1;
  std::string err, log;
  std::map<std::string, long> vars;
  uint32_t pixel = 0;     // the middle of frame 20
  double tone_a = 0;      // the level of A's tone between frames 6 and 27
};

Seen play(const Game& g) {
  Seen s;
  s.status = run(g.dir, "'" + kHeadless + "' --frames 50 --settings registry.ini --dump-vars vars.txt --shot 20:shot.png "
                        "--audio heard.wav");
  testsupport::read_file(g.dir + "/.err", s.err);
  s.log = sjis_to_utf8(testsupport::read_or_empty(g.dir + "/_LOG_ERR.TXT"));
  std::istringstream in(testsupport::read_or_empty(g.dir + "/vars.txt"));
  std::string name;
  long value = 0;
  while (in >> name >> value) s.vars[name] = value;
  const demotest::Shot shot = demotest::LoadShot(g.dir + "/shot.png");
  if (shot.ok()) s.pixel = shot.at(kW / 2, kH / 2);
  demotest::Audio audio;
  if (demotest::LoadAudio(g.dir + "/heard.wav", audio)) s.tone_a = demotest::ToneLevel(audio.window(0.1, 0.45), 990, kRate);
  return s;
}

}  // namespace

// An archive cut short is said once, when it is opened, with the file and how many of its members
// lie past its end (or that its table is cut); a command that asks for a member past the end says
// so, with its place, instead of "not found"; the members that lie whole still load.
TEST(DamagedData, AnArchiveCutShortIsSaidOnceAndItsWholeMembersStillLoad) {
  std::string why;
  ASSERT_TRUE(demotest::HeadlessRunsGames(&why)) << why;
  const struct Case {
    const char* what;
    bool se_table_first;
    // Cuts one archive of the game; gives the lines standard error must hold once each (the first
    // is the archive line, also in the error log), and the exit status.
    std::function<std::vector<std::string>(Game&, int&)> cut;
    bool scripts_run, s02_runs, bg1_shows, a_plays;  // what still loads
  } cases[] = {
      {"vr_scr.vro cut through a script", false,
       [](Game& g, int&) { return cut_last_member(g.scr, "vr_scr.vro", 3, 5, "_start.s:10: script S02"); }, true,
       false, true, true},
      {"vr_gra.vro cut through a picture", false,
       [](Game& g, int&) { return cut_last_member(g.gra, "vr_gra.vro", 2, 5, "_start.s:11: picture BG2"); }, true, true,
       true, true},
      {"vr_se.vro (its table first) cut through an effect", true,
       [](Game& g, int&) { return cut_last_member(g.se, "vr_se.vro", 2, 20, "_start.s:12: sound effect vr_se\\B.ogg"); },
       true, true, true, true},
      {"vr_se.vro (its table last, as varo-tool kit-archive writes it) cut", false,
       [](Game& g, int&) {
         const uint64_t end = g.se.size(), has = end - 20;
         g.se.resize(has);
         return std::vector<std::string>{
             "error: vr_se.vro is cut short (the file has " + n(has) + " of at least " + n(end) +
                 " bytes): its member table is cut, so none of its members can be read",
             // Its table may have named them: they are said as lying in it, never as missing.
             "error: _start.s:4: sound effect vr_se\\A.ogg: its archive vr_se.vro is cut short",
             "error: _start.s:12: sound effect vr_se\\B.ogg: its archive vr_se.vro is cut short"};
       },
       true, true, true, false},
      {"vr_gra.vro cut through its table", false,
       [](Game& g, int&) {
         // BG1's record (R = 16) lies whole, BG2's is cut.
         const uint64_t has = 16 + 16 + 5, bg1_end = g.gra_table.offsets[0] + g.gra_table.sizes[0];
         g.gra.resize(has);
         return std::vector<std::string>{
             "error: vr_gra.vro is cut short (the file has " + n(has) + " of at least " + n(bg1_end) +
                 " bytes): its member table is cut, so none of its 2 members can be read",
             "error: _start.s:3: picture BG1 lies past the end of its archive vr_gra.vro (it ends at byte " +
                 n(bg1_end) + " of the file, which has " + n(has) + " bytes)",
             "error: _start.s:11: picture BG2: its archive vr_gra.vro is cut short"};
       },
       true, true, false, true},
      {"vr_scr.vro cut through _start", false,
       [](Game& g, int& status) {
         const uint64_t has = g.scr_table.offsets[0] + 10, start_end = g.scr_table.offsets[0] + g.scr_table.sizes[0];
         const uint64_t end = g.scr.size();
         g.scr.resize(has);
         status = 1;
         const std::string start = "_start lies past the end of its archive vr_scr.vro (it ends at byte " +
                                   n(start_end) + " of the file, which has " + n(has) + " bytes)";
         return std::vector<std::string>{
             "error: vr_scr.vro is cut short (the file has " + n(has) + " of its " + n(end) +
                 " bytes): 3 of its 3 members lie past its end",
             // The player's message, and why on standard error.
             "varo-headless: 起動に必要なファイルがみつかりません。 (" + start + ")\n"};
       },
       false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Game g = make_game(c.se_table_first);
    int status = 0;
    const std::vector<std::string> said = c.cut(g, status);
    ASSERT_TRUE(testsupport::write_file(g.dir + "/vr_scr.vro", g.scr));
    ASSERT_TRUE(testsupport::write_file(g.dir + "/vr_gra.vro", g.gra));
    ASSERT_TRUE(testsupport::write_file(g.dir + "/vr_se.vro", g.se));
    const Seen s = play(g);
    EXPECT_EQ(s.status, status) << s.err;
    for (const std::string& line : said)
      EXPECT_EQ(count(s.err, line.back() == '\n' ? line : "varo-headless: " + line + "\n"), 1) << line << "\n" << s.err;
    // The archive line goes to the error log too, once.
    EXPECT_EQ(count(s.log, said[0].substr(7) + "\r\n"), 1) << s.log;
    // A whole member is never said, and no member of the cut archive is said as missing.
    EXPECT_EQ(count(s.err, "S01"), 0) << s.err;
    EXPECT_EQ(count(s.err, "not found"), 0) << s.err;
    if (c.scripts_run) {
      EXPECT_EQ(s.vars.count("V2") ? s.vars.at("V2") : 0, 2) << "S01 did not run";
      EXPECT_EQ(s.vars.count("V3") ? s.vars.at("V3") : 0, 3) << "the game did not go on";
      EXPECT_EQ(s.vars.count("V4") ? s.vars.at("V4") : 0, c.s02_runs ? 4 : 0) << "S02";
    }
    if (c.bg1_shows) EXPECT_TRUE(demotest::Near(s.pixel, 0x336699, 2)) << demotest::Hex(s.pixel);
    if (c.scripts_run && !c.bg1_shows) EXPECT_FALSE(demotest::Near(s.pixel, 0x336699, 2)) << demotest::Hex(s.pixel);
    if (c.a_plays) EXPECT_GT(s.tone_a, 300);
    if (c.scripts_run && !c.a_plays) EXPECT_LT(s.tone_a, 50);
  }
}

// Every other kind of member read through the archives, each lying past the end of its archive
// cut short: a definition file, music from vr_bgm.vro, a voice, a PNG picture and a frame of a
// background animation from kit-format archives. Each command says its member with its place, each archive is said once, and the
// music that lies whole plays.
TEST(DamagedData, EveryKindOfMemberPastTheEndIsSaidWithItsPlace) {
  std::string why;
  ASSERT_TRUE(demotest::HeadlessRunsGames(&why)) << why;
  const std::string dir = testsupport::make_temp_dir("cutgame");
  std::string bytes, error;
  ASSERT_TRUE(vtool::BuildConfigFile("GameName = cutgame\nWindowTitle = cutgame\nScreenWidth = 160\nScreenHeight = 120\n",
                                     bytes, error))
      << error;
  ASSERT_TRUE(testsupport::write_file(dir + "/_CONFIG.VRO", bytes));
  ASSERT_TRUE(testsupport::write_file(dir + "/_start.S",
                                      "@MUSIC 1\n"         // 1
                                      "@SLEEP 500\n"       // 2
                                      "@MUSIC 2\n"         // 3
                                      "@CV V1\n"           // 4
                                      "@BG PG1,0\n"        // 5
                                      "@CLICKMAP TOWN\n"   // 6
                                      "{\n<P\n!V13=1\n}\n"
                                      "@BG_ANIM OP,0\n"
                                      "!V3=3\n"
                                      "@LOOP V11<100000\n{\n!V11=V11+1\n@VSYNC\n}\n"));
  ASSERT_TRUE(testsupport::write_file(dir + "/_MAP.S", "#RULE_MAP_OLD\n:TOWN\nTYPE:0\n0,0,0,160,100\n"));
  ASSERT_EQ(run(dir, "'" + kTool + "' build -o vr_scr.vro _start.S _MAP.S"), 0);
  std::string wady1, wady2;
  ASSERT_TRUE(vtool::encode_wady(vtool::make_sine(22050, 1, 1.0, 440, 12000), {}, wady1));
  ASSERT_TRUE(vtool::encode_wady(vtool::make_sine(22050, 1, 1.0, 660, 12000), {}, wady2));
  vtool::ArchiveLayout music;
  music.kind_digit = '1';
  std::string bgm;
  ASSERT_TRUE(vtool::BuildEngineArchive({{"M01", wady1, 0}, {"M02", wady2, 0}}, music, bgm, error)) << error;
  ASSERT_TRUE(testsupport::write_file(dir + "/vr_bgm.vro", bgm));
  // Kit-format archives with their table first, so that a cut loses the last member (V1, PG1,
  // OP2: the background animation shows OP1 and, when it comes to OP2, says it once and loops).
  vtool::KitArchiveOptions first;
  first.header_block_first = true;
  std::string cv, pg;
  ASSERT_TRUE(vtool::write_kit_archive({{"V0.ogg", ogg_tone(0.3, 990)}, {"V1.ogg", ogg_tone(0.3, 1320)}}, first, cv));
  ASSERT_TRUE(vtool::write_kit_archive({{"PG0.png", picfix::png(kW, kH, 0xFF112233)},
                                        {"PG1.png", picfix::png(kW, kH, 0xFF445566)}},
                                       first, pg));
  ASSERT_TRUE(testsupport::write_file(dir + "/vr_cv.vro", cv));
  ASSERT_TRUE(testsupport::write_file(dir + "/vr_pg.vro", pg));
  std::vector<uint8_t> jpeg;
  ASSERT_TRUE(encode_jpeg(picfix::flat(kW, kH, 0xFF405060).data(), kW, kH, kW * 4, 90, false, false, &jpeg));
  const std::string frame(jpeg.begin(), jpeg.end());
  std::string jpg;
  ASSERT_TRUE(vtool::write_kit_archive({{"OP1.JPG", frame}, {"OP2.JPG", frame}}, first, jpg));
  ASSERT_TRUE(testsupport::write_file(dir + "/vr_jpg.vro", jpg));
  // Each archive loses its last 5 bytes: its last member.
  const std::map<std::string, std::string> member_of = {{"vr_scr.vro", "_start.s:6: definition file _MAP"},
                                                        {"vr_bgm.vro", "_start.s:3: music M02 (vr_bgm)"},
                                                        {"vr_cv.vro", "_start.s:4: voice vr_cv\\V1.ogg"},
                                                        {"vr_pg.vro", "_start.s:5: picture vr_pg\\PG1.png"},
                                                        {"vr_jpg.vro", "animation frame vr_jpg\\OP2.JPG"}};
  std::vector<std::string> said;
  for (const auto& [name, member] : member_of) {
    std::string archive;
    ASSERT_TRUE(testsupport::read_file(dir + "/" + name, archive));
    for (const std::string& line : cut_last_member(archive, name, 2, 5, member))
      said.push_back("varo-headless: " + line + "\n");
    ASSERT_TRUE(testsupport::write_file(dir + "/" + name, archive));
  }
  ASSERT_EQ(run(dir, "'" + kHeadless + "' --frames 60 --dump-vars vars.txt --audio heard.wav"), 0);
  const std::string err = testsupport::read_or_empty(dir + "/.err");
  for (const std::string& line : said) EXPECT_EQ(count(err, line), 1) << line << err;
  EXPECT_EQ(count(err, "not found"), 0) << err;
  EXPECT_NE(testsupport::read_or_empty(dir + "/vars.txt").find("V3 3\n"), std::string::npos) << "the game did not go on";
  // M01 lies whole and plays.
  demotest::Audio audio;
  ASSERT_TRUE(demotest::LoadAudio(dir + "/heard.wav", audio));
  EXPECT_GT(demotest::ToneLevel(audio.window(0.1, 0.45), 440, kRate), 300);
}

// A member that a cut archive may hold is said once, as lying in that archive or past its end,
// naming the archive, never as missing: a picture that the settings ask for at start (the
// click-wait icon SYS_CLICKW, looked up quietly and said after), pictures, music, the start
// script, a definition file that a command needs (in a second script archive), and a voice, a PNG picture and an animation frame of a kit-format archive (whose
// table, at its end, any cut loses). What lies whole before the cut still loads.
TEST(DamagedData, AMemberOfACutArchiveIsSaidAsLyingInItNeverAsMissing) {
  std::string why;
  ASSERT_TRUE(demotest::HeadlessRunsGames(&why)) << why;
  const std::string base = testsupport::make_temp_dir("cutgame");
  std::string bytes, error;
  ASSERT_TRUE(vtool::BuildConfigFile("GameName = cutgame\nWindowTitle = cutgame\nScreenWidth = 160\n"
                                     "ScreenHeight = 120\nClickWaitIconFrames = 1\n",
                                     bytes, error))
      << error;
  std::map<std::string, std::string> files = {{"_CONFIG.VRO", bytes}};
  testsupport::write_file(base + "/_start.S",
                          "@CALL S01\n"        // 1
                          "@MUSIC 1\n"         // 2
                          "@CV V0\n"           // 3
                          "@ANIM OP\n"         // 4
                          "@BG PG0,0\n"        // 5
                          "@BG BG1,0\n"        // 6
                          "@LOOP V10<40\n{\n!V10=V10+1\n@VSYNC\n}\n"
                          "@BG BG2,0\n"        // 12
                          "!V3=3\n"            // 13
                          "@CLICKMAP TOWN\n"   // 14
                          "{\n<P\n!V13=1\n}\n"
                          "@LOOP V11<100000\n{\n!V11=V11+1\n@VSYNC\n}\n");
  testsupport::write_file(base + "/S01.S", "!V2=2\n@RETURN\n");
  ASSERT_EQ(run(base, "'" + kTool + "' build -o vr_scr.vro _start.S S01.S"), 0);
  ASSERT_TRUE(testsupport::read_file(base + "/vr_scr.vro", files["vr_scr.vro"]));
  // The second script archive holds the map definition the last command needs.
  testsupport::write_file(base + "/_MAP.S", "#RULE_MAP_OLD\n:TOWN\nTYPE:0\n0,0,0,160,100\n");
  ASSERT_EQ(run(base, "'" + kTool + "' build -o vr_scr2.vro _MAP.S"), 0);
  ASSERT_TRUE(testsupport::read_file(base + "/vr_scr2.vro", files["vr_scr2.vro"]));
  vtool::ArchiveLayout layout;
  layout.kind_digit = '1';
  ASSERT_TRUE(vtool::BuildEngineArchive({{"BG1", picfix::vro(kW, kH, 0xFF336699), 0},
                                         {"SYS_CLICKW", picfix::vro(32, 32, 0xFFFFFFFF), 0},
                                         {"BG2", picfix::vro(kW, kH, 0xFF996633), 0}},
                                        layout, files["vr_gra.vro"], error))
      << error;
  std::string wady;
  ASSERT_TRUE(vtool::encode_wady(vtool::make_sine(22050, 1, 0.5, 440, 12000), {}, wady));
  ASSERT_TRUE(vtool::BuildEngineArchive({{"M01", wady, 0}}, layout, files["vr_bgm.vro"], error)) << error;
  std::vector<uint8_t> jpeg;
  ASSERT_TRUE(encode_jpeg(picfix::flat(kW, kH, 0xFF405060).data(), kW, kH, kW * 4, 90, false, false, &jpeg));
  // The kit-format archives as varo-tool kit-archive writes them: header, data, then the table.
  const std::map<std::string, std::string> kit_members = {{"vr_cv.vro", ogg_tone(0.3, 990)},
                                                          {"vr_pg.vro", picfix::png(kW, kH, 0xFF112233)},
                                                          {"vr_jpg.vro", std::string(jpeg.begin(), jpeg.end())}};
  const std::map<std::string, std::string> kit_names = {
      {"vr_cv.vro", "V0.ogg"}, {"vr_pg.vro", "PG0.png"}, {"vr_jpg.vro", "OP1.JPG"}};
  for (const auto& [file, member] : kit_members)
    ASSERT_TRUE(vtool::write_kit_archive({{kit_names.at(file), member}}, vtool::KitArchiveOptions(), files[file]));
  ArchiveSlot gra;
  ASSERT_TRUE(ParseEngineArchiveTable(reinterpret_cast<const uint8_t*>(files["vr_gra.vro"].data()),
                                      files["vr_gra.vro"].size(), files["vr_gra.vro"].size(), EngineArchivePicture,
                                      gra));
  const uint64_t gra_size = files["vr_gra.vro"].size();
  const uint64_t gra_half = static_cast<uint64_t>(gra.offsets[1]) + gra.sizes[1] / 2;  // inside SYS_CLICKW
  const auto gra_end = [&](int k) { return n(gra.offsets[k] + gra.sizes[k]); };
  const auto kit_cut = [](const std::string& file, const std::string& has) {
    return "error: " + file + " is cut short (the file has " + has + " of at least ";
  };
  const std::string past = " lies past the end of its archive vr_gra.vro (it ends at byte ";
  const struct Case {
    const char* what;
    std::string file;
    uint64_t keep;                    // the bytes of the file that are left
    std::vector<std::string> said;    // lines said once each (the archive line first)
    bool bg1_shows;
  } cases[] = {
      {"vr_gra.vro cut in half, inside SYS_CLICKW", "vr_gra.vro", gra_half,
       {"error: vr_gra.vro is cut short (the file has " + n(gra_half) + " of its " + n(gra_size) +
            " bytes): 2 of its 3 members lie past its end",
        "error: picture SYS_CLICKW" + past + gra_end(1) + " of the file, which has " + n(gra_half) + " bytes)",
        "error: _start.s:12: picture BG2" + past + gra_end(2) + " of the file, which has " + n(gra_half) +
            " bytes)"},
       true},
      {"vr_gra.vro cut inside its header", "vr_gra.vro", 8,
       {"error: vr_gra.vro is cut short (the file has 8 of at least ",
        "error: picture SYS_CLICKW: its archive vr_gra.vro is cut short\n",
        "error: _start.s:6: picture BG1: its archive vr_gra.vro is cut short\n",
        "error: _start.s:12: picture BG2: its archive vr_gra.vro is cut short\n"},
       false},
      {"vr_gra.vro cut inside its table, after the first record", "vr_gra.vro", 16 + gra_records_size(gra) / 3 + 4,
       {"error: vr_gra.vro is cut short (the file has " + n(16 + gra_records_size(gra) / 3 + 4) + " of at least ",
        "error: _start.s:6: picture BG1" + past + gra_end(0) + " of the file, which has " +
            n(16 + gra_records_size(gra) / 3 + 4) + " bytes)",
        "error: picture SYS_CLICKW: its archive vr_gra.vro is cut short\n",
        "error: _start.s:12: picture BG2: its archive vr_gra.vro is cut short\n"},
       false},
      {"vr_bgm.vro cut inside its header", "vr_bgm.vro", 8,
       {"error: vr_bgm.vro is cut short (the file has 8 of at least ",
        "error: _start.s:2: music M01: its archive vr_bgm.vro is cut short\n"},
       true},
      {"vr_scr.vro cut inside its header", "vr_scr.vro", 8,
       {"error: vr_scr.vro is cut short (the file has 8 of at least ",
        "error: script _START: its archive vr_scr.vro is cut short\n"},
       false},
      {"vr_scr2.vro cut inside its header", "vr_scr2.vro", 8,
       {"error: vr_scr2.vro is cut short (the file has 8 of at least ",
        "error: _start.s:14: definition file _MAP: its archive vr_scr2.vro is cut short\n"},
       true},
  };
  std::vector<Case> rows(std::begin(cases), std::end(cases));
  // Each kit-format archive one byte short, and cut inside its table (which follows the header and
  // the data of its one member).
  const std::map<std::string, std::string> kit_lines = {
      {"vr_cv.vro", "error: _start.s:3: voice vr_cv\\V0.ogg: its archive vr_cv.vro is cut short\n"},
      {"vr_jpg.vro", "error: _start.s:4: animation OP: its archive vr_jpg.vro is cut short\n"},
      {"vr_pg.vro", "error: _start.s:5: picture vr_pg\\PG0.png: its archive vr_pg.vro is cut short\n"}};
  for (const auto& [file, line] : kit_lines) {
    const uint64_t short_by_one = files[file].size() - 1, in_table = 48 + kit_members.at(file).size() + 8;
    rows.push_back({"one byte short", file, short_by_one, {kit_cut(file, n(short_by_one)), line}, true});
    rows.push_back({"cut inside its table", file, in_table, {kit_cut(file, n(in_table)), line}, true});
  }
  for (const Case& c : rows) {
    SCOPED_TRACE(c.file + " " + c.what);
    const std::string dir = testsupport::make_temp_dir("cutgame");
    for (const auto& [name, content] : files)
      ASSERT_TRUE(testsupport::write_file(dir + "/" + name, name == c.file ? content.substr(0, c.keep) : content));
    const int status = run(dir, "'" + kHeadless + "' --frames 90 --dump-vars vars.txt --shot 30:shot.png");
    const std::string err = testsupport::read_or_empty(dir + "/.err");
    EXPECT_EQ(status, c.file == "vr_scr.vro" ? 1 : 0) << err;
    for (const std::string& line : c.said) EXPECT_EQ(count(err, "varo-headless: " + line), 1) << line << "\n" << err;
    // Nothing of a cut archive is said as missing, and nothing is said twice.
    EXPECT_EQ(count(err, "not found"), 0) << err;
    EXPECT_EQ(count(err, "がない"), 0) << err;
    EXPECT_EQ(count(err, "\n"), c.said.size() + (c.file == "vr_scr.vro" ? 1 : 0)) << err;
    if (c.file == "vr_scr.vro") continue;
    // What lies whole still loads: the script S01, and BG1 unless its archive lost it.
    EXPECT_NE(testsupport::read_or_empty(dir + "/vars.txt").find("V2 2\n"), std::string::npos) << "S01 did not run";
    if (c.bg1_shows) {
      const demotest::Shot shot = demotest::LoadShot(dir + "/shot.png");
      ASSERT_TRUE(shot.ok());
      EXPECT_TRUE(demotest::Near(shot.at(kW / 2, kH / 2), 0x336699, 2)) << demotest::Hex(shot.at(kW / 2, kH / 2));
    }
  }
}

// An animation of ten frames UMI01..UMI10 that does not start (its archive vr_jpg.vro gone, cut
// short, damaged, or without the first frame) is said in one line, once though the command runs
// twice, with the place of the command, naming the animation as the script named it (or the frame
// it lacks), never a file name the engine only tried in finding how its frames are numbered
// (UMI1.JPG); the script goes on. Before, @BG_ANIM said nothing when the archive or the first
// frame was missing, @ANIM nothing when the first frame was, and both said the cut or damaged
// archive as "animation frame vr_jpg\UMI1.JPG: its archive vr_jpg.vro is cut short".
// One that started from frames lying loose in the folder vr_jpg, and comes to UMI03, which only
// its cut or damaged archive held, is said the same way, once, between commands (without a place):
// the movie ends there, the background loops back. Before, it stopped or looped without a word.
TEST(DamagedData, AnAnimationWhoseFramesDoNotLoadIsSaidOnceByTheNameTheScriptGaveIt) {
  std::string why;
  ASSERT_TRUE(demotest::HeadlessRunsGames(&why)) << why;
  std::string config, error;
  ASSERT_TRUE(vtool::BuildConfigFile("GameName = cutgame\nWindowTitle = cutgame\nScreenWidth = 160\nScreenHeight = 120\n",
                                     config, error))
      << error;
  std::vector<uint8_t> jpeg;
  ASSERT_TRUE(encode_jpeg(picfix::flat(kW, kH, 0xFF405060).data(), kW, kH, kW * 4, 90, false, false, &jpeg));
  const auto frames = [&](int first) {
    std::vector<vtool::KitArchiveMember> members;
    for (int f = first; f <= 10; ++f)
      members.push_back({std::string("UMI") + (f < 10 ? "0" : "") + std::to_string(f) + ".JPG",
                         std::string(jpeg.begin(), jpeg.end())});
    std::string archive;
    EXPECT_TRUE(vtool::write_kit_archive(members, vtool::KitArchiveOptions(), archive));
    return archive;
  };
  const std::string whole = frames(1);
  std::string tag_hit = whole;
  for (int i = 0; i < 4; ++i) tag_hit[i] = static_cast<char>(tag_hit[i] ^ 0xFF);
  const std::string cut = "error: vr_jpg.vro is cut short (the file has " + n(whole.size() - 1) + " of at least ";
  const std::string damaged = "error: vr_jpg.vro is damaged: it does not begin as a kit-format archive does\n";
  const struct Case {
    const char* what;
    const char* command;         // line 5 of _start
    const char* archive;         // vr_jpg.vro, or nullptr: none
    std::vector<std::string> said;  // every line of standard error, after "varo-headless: "
    bool loose = false;          // every frame but UMI03 also lies loose in the folder vr_jpg
  } cases[] = {
      {"@BG_ANIM, vr_jpg.vro gone", "@BG_ANIM UMI,0", nullptr, {"_start.s:5: not found: animation UMI\n"}},
      {"@BG_ANIM, vr_jpg.vro one byte short", "@BG_ANIM UMI,0", "cut",
       {cut, "error: _start.s:5: animation UMI: its archive vr_jpg.vro is cut short\n"}},
      {"@BG_ANIM, vr_jpg.vro with its tag hit", "@BG_ANIM UMI,0", "tag",
       {damaged, "error: _start.s:5: animation UMI: its archive vr_jpg.vro is damaged\n"}},
      {"@BG_ANIM, vr_jpg.vro without UMI01.JPG", "@BG_ANIM UMI,0", "no first",
       {"_start.s:5: not found: first frame vr_jpg\\UMI01.JPG of animation UMI\n"}},
      {"@ANIM, vr_jpg.vro one byte short", "@ANIM UMI", "cut",
       {cut, "error: _start.s:5: animation UMI: its archive vr_jpg.vro is cut short\n"}},
      {"@ANIM, vr_jpg.vro without UMI01.JPG", "@ANIM UMI", "no first",
       {"_start.s:5: not found: first frame vr_jpg\\UMI01.JPG of animation UMI\n"}},
      {"@BG_ANIM started from loose frames, vr_jpg.vro one byte short", "@BG_ANIM UMI,0", "cut",
       {cut, "error: animation UMI: its archive vr_jpg.vro is cut short\n"}, true},
      {"@BG_ANIM started from loose frames, vr_jpg.vro with its tag hit", "@BG_ANIM UMI,0", "tag",
       {damaged, "error: animation UMI: its archive vr_jpg.vro is damaged\n"}, true},
      {"@ANIM started from loose frames, vr_jpg.vro one byte short", "@ANIM UMI", "cut",
       {cut, "error: animation UMI: its archive vr_jpg.vro is cut short\n"}, true},
      {"@ANIM started from loose frames, vr_jpg.vro with its tag hit", "@ANIM UMI", "tag",
       {damaged, "error: animation UMI: its archive vr_jpg.vro is damaged\n"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = testsupport::make_temp_dir("cutgame");
    ASSERT_TRUE(testsupport::write_file(dir + "/_CONFIG.VRO", config));
    ASSERT_TRUE(testsupport::write_file(
        dir + "/_start.S", "!V1=0\n@LOOP V1<2\n{\n!V1=V1+1\n" + std::string(c.command) +
                                 "\n@VSYNC\n}\n!V3=3\n:IDLE\n@VSYNC\n@GO IDLE\n"));
    ASSERT_EQ(run(dir, "'" + kTool + "' build -o vr_scr.vro _start.S"), 0);
    if (c.archive) {
      const std::string a = c.archive;
      ASSERT_TRUE(testsupport::write_file(
          dir + "/vr_jpg.vro", a == "cut" ? whole.substr(0, whole.size() - 1) : a == "tag" ? tag_hit : frames(2)));
    }
    if (c.loose) {
      ASSERT_TRUE(std::filesystem::create_directories(dir + "/vr_jpg"));
      for (const char* f : {"01", "02", "04", "05", "06", "07", "08", "09", "10"}) {
        ASSERT_TRUE(testsupport::write_file(dir + "/vr_jpg/UMI" + f + ".JPG", std::string(jpeg.begin(), jpeg.end())));
      }
    }
    ASSERT_EQ(run(dir, "'" + kHeadless + "' --frames 20 --dump-vars vars.txt"), 0);
    const std::string err = testsupport::read_or_empty(dir + "/.err");
    for (const std::string& line : c.said) EXPECT_EQ(count(err, "varo-headless: " + line), 1) << line << "\n" << err;
    EXPECT_EQ(count(err, "\n"), c.said.size()) << err;
    EXPECT_EQ(count(err, "UMI1.JPG"), 0) << err;
    EXPECT_NE(testsupport::read_or_empty(dir + "/vars.txt").find("V3 3\n"), std::string::npos) << "the game did not go on";
  }
}
