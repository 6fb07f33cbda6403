// The records scene of the demo (s17_kiroku.s) played headless from a dropped source file: the
// wheel replay of an older page with its voice, the backlog screen with a voice replayed by its
// button, the save/load screen (save on page 2, copy, delete the copy, load from the load
// screen; the slot files left on disk), the backlog again after the load, and the choice tree
// that replays a scene and comes back with SELTREE CONTINUE. What is heard comes from --audio.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <iterator>
#include <string>
#include <vector>

#include "demo_palette.h"
#include "demo_sounds.h"
#include "integration/demo_pixels.h"
#include "integration/demo_support.h"
#include "platform/sound.h"
#include "support/test_support.h"

namespace {

using demotest::rgb;
using demotest::Shot;


// Amplitude of one frequency in a window of the left channel (Goertzel).
double tone_level(const std::vector<int16_t>& left, int rate, double from_s, double to_s, double hz) {
  size_t a = static_cast<size_t>(from_s * rate), b = std::min(left.size(), static_cast<size_t>(to_s * rate));
  if (a >= b) return 0;
  const double k = 2 * std::cos(2 * M_PI * hz / rate);
  double s1 = 0, s2 = 0;
  for (size_t i = a; i < b; ++i) {
    const double s0 = left[i] + k * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - k * s1 * s2)) / static_cast<double>(b - a);
}

std::string at(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }
// The middle of a save-screen button row, of slot i of the page, of a panel's yes button.
std::string button(int y1) { return at((demo::kSaveButtonX1 + demo::kSaveButtonX2) / 2, y1 + demo::kSaveButtonH / 2); }
std::string slot(int i) { return at(demo::kSlotX0 + (i % 2) * demo::kSlotPitchX + 10, demo::kSlotY0 + (i / 2) * demo::kSlotPitchY + 10); }
// The backlog's voice button on panel line i, its exit button; the middle of a choice tree node.
std::string voice_button(int line) { return at(demo::kBlVoiceX + 10, demo::kBlPanelY + line * demo::kBlPitch + 10); }
std::string backlog_exit() { return at(demo::kBlExitX + demo::kBlExitSize / 2, demo::kBlExitY + demo::kBlExitSize / 2); }
std::string node(int i) { return at(demo::kTreeNodeX + 50, demo::kTreeNodeY[i] + 20); }
std::string yes() { return at(demo::kPanelYesX + demo::kPanelButtonW / 2, demo::kPanelButtonY + demo::kPanelButtonH / 2); }

TEST(DemoRecords, SaveScreenBacklogVoiceReplayAndTheChoiceTree) {
  std::string why;
  ASSERT_TRUE(demotest::HeadlessRunsGames(&why)) << why;
  const demotest::GameCopy game;
  const std::string dir = game.dir;
  const std::string input =
      "5 drop " + std::string(VARO_SOURCE_DIR) + "/demo/scripts/s17_kiroku.s\n"
      "150 click 400 300\n"                 // page 2 (no speaker)
      "300 wheel 1\n"                       // wheel replay: page 1 again, its voice again
      "400 wheel -1\n"                      // back to page 2
      "450 click 400 300\n"                 // page 3: G56 = 1, the wheel opens the backlog screen
      "600 wheel 1\n"
      "650 move " + voice_button(1) + "\n" +  // over the voice button of page 1's header (line 1)
      "700 click " + voice_button(1) + "\n" +  // its voice replays
      "750 click " + backlog_exit() + "\n" +   // the exit button (BLOG_EXIT)
      "800 menu セーブ\n"                      // the save screen from the menu bar
      "900 click " + at(demo::kPageForwardX1 + 20, demo::kPageY + 15) + "\n" +  // page forward: page 2
      "950 click " + slot(0) + "\n" +       // save into slot 11
      "1050 click " + button(demo::kCopyY) + "\n" +
      "1100 click " + slot(0) + "\n" +      // the source
      "1150 click " + slot(1) + "\n" +      // copied to slot 12
      "1200 click " + button(demo::kDeleteY) + "\n" +
      "1250 click " + slot(1) + "\n" +      // asks
      "1300 move " + yes() + "\n" +
      "1320 click " + yes() + "\n" +        // slot 12 deleted
      "1450 click " + button(demo::kToLoadY) + "\n" +
      "1500 click " + slot(0) + "\n" +      // asks
      "1550 move " + yes() + "\n" +
      "1570 click " + yes() + "\n" +        // slot 11 loaded: the third page again
      "1750 wheel 1\n"                      // the backlog screen after the load
      "1800 click " + backlog_exit() + "\n" +
      "1950 click 400 300\n"                // SELTREE: the choice tree
      "2020 move " + node(0) + "\n" +       // over the chapter
      "2050 click " + node(0) + "\n" +      // the chapter
      "2100 click " + node(0) + "\n" +      // its entry
      "2150 click " + node(0) + "\n" +      // the seen scene: S17_KAISO replays
      "2300 click 400 300\n";               // SELTREE CONTINUE: back in the tree
  ASSERT_TRUE(testsupport::write_file(dir + "/input.txt", input));
  const std::vector<int> frames = {310, 410, 660, 850, 910, 1000, 1160, 1260, 1460, 1520, 1700, 1760, 2000, 2040, 2060, 2110, 2290, 2400};
  std::vector<std::string> args = {"--frames", "2450", "--input", dir + "/input.txt", "--settings", dir + "/registry.ini",
                                   "--dump-vars", dir + "/vars.txt", "--audio", dir + "/heard.wav"};
  for (int f : frames) args.insert(args.end(), {"--shot", std::to_string(f) + ":" + dir + "/shot-" + std::to_string(f) + ".png"});
  demotest::RunResult r = demotest::Run(demotest::HeadlessProgram(), args, dir);
  ASSERT_FALSE(r.killed);
  ASSERT_EQ(r.status, 0) << r.err;
  SCOPED_TRACE("screenshots in " + dir);
  auto shot = [&](int f) { return demotest::LoadShot(dir + "/shot-" + std::to_string(f) + ".png"); };
  auto near = [](const Shot& s, int x, int y, demo::Rgb c) { return demotest::Near(s.at(x, y), rgb(c), 3); };
  const int plate_text = 60;  // light pixels of "ミナ" on the name plate

  // Wheel replay: page 1 with its speaker's plate, then page 2 without one.
  EXPECT_GT(demotest::CountLightPixels(shot(310), demo::kPlateX + 10, demo::kPlateY + 2, 180, 32, 200), plate_text) << "no plate in the wheel replay";
  EXPECT_LT(demotest::CountLightPixels(shot(410), demo::kPlateX + 10, demo::kPlateY + 2, 180, 32, 200), 5) << "the replay did not end";

  // The backlog screen: bar, the hovered voice button on page 1's header line, the texts.
  // Panel lines: 0 blank, 1 page 1's header (its voice button beside it), 2 its text, 3 blank,
  // 4 page 2's text.
  const int line_y[5] = {demo::kBlPanelY, demo::kBlPanelY + demo::kBlPitch, demo::kBlPanelY + 2 * demo::kBlPitch,
                         demo::kBlPanelY + 3 * demo::kBlPitch, demo::kBlPanelY + 4 * demo::kBlPitch};
  const Shot log = shot(660);
  EXPECT_TRUE(near(log, demo::kBlBarX + 16, 300, demo::kBlBar)) << demotest::Hex(log.at(demo::kBlBarX + 16, 300));
  // The voice button of line 1, at a corner its note mark leaves free.
  EXPECT_TRUE(near(log, demo::kBlVoiceX + 3, line_y[1] + 3, demo::kBlVoiceHover)) << demotest::Hex(log.at(demo::kBlVoiceX + 3, line_y[1] + 3));
  EXPECT_GE(demotest::LabelPixels(log, demo::kBlVoiceX, line_y[1], demo::kBlVoiceSize, demo::kBlVoiceSize, rgb(demo::kBlVoiceHover)), 20)
      << "no mark on the voice button";
  EXPECT_GT(demotest::CountLightPixels(log, demo::kBlPanelX, line_y[2], 300, 40, 200), 50) << "page 1's text";
  EXPECT_GT(demotest::CountLightPixels(log, demo::kBlPanelX, line_y[4], 300, 40, 200), 50) << "page 2's text";

  // The save screen in save mode: page 1's tab and the save-mode button lit from sheet 2.
  // A point of the plain sheet between the slots and the column of buttons.
  const int sheet_x = demo::kSaveButtonX1 - 30, sheet_y = 400;
  const Shot save = shot(850);
  EXPECT_TRUE(near(save, sheet_x, sheet_y, demo::kSaveSheet)) << demotest::Hex(save.at(sheet_x, sheet_y));
  EXPECT_TRUE(near(save, demo::kTabX0 + 10, demo::kTabY0 + 10, demo::kSaveSheet2));
  EXPECT_TRUE(near(save, demo::kSaveButtonX1 + demo::kSaveProbe, demo::kToSaveY + 10, demo::kSaveSheet2));
  EXPECT_TRUE(near(save, demo::kSaveButtonX1 + demo::kSaveProbe, demo::kToLoadY + 10, demo::kSaveButton));
  // Every tab shows its page number and every button its name, each one its own.
  {
    const uint32_t sheet_button = rgb(demo::kSaveButton);
    std::vector<std::pair<int, int>> tabs;
    for (int j = 1; j < 10; ++j) tabs.push_back({demo::kTabX0 + j * demo::kTabStep, demo::kTabY0});
    for (const auto& t : tabs)
      EXPECT_GE(demotest::LabelPixels(save, t.first, t.second, demo::kTabW, demo::kTabH, sheet_button), 15)
          << "no number on the tab at x " << t.first;
    for (size_t a = 0; a + 1 < tabs.size(); ++a)
      EXPECT_GE(demotest::LabelDifference(save, tabs[a].first, tabs[a].second, sheet_button, save, tabs[a + 1].first,
                                          tabs[a + 1].second, sheet_button, demo::kTabW, demo::kTabH),
                15);
    const int buttons[] = {demo::kDeleteY, demo::kCopyY, demo::kMoveY, demo::kToLoadY, demo::kCloseY};
    const int bw = demo::kSaveButtonX2 - demo::kSaveButtonX1;
    for (int y : buttons)
      EXPECT_GE(demotest::LabelPixels(save, demo::kSaveButtonX1, y, bw, demo::kSaveButtonH, sheet_button), 30)
          << "no name on the button at y " << y;
    for (size_t a = 0; a < std::size(buttons); ++a)
      for (size_t b = a + 1; b < std::size(buttons); ++b)
        EXPECT_GE(demotest::LabelDifference(save, demo::kSaveButtonX1, buttons[a], sheet_button, save,
                                            demo::kSaveButtonX1, buttons[b], sheet_button, bw, demo::kSaveButtonH),
                  20)
            << "the buttons at y " << buttons[a] << " and " << buttons[b] << " read the same";
    // The page buttons: back and forward.
    const int page_w = demo::kPageBackX2 - demo::kSaveButtonX1;
    EXPECT_GE(demotest::LabelPixels(save, demo::kSaveButtonX1, demo::kPageY, page_w, demo::kSaveButtonH, sheet_button), 20);
    EXPECT_GE(demotest::LabelPixels(save, demo::kPageForwardX1, demo::kPageY, page_w, demo::kSaveButtonH, sheet_button), 20);
    // The screen says which mode it is in.
    EXPECT_GE(demotest::LabelPixels(save, demo::kSaveTitleX, demo::kSaveTitleY, 220, 60, rgb(demo::kSaveSheet)), 100)
        << "no title";
  }
  const Shot page2 = shot(910);
  EXPECT_TRUE(near(page2, demo::kTabX0 + demo::kTabStep + 10, demo::kTabY0 + 10, demo::kSaveSheet2));
  EXPECT_TRUE(near(page2, demo::kTabX0 + 10, demo::kTabY0 + 10, demo::kSaveButton));
  // Saved into slot 11: its date and time, the latest-save mark, the thumbnail of the hovered slot.
  // The date and time of a slot of the first row (column 0 or 1): light pixels of their text.
  auto slot_text = [](const Shot& s, int column) {
    return demotest::CountLightPixels(s, demo::kSlotX0 + column * demo::kSlotPitchX + demo::kSlotTextX - 4,
                                      demo::kSlotY0 + demo::kSlotDateY - 4, 120, demo::kSlotTimeY - demo::kSlotDateY + 24, 200);
  };
  const Shot saved = shot(1000);
  EXPECT_GT(slot_text(saved, 0), 40);
  EXPECT_TRUE(near(saved, demo::kSlotX0 + demo::kLatestMarkX + 10, demo::kSlotY0 + demo::kLatestMarkY + 2, demo::kLatestMark));
  EXPECT_FALSE(near(saved, demo::kThumbX + 80, demo::kThumbY + 20, demo::kSaveSheet)) << "no thumbnail";
  EXPECT_TRUE(near(saved, demo::kSlotX0 + demo::kSlotPitchX + 100, demo::kSlotY0 + demo::kSlotH - 16, demo::kSlotFrame));
  // The copy in slot 12; the delete question; slot 12 empty again in load mode.
  EXPECT_GT(slot_text(shot(1160), 1), 40);
  EXPECT_TRUE(near(shot(1260), demo::kPanelX + 30, demo::kPanelY + 120, demo::kPanelFill));
  const Shot load = shot(1460);
  EXPECT_TRUE(near(load, sheet_x, sheet_y, demo::kLoadSheet)) << demotest::Hex(load.at(sheet_x, sheet_y));
  EXPECT_TRUE(near(load, demo::kSaveButtonX1 + demo::kSaveProbe, demo::kToLoadY + 10, demo::kLoadSheet2));
  EXPECT_EQ(slot_text(load, 1), 0);
  EXPECT_GT(slot_text(load, 0), 40);
  EXPECT_TRUE(near(shot(1520), demo::kPanelX + 30, demo::kPanelY + 120, demo::kPanelFill)) << "no load question";
  // Loaded: the scene again, and the backlog in its order (page 1's header and text, page 2).
  const Shot loaded = shot(1700);
  EXPECT_TRUE(near(loaded, demo::kSunX, demo::kSunY, demo::kSun)) << demotest::Hex(loaded.at(demo::kSunX, demo::kSunY));
  const Shot log2 = shot(1760);
  EXPECT_TRUE(near(log2, demo::kBlVoiceX + 3, line_y[1] + 3, demo::kBlVoice));
  EXPECT_GT(demotest::CountLightPixels(log2, demo::kBlPanelX, line_y[2], 300, 40, 200), 50);
  EXPECT_GT(demotest::CountLightPixels(log2, demo::kBlPanelX, line_y[4], 300, 40, 200), 50);
  // Exactly these slot files are left: the system file and slot 11.
  std::set<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir + "/save")) files.insert(e.path().filename().string());
  EXPECT_EQ(files, (std::set<std::string>{"save00.sav", "save11.sav"}));

  // The choice tree: level 0 with the unseen chapter masked, level 1 with its counter, level 2,
  // the replayed scene, and back on level 2 after SELTREE CONTINUE.
  const int masked_x = demo::kTreeNodeX + 10, masked_y = demo::kTreeNodeY[1] + 10;  // inside the second node
  const Shot tree = shot(2000);
  EXPECT_TRUE(near(tree, 400, 400, demo::kTreeBase0)) << demotest::Hex(tree.at(400, 400));
  EXPECT_TRUE(near(tree, masked_x, masked_y, demo::kTreeMask));
  EXPECT_GT(demotest::CountLightPixels(tree, demo::kTreeNodeX, demo::kTreeNodeY[0], 280, demo::kTreeNodeH, 200), 50)
      << "the chapter's text";
  // The hovered chapter: a frame around the node with its label still readable inside it.
  const Shot hovered = shot(2040);
  EXPECT_TRUE(near(hovered, demo::kTreeNodeX + 1, demo::kTreeNodeY[0] + 25, demo::kTreeHover)) << "no hover frame";
  EXPECT_TRUE(near(hovered, demo::kTreeNodeX + 120, demo::kTreeNodeY[0] + 1, demo::kTreeHover)) << "no hover frame";
  EXPECT_GT(demotest::CountLightPixels(hovered, demo::kTreeNodeX + demo::kTreeFrame, demo::kTreeNodeY[0] + demo::kTreeFrame,
                                       demo::kTreeNodeW - 2 * demo::kTreeFrame, demo::kTreeNodeH - 2 * demo::kTreeFrame, 200),
            50)
      << "the hovered chapter's label is hidden";
  const Shot level1 = shot(2060);
  EXPECT_TRUE(near(level1, 400, 400, demo::kTreeBase1));
  EXPECT_GT(demotest::CountLightPixels(level1, demo::kTreeNodeX + demo::kTreeCounterX, demo::kTreeNodeY[0] + demo::kTreeCounterY,
                                       90, 24, 200),
            20)
      << "no [01/02] counter";
  const Shot level2 = shot(2110);
  EXPECT_TRUE(near(level2, 400, 400, demo::kTreeBase2));
  EXPECT_TRUE(near(level2, masked_x, masked_y, demo::kTreeMask)) << "the unseen scene is not covered";
  EXPECT_TRUE(near(shot(2290), 400, 200, demo::kSolidSlate)) << "the scene did not replay";
  EXPECT_TRUE(near(shot(2400), 400, 400, demo::kTreeBase2)) << "CONTINUE did not come back to the entry";
  std::string vars;
  ASSERT_TRUE(testsupport::read_file(dir + "/vars.txt", vars));
  EXPECT_NE(vars.find("\nS1 2\n"), std::string::npos) << "a tree scene plays as a replay (S1 = 2)";

  // Heard: page 1's voice at its start, again in the wheel replay (frame 300, 5 s) and from the
  // backlog's button (frame 700, 11.7 s), silent between.
  std::string bytes;
  ASSERT_TRUE(testsupport::read_file(dir + "/heard.wav", bytes));
  PcmSound pcm;
  ASSERT_TRUE(decode_sound_file(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), pcm));
  std::vector<int16_t> left;
  for (int64_t f = 0; f < pcm.frames(); ++f) left.push_back(pcm.samples[static_cast<size_t>(f) * pcm.channels]);
  const double hz = demo_sounds::kVoiceHz;
  EXPECT_GT(tone_level(left, pcm.rate, 0.4, 1.2, hz), 1000) << "page 1's voice";
  EXPECT_LT(tone_level(left, pcm.rate, 3.0, 4.9, hz), 20);
  EXPECT_GT(tone_level(left, pcm.rate, 5.2, 6.0, hz), 1000) << "no voice in the wheel replay";
  EXPECT_LT(tone_level(left, pcm.rate, 9.0, 11.5, hz), 20);
  EXPECT_GT(tone_level(left, pcm.rate, 11.9, 12.7, hz), 1000) << "the voice button played nothing";
}

}  // namespace
