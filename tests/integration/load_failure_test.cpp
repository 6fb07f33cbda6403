// Slots that cannot be loaded, through the real engine: varo-headless plays a copy of the demo,
// quick-saves into slot 91, and in a second run, after the file was damaged (cut short, a value
// of its saved engine state out of range), loads it by each way a player or a script has: the
// L key, the load screen and @LOAD; and by the L key the file damaged in every other way a disk
// or a cut copy damages one (empty, bytes appended, bytes flipped in its header or its middle,
// its tail zeroed: the check of the whole file no longer holds). Every way refuses it (nothing
// is loaded, the file stays as it is, the player sees the message and the game goes on) and says
// it, once for the attempt, on standard error and in the error log, with the file and what is
// wrong with it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "demo_palette.h"
#include "integration/demo_support.h"
#include "platform/sjis.h"
#include "support/slot_check.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

const std::string kSaveScene = std::string(VARO_SOURCE_DIR) + "/demo/scripts/s10_save.s";
const std::string kTool = std::string(VARO_BINARY_DIR) + "/tools/varo-tool";

std::string at(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }

using demotest::Occurrences;

int32_t le32(const std::string& bytes, size_t pos) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(bytes[pos + i]);
  return static_cast<int32_t>(v);
}

TEST(LoadFailure, ADamagedSlotIsSaidByEveryWayToLoadItAndTheGameGoesOn) {
  std::string why;
  ASSERT_TRUE(demotest::HeadlessRunsGames(&why)) << why;
  // Two scenes of our own beside the demo's: a page that waits for a click (V41 = 1, then 2), and
  // the same page after @LOAD 91.
  const std::string page = "!V41=1\n待つ。\n!V41=2\n続き。\n";
  const struct Way {
    const char* what;
    const char* scene;  // dropped at frame 5
    std::string load;   // the input that loads slot 91 (and what closes the screen afterwards)
  } ways[] = {
      {"the L key", "probe", "100 press L\n110 click 10 10\n"},
      {"the load screen", "probe",
       // The quick-save page's tab (page 10), its first slot, the panel's yes; the screen closed.
       "100 menu ロード\n150 click " + at(demo::kTabX0 + 9 * demo::kTabStep + 30, demo::kTabY0 + 18) +
           "\n200 click " + at(demo::kSlotX0 + 10, demo::kSlotY0 + 10) + "\n240 move " +
           at(demo::kPanelYesX + 20, demo::kPanelButtonY + 10) + "\n250 click " +
           at(demo::kPanelYesX + 20, demo::kPanelButtonY + 10) + "\n260 click 10 10\n300 rclick 10 10\n"},
      {"@LOAD", "probe_load", "110 click 10 10\n"},
  };
  const struct Damage {
    const char* what;
    // Damages the good file; gives what the engine must say is wrong with it.
    std::string (*apply)(std::string& bytes);
    bool every_way;  // else the L key alone
  } damages[] = {
      {"cut short",
       [](std::string& bytes) {
         const std::string said = "cut short: 1000 of " + std::to_string(bytes.size()) + " bytes";
         bytes.resize(1000);
         return said;
       },
       true},
      {"a saved engine state out of range",
       [](std::string& bytes) {
         // The highest byte of S800 (the call depth) in the S block, the last 4000 bytes, with the
         // file's check made again: the value itself is refused.
         const size_t s800 = bytes.size() - 4000 + 800 * 4;
         bytes[s800 + 3] = static_cast<char>(bytes[s800 + 3] ^ 0xFF);
         testsupport::reseal_slot_file(bytes);
         return "damaged: a saved engine state out of range: S800 = " + std::to_string(le32(bytes, s800));
       },
       true},
      {"a byte of the saved state flipped",
       [](std::string& bytes) {
         const size_t s800 = bytes.size() - 4000 + 800 * 4;
         bytes[s800 + 3] = static_cast<char>(bytes[s800 + 3] ^ 0xFF);
         return std::string("damaged: its checksum does not match its bytes");
       },
       false},
      {"empty",
       [](std::string& bytes) {
         const std::string said = "cut short: 0 of " + std::to_string(bytes.size()) + " bytes";
         bytes.clear();
         return said;
       },
       false},
      {"bytes appended",
       [](std::string& bytes) {
         const std::string said = "damaged: " + std::to_string(bytes.size() + 1000) + " bytes where a slot has " +
                                  std::to_string(bytes.size());
         bytes += std::string(1000, '\xA5');
         return said;
       },
       false},
      {"the header's first bytes flipped",
       [](std::string& bytes) {
         for (int i = 0; i < 16; ++i) bytes[i] = static_cast<char>(bytes[i] ^ 0xFF);
         return std::string("damaged: its checksum does not match its bytes");
       },
       false},
      {"bytes in the middle flipped",
       [](std::string& bytes) {
         for (size_t i = bytes.size() / 2; i < bytes.size() / 2 + 16; ++i) bytes[i] = static_cast<char>(bytes[i] ^ 0xFF);
         return std::string("damaged: its checksum does not match its bytes");
       },
       false},
      {"the tail zeroed",
       [](std::string& bytes) {
         for (size_t i = bytes.size() * 3 / 4; i < bytes.size(); ++i) bytes[i] = 0;
         return std::string("damaged: its checksum does not match its bytes");
       },
       false},
  };

  for (const Damage& damage : damages)
    for (const Way& way : ways) {
      if (!damage.every_way && &way != &ways[0]) continue;
      SCOPED_TRACE(std::string(damage.what) + ", " + way.what);
      demotest::GameCopy game;
      const std::string& dir = game.dir;
      ASSERT_TRUE(testsupport::write_file(dir + "/registry.ini", "[Software\\Tarnwick\\VARO]\nVR_LOG_ERR=1\n"));
      ASSERT_TRUE(testsupport::write_file(dir + "/probe.s", page));
      ASSERT_TRUE(testsupport::write_file(dir + "/probe_load.s", "@LOAD 91\n" + page));
      ASSERT_EQ(testsupport::shell_in(dir, "'" + kTool + "' build --utf8 -o vr_scr3.vro probe.s probe_load.s"), 0)
          << testsupport::read_or_empty(dir + "/.err");
      auto run = [&](const std::string& input, int frames) {
        EXPECT_TRUE(testsupport::write_file(dir + "/input.txt", input));
        fs::remove(dir + "/_LOG_ERR.TXT");
        demotest::RunResult r = demotest::Run(demotest::HeadlessProgram(),
                                              {"--frames", std::to_string(frames), "--input", dir + "/input.txt",
                                               "--settings", dir + "/registry.ini", "--dump-vars",
                                               dir + "/vars.txt", "--hash"},
                                              dir, 300);
        EXPECT_FALSE(r.killed);
        EXPECT_EQ(r.status, 0) << r.err;
        return r;
      };

      // The demo's save scene, quick-saved (V31 = 1) into slot 91.
      run("5 drop " + kSaveScene + "\n300 drop " + kSaveScene + "\n340 press S\n", 360);
      std::string bytes;
      ASSERT_TRUE(testsupport::read_file(dir + "/save/save91.sav", bytes));
      const std::string wrong = damage.apply(bytes);
      ASSERT_TRUE(testsupport::write_file(dir + "/save/save91.sav", bytes));

      // Our page, the load, the message dismissed, a click on the page.
      const demotest::RunResult r =
          run(std::string("5 drop ") + way.scene + ".s\n" + way.load + "380 click 400 300\n", 420);
      const std::string line = "ロードできませんでした: save\\save91.sav (" + wrong + ")";
      EXPECT_EQ(Occurrences(r.err, "varo-headless: error: " + line + "\n"), 1) << r.err;
      const std::string log = sjis_to_utf8(testsupport::read_or_empty(dir + "/_LOG_ERR.TXT"));
      EXPECT_EQ(Occurrences(log, line + "\r\n"), 1) << log;
      // Nothing was loaded (the save's V31), the file stays, and the game went on to the end of
      // the run with the page answering the click.
      const std::map<std::string, long> vars = demotest::DumpedVars(dir + "/vars.txt");
      EXPECT_EQ(vars.count("V31"), 0u) << "the slot was loaded";
      EXPECT_EQ(vars.count("V41") ? vars.at("V41") : 0, 2) << "the game did not go on";
      EXPECT_EQ(testsupport::read_or_empty(dir + "/save/save91.sav"), bytes);
      EXPECT_NE(r.out.find("frame 420 "), std::string::npos) << "the run ended early";
    }
}

}  // namespace
