// The save folder through the real engine: a small game built with varo-tool runs in
// varo-headless. A system file that the engine cannot use is moved aside under a name of its
// own (never deleted, never overwritten), the player is told once, and the game starts as
// without a file (the settings' defaults) with progress going on into a fresh file; one with
// bytes past the format is read, and so is one cut inside its last block; each of these is said,
// once, in the error log and on varo-headless's standard error, naming the file and what is wrong
// with it (and where a damaged file went); the temporary files of saves that a kill cut short are removed at the next start,
// and nothing else in the folder is.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "config_writer.h"
#include "core/save_format.h"
#include "integration/demo_support.h"
#include "platform/sjis.h"
#include "script/script_fixtures.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

const std::string kHeadless = std::string(VARO_BINARY_DIR) + "/src/varo-headless";
const std::string kTool = std::string(VARO_BINARY_DIR) + "/tools/varo-tool";
// The clock of every run: the name a damaged system file is moved to carries it.
const char kDate[] = "2026-03-04 05:06:07";
const char kAsideName[] = "save00.sav.damaged-20260304-050607";

// The game counts its runs in G10 (a user setting kept in the system file) and frames in V1;
// page 1 is the quick-save page. The error log is on.
class SaveFolderGame : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = scriptfix::temp_dir("savefiles");
    std::string config, error;
    ASSERT_TRUE(vtool::BuildConfigFile("GameName = files\nWindowTitle = files\n@1504:i16 = 16\n@1506:i16 = 12\n"
                                       "@1532:u8 = 1\n",
                                       config, error))
        << error;
    ASSERT_TRUE(testsupport::write_file(dir_ + "/_CONFIG.VRO", config));
    ASSERT_TRUE(testsupport::write_file(dir_ + "/_start.S",
                                        "@TITLEMODE 0\n"
                                        "@SAVECTRL 0\n"
                                        "!G10=G10+1\n"
                                        "!V2=G10\n"
                                        ":L\n"
                                        "!V1=V1+1\n"
                                        "@VSYNC\n"
                                        "@GO L\n"));
    ASSERT_EQ(testsupport::shell_in(dir_, "'" + kTool + "' build -o vr_scr.vro _start.S"), 0);
    // A key at the first frame answers the message a damaged system file brings at boot; the
    // S key quick-saves.
    ASSERT_TRUE(testsupport::write_file(dir_ + "/keys.txt", "1 press Z\n20 press S\n"));
    ASSERT_TRUE(testsupport::write_file(dir_ + "/registry.ini", "[Software\\Tarnwick\\VARO]\nVR_LOG_ERR=1\n"));
  }

  // One run of 40 frames; the variables it ended with.
  std::map<std::string, long> run() {
    fs::remove(dir_ + "/_LOG_ERR.TXT");
    EXPECT_EQ(testsupport::shell_in(dir_, "'" + kHeadless + "' --frames 40 --input keys.txt --settings registry.ini --date '" +
                              std::string(kDate) + "' --dump-vars vars.txt"),
              0);
    std::map<std::string, long> vars;
    std::istringstream in(testsupport::read_or_empty(dir_ + "/vars.txt"));
    std::string name;
    long value = 0;
    while (in >> name >> value) vars[name] = value;
    return vars;
  }

  std::string save(const std::string& name) const { return dir_ + "/save/" + name; }
  // What the last run printed on standard error.
  std::string err() const { return testsupport::read_or_empty(dir_ + "/.err"); }
  std::vector<std::string> save_folder() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_ + "/save")) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::vector<std::string> aside_files() const {
    std::vector<std::string> names;
    for (const std::string& name : save_folder())
      if (name.find("damaged") != std::string::npos) names.push_back(name);
    return names;
  }
  // G0..G99 of a whole system file whose checksum holds; empty otherwise.
  std::vector<int32_t> system_file_g() const {
    const std::string b = testsupport::read_or_empty(save("save00.sav"));
    uint32_t stored = 0;
    if (b.size() != static_cast<size_t>(kSystemFileSize)) return {};
    std::memcpy(&stored, b.data() + kSysOffCrc, 4);
    if (stored != SystemFileChecksum(reinterpret_cast<const uint8_t*>(b.data()))) return {};
    std::vector<int32_t> g(kSysVarGCount);
    std::memcpy(g.data(), b.data() + kSysOffVarG, sizeof(int32_t) * g.size());
    return g;
  }

  std::string dir_;
};

}  // namespace

TEST_F(SaveFolderGame, ASystemFileItCannotUseIsMovedAsideAndProgressGoesOnInAFreshFile) {
  // A run with no system file at all gives the settings' defaults.
  const std::map<std::string, long> fresh = run();
  ASSERT_GT(fresh.count("G67"), 0u);
  ASSERT_GT(fresh.at("V1"), 10);
  std::string good = testsupport::read_or_empty(save("save00.sav"));
  ASSERT_EQ(good.size(), static_cast<size_t>(kSystemFileSize));
  const long saved_runs = fresh.at("G10");
  // Marks of the player's progress: E5 (under the checksum), B20050 and B20150 (after it).
  good[kSysOffFlagE] |= 0x20;
  const uint32_t crc = SystemFileChecksum(reinterpret_cast<const uint8_t*>(good.data()));
  std::memcpy(good.data() + kSysOffCrc, &crc, 4);
  good[kSysOffVarB + 50] = 9;
  good[kSysOffVarB + 150] = 7;
  // The checksummed part with one bit changed.
  std::string flipped = good;
  flipped[kSysOffReadText + 7] ^= 0x10;
  const std::string tail(2 << 20, '\x5A');

  // What the engine makes of the file: its settings and marks, or the defaults of a missing file
  // and no marks. A file cut inside its last block (B20000.. after the checksum) is used: the B
  // values it lacks stay 0 and the error log says how many bytes were missing.
  enum Settings { Kept, Defaults };
  struct Case {
    const char* what;
    std::string bytes;
    Settings settings;
    bool set_aside;
    bool b20150;  // the last block reaches B20150
    std::string said;  // the line of the error log and of standard error (UTF-8)
  };
  const std::string aside = std::string(kAsideName) + "-2";
  const std::string moved = "共通セーブデータを使えないため移しました: save\\save00.sav (";
  const std::string moved_to = "; moved aside as save\\" + aside + ")";
  auto cut_before_checksum = [&](size_t size) {
    return moved + "cut short: " + std::to_string(size) + " of 78629 bytes, and its checksum needs the first 68629" +
           moved_to;
  };
  const std::string bad_checksum = moved + "damaged: its checksum does not match its bytes" + moved_to;
  const Case cases[] = {
      {"2 MB past the format", good + tail, Kept, false, true,
       "共通セーブデータの後ろに余分なバイトがあります: save\\save00.sav (damaged: " +
           std::to_string(good.size() + tail.size()) + " bytes where the file has 78629; the bytes past them are not read)"},
      {"cut inside the B block", good.substr(0, kSysOffVarB + 100), Kept, false, false,
       "共通セーブデータの終わりが欠けています: save\\save00.sav (cut short: 68729 of 78629 bytes, 9900 missing; "
       "B20100..B29999 read as 0)"},
      {"a bad checksum", flipped, Defaults, true, false, bad_checksum},
      {"a bad checksum, 2 MB past the format", flipped + tail, Defaults, true, false, bad_checksum},
      {"cut to 1000 bytes", good.substr(0, 1000), Defaults, true, false, cut_before_checksum(1000)},
      {"cut before the checksum", good.substr(0, kSysOffCrc + 2), Defaults, true, false,
       cut_before_checksum(kSysOffCrc + 2)},
      {"empty", std::string(), Defaults, true, false, cut_before_checksum(0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& name : save_folder()) fs::remove(save(name));
    ASSERT_TRUE(testsupport::write_file(save("save00.sav"), c.bytes));
    // A file already named as the aside name is never overwritten: the next free name is taken.
    ASSERT_TRUE(testsupport::write_file(save(kAsideName), "not a save"));
    const std::map<std::string, long> vars = run();
    auto g = [&vars](const char* name) { return vars.count(name) ? vars.at(name) : 0L; };
    EXPECT_GT(g("V1"), 10) << "the game did not play";
    switch (c.settings) {
      case Kept:
        EXPECT_EQ(g("G10"), saved_runs + 1);
        EXPECT_EQ(g("G67"), fresh.at("G67"));
        EXPECT_EQ(g("E5"), 1);
        EXPECT_EQ(g("B20050"), 9);
        EXPECT_EQ(g("B20150"), c.b20150 ? 7 : 0);
        break;
      case Defaults:
        EXPECT_EQ(g("G10"), fresh.at("G10"));
        for (const char* name : {"G67", "G58", "G69", "G54", "G66"}) EXPECT_EQ(g(name), fresh.count(name) ? fresh.at(name) : 0) << name;
        EXPECT_NE(g("G67"), 0) << "no text window";
        EXPECT_EQ(g("E5"), 0);
        EXPECT_EQ(g("B20050"), 0);
        break;
    }
    // Progress is saved: the system file is whole and holds this run's settings.
    const std::vector<int32_t> written = system_file_g();
    EXPECT_EQ(written.size(), static_cast<size_t>(kSysVarGCount)) << "the system file was not written whole";
    if (!written.empty()) EXPECT_EQ(written[10], g("G10"));
    const std::string log = testsupport::read_or_empty(dir_ + "/_LOG_ERR.TXT");
    EXPECT_EQ(testsupport::read_or_empty(save(kAsideName)), "not a save");
    if (c.set_aside) {
      EXPECT_TRUE(fs::exists(save(aside)));
      EXPECT_TRUE(testsupport::read_or_empty(save(aside)) == c.bytes) << "the damaged file was not kept as it was";
    } else {
      EXPECT_FALSE(fs::exists(save(aside)));
    }
    // One line names the file and what is wrong with it, in the error log and on standard error.
    EXPECT_EQ(demotest::Occurrences(log, utf8_to_sjis(c.said) + "\r\n"), 1) << sjis_to_utf8(log);
    EXPECT_EQ(demotest::Occurrences(err(), "varo-headless: error: " + c.said + "\n"), 1) << err();
    EXPECT_EQ(demotest::Occurrences(err(), ": save\\save00.sav ("), 1) << err();  // said once
    // The next start uses the fresh file and tells nothing.
    const std::vector<std::string> before = aside_files();
    const std::map<std::string, long> next = run();
    EXPECT_EQ(next.count("G10") ? next.at("G10") : 0, g("G10") + 1);
    EXPECT_EQ(testsupport::read_or_empty(dir_ + "/_LOG_ERR.TXT").find("save00.sav"), std::string::npos);
    EXPECT_EQ(err().find("save00.sav"), std::string::npos) << err();
    EXPECT_EQ(aside_files(), before);
  }
}

TEST_F(SaveFolderGame, TheNextStartRemovesTheTemporaryFilesOfInterruptedSavesAndNothingElse) {
  run();
  ASSERT_TRUE(fs::exists(save("save01.sav")));
  const std::string slot = testsupport::read_or_empty(save("save01.sav"));
  const std::vector<std::string> leftovers = {".save00.sav.tmp-a1B2c3", ".save01.sav.tmp-ZZZZZZ",
                                              ".save100.sav.tmp-000000", ".save200.sav.tmp-q9W8e7"};
  const std::vector<std::string> others = {
      ".save01.sav.tmp-abc12",    // five characters
      ".save01.sav.tmp-abc1234",  // seven
      ".save01.sav.tmp-ab.c12",   // not a letter or digit
      "save01.sav.tmp-abcdef",    // no leading dot
      ".save201.sav.tmp-abcdef",  // no such slot
      ".save1.sav.tmp-abcdef",    // not a name the engine makes
      ".notes.txt.tmp-abcdef",    // not a save file
      ".save01.sav.bak-abcdef",   // another kind of file
      "notes.txt",
  };
  for (const std::string& name : leftovers) ASSERT_TRUE(testsupport::write_file(save(name), slot));
  for (const std::string& name : others) ASSERT_TRUE(testsupport::write_file(save(name), "keep"));
  fs::create_directory(save(".save02.sav.tmp-FOLDER"));  // a folder is never removed
  run();
  for (const std::string& name : leftovers) EXPECT_FALSE(fs::exists(save(name))) << name;
  for (const std::string& name : others) EXPECT_EQ(testsupport::read_or_empty(save(name)), "keep") << name;
  EXPECT_TRUE(fs::is_directory(save(".save02.sav.tmp-FOLDER")));
  EXPECT_TRUE(fs::exists(save("save01.sav")));
  EXPECT_EQ(system_file_g().size(), static_cast<size_t>(kSysVarGCount));
}

// The engine's files are written through what bears their names: a save file, the system file,
// the --settings file and the files of --dump-vars, --shot and --audio that are symbolic links
// stay links, and the files they name get the new bytes (a rotation moves a quick save that is a
// link on to the next slot, still naming its save, and the new save takes the first slot). The
// next start removes a temporary file that a save through a link left beside the file it names.
// A device named as a file of the run is written in place; a write that fails there ends the run
// with 1 and the system's reason.
TEST_F(SaveFolderGame, TheEngineWritesThroughLinksAndKeepsThem) {
  const long runs = run()["G10"];
  ASSERT_EQ(system_file_g().size(), static_cast<size_t>(kSysVarGCount));
  const std::string quick = testsupport::read_or_empty(save("save01.sav"));
  ASSERT_FALSE(quick.empty());
  // The system file and the quick save live in another folder, named by a relative and an
  // absolute link; so do the run's own files.
  const std::string away = dir_ + "/away";
  fs::create_directories(away);
  fs::rename(save("save00.sav"), away + "/system.sav");
  fs::create_symlink("../away/system.sav", save("save00.sav"));
  fs::rename(save("save01.sav"), away + "/quick.sav");
  fs::create_symlink(away + "/quick.sav", save("save01.sav"));
  fs::rename(dir_ + "/registry.ini", away + "/registry.ini");
  fs::create_symlink("away/registry.ini", dir_ + "/registry.ini");
  for (const char* name : {"vars.txt", "shot.png", "sound.wav"}) {
    fs::remove(dir_ + "/" + name);
    fs::create_symlink(std::string("away/") + name, dir_ + "/" + name);
  }
  // A temporary file of an interrupted write of the system file, beside the file it names; and
  // one of another name there, which is not the engine's.
  ASSERT_TRUE(testsupport::write_file(away + "/.system.sav.tmp-a1B2c3", "left by a kill"));
  ASSERT_TRUE(testsupport::write_file(away + "/.other.sav.tmp-a1B2c3", "keep"));
  ASSERT_EQ(testsupport::shell_in(dir_, "'" + kHeadless + "' --frames 40 --input keys.txt --settings registry.ini --date '" +
                                            std::string(kDate) +
                                            "' --dump-vars vars.txt --shot 30:shot.png --audio sound.wav"),
            0)
      << testsupport::read_or_empty(dir_ + "/.err");
  for (const std::string& link : {save("save00.sav"), save("save02.sav"), dir_ + "/registry.ini", dir_ + "/vars.txt",
                                  dir_ + "/shot.png", dir_ + "/sound.wav"})
    EXPECT_TRUE(fs::is_symlink(link)) << link;
  // The system file holds the second run; the quick save moved on, the new one is a file of its own.
  const std::vector<int32_t> g = system_file_g();
  ASSERT_EQ(g.size(), static_cast<size_t>(kSysVarGCount));
  EXPECT_EQ(g[10], runs + 1);
  EXPECT_EQ(fs::read_symlink(save("save02.sav")), away + "/quick.sav");
  EXPECT_TRUE(testsupport::read_or_empty(away + "/quick.sav") == quick) << "the older quick save changed";
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(save("save01.sav"))));
  EXPECT_FALSE(testsupport::read_or_empty(save("save01.sav")) == quick);
  EXPECT_NE(testsupport::read_or_empty(away + "/registry.ini").find("VR_LOG_ERR=1"), std::string::npos);
  EXPECT_NE(testsupport::read_or_empty(away + "/vars.txt").find("G10 " + std::to_string(runs + 1) + "\n"),
            std::string::npos);
  EXPECT_EQ(testsupport::read_or_empty(away + "/shot.png").substr(0, 4), "\x89PNG");
  EXPECT_EQ(testsupport::read_or_empty(away + "/sound.wav").substr(0, 4), "RIFF");
  EXPECT_FALSE(fs::exists(away + "/.system.sav.tmp-a1B2c3"));
  EXPECT_EQ(testsupport::read_or_empty(away + "/.other.sav.tmp-a1B2c3"), "keep");
  // A device: the null one takes the variables, the full one cannot (nodes made here, never the
  // machine's own).
  for (const bool full : {false, true}) {
    SCOPED_TRACE(full ? "the full device" : "the null device");
    const std::string node = dir_ + "/node";
    fs::remove(node);
    if (mknod(node.c_str(), S_IFCHR | 0666, makedev(1, full ? 7 : 3)) != 0) {
      std::printf("[   NOTE   ] no device node here (%s): not checked\n", std::strerror(errno));
      continue;
    }
    const int status = testsupport::shell_in(dir_, "'" + kHeadless + "' --frames 5 --settings registry.ini --dump-vars node");
    EXPECT_EQ(status, full ? 1 : 0);
    EXPECT_EQ(testsupport::read_or_empty(dir_ + "/.err"),
              full ? "varo-headless: cannot write node: No space left on device\n" : "");
    EXPECT_TRUE(fs::is_character_file(node));
  }
}
