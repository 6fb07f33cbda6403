// Saving and loading in the demo (scene s10_save.s): the scene is started by dropping its source
// file, read once and started again (so that its page shows in the read-text colour, as a loaded
// page does); during its SLEEP the S key quick-saves, a click moves on to the second page (another
// background, no overlay, other variables), and the L key quick-loads. The frame composed after
// the load equals the frame of the save (the quick-save notice shows over the frames after it),
// the variable dump equals the one at the save, and the
// files on disk are the slot of the quick-save page and a system file that passes its checksum.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "core/save_format.h"
#include "demo_palette.h"
#include "integration/demo_support.h"
#include "support/test_support.h"

namespace {

// Frames of the input below. The scene's first line is typed by frame 335 and its SLEEP lasts to
// frame 378; keys act in the frame after the one they are given for.
constexpr int kSaveKey = 340, kClick = 450, kLoadKey = 520;
// A load brings its scene in with transition 15, which takes 31 frames at the default speed.
constexpr int kLoadTransitionFrames = 31;
constexpr int kSaved = kSaveKey + 1, kLoaded = kLoadKey + 1 + kLoadTransitionFrames;

std::string input_file() {
  const std::string scene = std::string(VARO_SOURCE_DIR) + "/demo/scripts/s10_save.s";
  std::ostringstream in;
  in << "5 drop " << scene << "\n"
     << "300 drop " << scene << "\n"
     << kSaveKey << " press S\n"
     << kClick << " click 400 300\n"
     << kLoadKey << " press L\n";
  return in.str();
}

}  // namespace

TEST(DemoHeadless, QuickSaveAndQuickLoadBringBackTheSavedMoment) {
  std::string why;
  ASSERT_TRUE(demotest::HeadlessRunsGames(&why)) << why;
  const demotest::GameCopy game;
  const std::string& dir = game.dir;
  SCOPED_TRACE("game folder " + dir);
  ASSERT_TRUE(testsupport::write_file(dir + "/input.txt", input_file()));

  // The run up to the frame of the save: its variables.
  demotest::RunResult at_save = demotest::Run(
      demotest::HeadlessProgram(),
      {"--frames", std::to_string(kSaved), "--input", dir + "/input.txt", "--dump-vars", dir + "/vars-save.txt"}, dir);
  ASSERT_FALSE(at_save.killed);
  ASSERT_EQ(at_save.status, 0) << at_save.err;

  // The whole run: save, play on, load.
  std::filesystem::remove_all(dir + "/save");
  demotest::RunResult run = demotest::Run(
      demotest::HeadlessProgram(),
      {"--frames", std::to_string(kLoaded), "--input", dir + "/input.txt", "--hash", "--dump-vars",
       dir + "/vars-load.txt", "--shot", std::to_string(kSaveKey) + ":" + dir + "/saved.png", "--shot",
       std::to_string(kLoadKey) + ":" + dir + "/before-load.png", "--shot",
       std::to_string(kLoaded) + ":" + dir + "/loaded.png"},
      dir);
  ASSERT_FALSE(run.killed);
  ASSERT_EQ(run.status, 0) << run.err;

  // Frames: the saved one comes back once the load's transition has run; the one before the load shows the second page.
  const std::map<int, std::string> h = demotest::FrameHashes(run.out);
  ASSERT_TRUE(h.count(kSaved) && h.count(kLoadKey) && h.count(kLoaded));
  EXPECT_NE(h.at(kSaved), h.at(kSaveKey)) << "no quick-save notice";
  EXPECT_NE(h.at(kLoadKey), h.at(kSaveKey)) << "the scene did not move on before the load";
  EXPECT_EQ(h.at(kLoaded), h.at(kSaveKey)) << "the frame after the load is not the frame of the save";
  const demotest::Shot saved = demotest::LoadShot(dir + "/saved.png");
  const demotest::Shot before = demotest::LoadShot(dir + "/before-load.png");
  const demotest::Shot loaded = demotest::LoadShot(dir + "/loaded.png");
  ASSERT_TRUE(saved.ok() && before.ok() && loaded.ok());
  EXPECT_TRUE(saved.bgra == loaded.bgra);
  EXPECT_TRUE(demotest::Near(before.at(400, 200), 0xF08040, 1)) << "second page: SF84, no overlay "
                                                                  << demotest::Hex(before.at(400, 200));
  EXPECT_FALSE(demotest::Near(loaded.at(400, 200), 0xF08040, 40)) << "the night town is back under its overlay";

  // Variables: the same as at the save (the second page's V32 and V31 = 2 are gone).
  std::string vars_save, vars_load;
  ASSERT_TRUE(testsupport::read_file(dir + "/vars-save.txt", vars_save));
  ASSERT_TRUE(testsupport::read_file(dir + "/vars-load.txt", vars_load));
  EXPECT_EQ(vars_load, vars_save);
  for (const char* line : {"V30 2\n", "V31 1\n", "D30 -12345\n"})
    EXPECT_NE(vars_load.find(line), std::string::npos) << line << vars_load;
  EXPECT_EQ(vars_load.find("V32 "), std::string::npos) << vars_load;

  // Files: the first slot of the quick-save page (page 10: slot 91) with a 160 x 120 thumbnail of
  // the screen at the save, and the system file.
  std::string slot, system;
  ASSERT_TRUE(testsupport::read_file(dir + "/save/save91.sav", slot));
  ASSERT_EQ(slot.size(), 176818u);
  auto vars = std::make_unique<SlotVariables>();
  SlotHeaderRecord header;
  ASSERT_EQ(ParseSlotFile(reinterpret_cast<const uint8_t*>(slot.data()), slot.size(), 160, 120, header, vars->view(),
                          300),
            SlotReadOk);
  EXPECT_EQ(header.fixed[SsScriptName], "S10_SAVE");
  EXPECT_EQ(header.fixed[SsBgName], "BG_MACHI");
  EXPECT_EQ(header.fixed[SsOverlayName], "S00F8");
  EXPECT_EQ(vars->var_v[31], 1);
  // The thumbnail samples the screen (1024 x 768 to 160 x 120) with a step of 1024 / 160 kept to
  // four fraction bits (6.375 pixels).
  const int step_x = (demo::kScreenW << 4) / 160, step_y = (demo::kScreenH << 4) / 120;
  int same = 0;
  for (int y = 0; y < 120; y += 7)
    for (int x = 0; x < 160; x += 9) {
      const uint8_t* p = reinterpret_cast<const uint8_t*>(slot.data()) + kSlotHeaderSize + (y * 160 + x) * 4;
      const uint32_t rgb = uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
      same += rgb == saved.at((x * step_x) >> 4, (y * step_y) >> 4) ? 1 : 0;
    }
  EXPECT_EQ(same, 18 * 18) << "the thumbnail is not the screen of the save";
  ASSERT_TRUE(testsupport::read_file(dir + "/save/save00.sav", system));
  ASSERT_EQ(system.size(), static_cast<size_t>(kSystemFileSize));
  uint32_t stored = 0;
  std::memcpy(&stored, system.data() + kSysOffCrc, 4);
  EXPECT_EQ(stored, SystemFileChecksum(reinterpret_cast<const uint8_t*>(system.data())));
}
