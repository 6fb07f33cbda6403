// Saves that cannot be written, through the real engine: varo-headless plays the demo while the
// files it may write are limited in size (RLIMIT_FSIZE of the engine's process alone), so that
// the save folder takes no slot file (176818 bytes) or no save file at all, as a disk without
// room would. A quick save (its page full or not), an auto save at a choice, a save on the save
// screen and the system file at exit each fail: no file of the page moves or changes, the quick
// load brings back the last good save, the player sees "セーブできませんでした" (or, at exit,
// "既読と設定を保存できませんでした" on the message screen), the error log and standard error name
// the file and the system's reason, and the game goes on. The engine's own saves (the auto save,
// the system file) are told once a session; every save the player asks for is told. The window's
// close tells the system file as the menu's end does: the message waits for a key or a click, and
// a second close ends it. A copy, move or delete on the save screen in a full or read-only save
// folder (a folder without write permission, obeyed by the engine also when the tests run as
// root) is told in the panel and loses no save.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/save_format.h"
#include "demo_palette.h"
#include "integration/demo_pixels.h"
#include "integration/demo_support.h"
#include "platform/sjis.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using demotest::rgb;
using demotest::Shot;

// A slot file (176818 bytes) no longer fits; the system file (78629) and the screenshots do.
constexpr int64_t kNoSlotFile = 170000;
// Not even the system file fits.
constexpr int64_t kNoSaveFile = 60000;

const std::string kSaveScene = std::string(VARO_SOURCE_DIR) + "/demo/scripts/s10_save.s";
const std::string kChoiceScene = std::string(VARO_SOURCE_DIR) + "/demo/scripts/s06_shikumi.s";

// True when a file-size limit set for a child process makes its writes past the limit fail with
// EFBIG (and not kill it); otherwise why not.
bool file_size_limit_refuses_writes(std::string* why) {
  const std::string path = testsupport::make_temp_dir("fsize") + "/probe";
  const pid_t pid = fork();
  if (pid == 0) {
    const rlimit limit{1000, 1000};
    if (signal(SIGXFSZ, SIG_IGN) == SIG_ERR || setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
    const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    if (fd < 0) _exit(3);
    char block[4096] = {};
    const ssize_t first = write(fd, block, sizeof block);  // stops at the limit
    const ssize_t second = write(fd, block, sizeof block);
    _exit(first == 1000 && second < 0 && errno == EFBIG ? 0 : 4);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    *why = "this machine does not limit the size of a process's files (RLIMIT_FSIZE), so no save folder can be "
           "made to run out of room";
    return false;
  }
  return true;
}

// True when a folder without write permission (chmod 0555) refuses a new file to a program run
// with demotest::Run's obey_permissions, also for root; otherwise why not.
bool read_only_folders_refuse_writes(std::string* why) {
  const std::string dir = testsupport::make_temp_dir("readonly") + "/folder";
  if (mkdir(dir.c_str(), 0555) != 0 || chmod(dir.c_str(), 0555) != 0) {
    *why = "no folder could be made read-only";
    return false;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    if (!demotest::ObeyFolderPermissions()) _exit(2);
    const int fd = open((dir + "/probe").c_str(), O_CREAT | O_WRONLY, 0644);
    _exit(fd < 0 && errno == EACCES ? 0 : 3);
  }
  int status = 0;
  const bool refused = pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  chmod(dir.c_str(), 0755);
  if (!refused)
    *why = "a process here cannot give up writing into read-only folders (CAP_DAC_OVERRIDE), so no save folder "
           "can be made unwritable";
  return refused;
}

// The regular files of the save folder, by name.
std::map<std::string, std::string> save_folder(const std::string& dir) {
  std::map<std::string, std::string> files;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir + "/save", ec)) {
    if (!e.is_regular_file()) continue;
    std::string bytes;
    testsupport::read_file(e.path().string(), bytes);
    files[e.path().filename().string()] = bytes;
  }
  return files;
}

// The slot files alone (the system file may be rewritten beside a slot that cannot be).
std::map<std::string, std::string> slot_files(const std::string& dir) {
  std::map<std::string, std::string> files = save_folder(dir);
  files.erase("save00.sav");
  return files;
}

std::vector<std::string> temporary_files(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : save_folder(dir))
    if (name.find(".tmp-") != std::string::npos) names.push_back(name);
  return names;
}

// The line the error log and standard error carry for a file that could not be written here (or,
// with other words, deleted), with the system's reason.
std::string failure_line(const std::string& file, int error = EFBIG,
                         const std::string& words = "セーブできませんでした") {
  return words + ": save\\" + file + " (" + std::strerror(error) + ")";
}

using demotest::Occurrences;

// The last frame that --hash printed.
int last_frame(const std::string& out) {
  const std::map<int, std::string> h = demotest::FrameHashes(out);
  return h.empty() ? -1 : h.rbegin()->first;
}

std::string at(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }
std::string yes_button() {
  return at(demo::kPanelYesX + demo::kPanelButtonW / 2, demo::kPanelButtonY + demo::kPanelButtonH / 2);
}
// Slot 1 of the save screen's page, near its top-left corner.
std::string first_slot() { return at(demo::kSlotX0 + 10, demo::kSlotY0 + 10); }
// Slot n of the save screen's first page, near its top-left corner; a button of the screen.
std::string slot_on_screen(int n) {
  return at(demo::kSlotX0 + (n - 1) % 2 * demo::kSlotPitchX + 10, demo::kSlotY0 + (n - 1) / 2 * demo::kSlotPitchY + 10);
}
std::string save_screen_button(int y1) {
  return at((demo::kSaveButtonX1 + demo::kSaveButtonX2) / 2, y1 + demo::kSaveButtonH / 2);
}

// An input line whose reading shows: a window menu item the game does not have, which
// varo-headless names on standard error when it reads the line.
std::string probe(const std::string& name) { return "menu " + name; }
bool was_read(const std::string& err, const std::string& name) {
  return err.find("the window menu holds no item \"" + name + "\"") != std::string::npos;
}

// The one-button panel with a text: its fill, text drawn over it, and the single button in the
// middle (kind 10's place).
void expect_failure_panel(const Shot& s, const std::string& what) {
  SCOPED_TRACE(what);
  ASSERT_TRUE(s.ok());
  EXPECT_TRUE(demotest::Near(s.at(demo::kPanelX + 20, demo::kPanelY + 120), rgb(demo::kPanelFill), 3))
      << "no panel: " << demotest::Hex(s.at(demo::kPanelX + 20, demo::kPanelY + 120));
  EXPECT_GE(demotest::LabelPixels(s, demo::kPanelX + 10, demo::kPanelY + 40, demo::kPanelW - 20, 60,
                                  rgb(demo::kPanelFill)),
            200)
      << "no words on the panel";
  const int ok_x = (demo::kPanelYesX + demo::kPanelNoX) / 2;
  EXPECT_TRUE(demotest::Near(s.at(ok_x + 5, demo::kPanelButtonY + 5), rgb(demo::kPanelOk), 3))
      << "no single button: " << demotest::Hex(s.at(ok_x + 5, demo::kPanelButtonY + 5));
}

void expect_no_panel(const Shot& s, const std::string& what) {
  SCOPED_TRACE(what);
  ASSERT_TRUE(s.ok());
  EXPECT_FALSE(demotest::Near(s.at(demo::kPanelX + 20, demo::kPanelY + 120), rgb(demo::kPanelFill), 3))
      << "a panel stands";
}

// A copy of the demo with the error log on, and the runs of the engine in it.
class SaveFailure : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!file_size_limit_refuses_writes(&why)) GTEST_SKIP() << why;
    ASSERT_TRUE(demotest::HeadlessRunsGames(&why)) << why;
    ASSERT_TRUE(testsupport::write_file(dir() + "/registry.ini", "[Software\\Tarnwick\\VARO]\nVR_LOG_ERR=1\n"));
  }

  const std::string& dir() const { return game_.dir; }

  // One run of the engine on the input lines, file_size_limit as in demotest::Run.
  demotest::RunResult run(const std::string& input, int frames, std::vector<std::string> extra = {},
                          int64_t file_size_limit = -1, bool obey_permissions = false) {
    EXPECT_TRUE(testsupport::write_file(dir() + "/input.txt", input));
    std::vector<std::string> args = {"--frames", std::to_string(frames), "--input", dir() + "/input.txt",
                                     "--settings", dir() + "/registry.ini"};
    args.insert(args.end(), extra.begin(), extra.end());
    fs::remove(dir() + "/_LOG_ERR.TXT");
    demotest::RunResult r =
        demotest::Run(demotest::HeadlessProgram(), args, dir(), 300, file_size_limit, obey_permissions);
    EXPECT_FALSE(r.killed);
    EXPECT_EQ(r.status, 0) << r.err;
    return r;
  }
  std::vector<std::string> shot_at(int frame) const {
    return {"--shot", std::to_string(frame) + ":" + shot_path(frame)};
  }
  std::string shot_path(int frame) const { return dir() + "/shot-" + std::to_string(frame) + ".png"; }
  Shot shot(int frame) const { return demotest::LoadShot(shot_path(frame)); }
  std::string error_log() const {
    std::string bytes;
    testsupport::read_file(dir() + "/_LOG_ERR.TXT", bytes);
    return sjis_to_utf8(bytes);
  }

  demotest::GameCopy game_;
};

// The save scene: its first page (V31 = 1) is typed by frame 335 and sleeps to 378; a click at
// 450 brings its second page (V31 = 2, V32 = V30 * 10). Keys act in the frame after theirs.
std::string first_page_quick_saved() {
  return "5 drop " + kSaveScene + "\n300 drop " + kSaveScene + "\n340 press S\n";
}

TEST_F(SaveFailure, AQuickSaveThatCannotBeWrittenMovesNoSaveIsToldAndTheQuickLoadBringsBackTheLastOne) {
  struct Case {
    const char* what;
    bool page_full;
  };
  for (const Case& c : {Case{"the quick-save page holds one save", false}, Case{"the quick-save page is full", true}}) {
    SCOPED_TRACE(c.what);
    // The last good save: the scene's first page, in the first slot of the quick-save page (91).
    for (const auto& [name, bytes] : save_folder(dir())) fs::remove(dir() + "/save/" + name);
    run(first_page_quick_saved(), 360);
    std::string good;
    ASSERT_TRUE(testsupport::read_file(dir() + "/save/save91.sav", good));
    if (c.page_full)
      for (int slot = 92; slot <= 100; ++slot) {
        std::string older = good;
        older[kSlotHeaderSize + slot] ^= 0x5A;  // a thumbnail pixel: ten saves, each its own
        ASSERT_TRUE(testsupport::write_file(dir() + "/save/" + SlotFileName(slot), older));
      }
    const std::map<std::string, std::string> before = slot_files(dir());
    ASSERT_EQ(before.size(), c.page_full ? 10u : 1u);

    // The second page, S (the slot cannot be written), the panel closed with a right click, L.
    const demotest::RunResult r = run("5 drop " + kSaveScene + "\n300 drop " + kSaveScene +
                                          "\n450 click 400 300\n470 press S\n500 rclick 10 10\n520 press L\n",
                                      560, [&] {
                                        std::vector<std::string> a = shot_at(490);
                                        for (const std::string& s : shot_at(515)) a.push_back(s);
                                        a.insert(a.end(), {"--dump-vars", dir() + "/vars.txt"});
                                        return a;
                                      }(),
                                      kNoSlotFile);
    EXPECT_TRUE(slot_files(dir()) == before) << "a file of the quick-save page moved or changed";
    EXPECT_EQ(temporary_files(dir()), std::vector<std::string>());
    expect_failure_panel(shot(490), "after S");
    expect_no_panel(shot(515), "after the right click");
    EXPECT_EQ(Occurrences(r.err, failure_line("save91.sav")), 1) << r.err;
    EXPECT_EQ(Occurrences(error_log(), failure_line("save91.sav") + "\r\n"), 1) << error_log();
    // L brought back the first page: the game went on from the last good save.
    const std::map<std::string, long> vars = demotest::DumpedVars(dir() + "/vars.txt");
    EXPECT_EQ(vars.count("V31") ? vars.at("V31") : 0, 1);
    EXPECT_EQ(vars.count("V32"), 0u) << "the second page is still there";
  }
}

TEST_F(SaveFailure, AnAutoSaveIsToldOnceASessionAndEveryQuickSaveThePlayerAsksFor) {
  // The choice of the scene opens after the click at 150 and auto-saves into slot 81.
  run("5 drop " + kChoiceScene + "\n150 click 400 300\n", 200);
  const std::map<std::string, std::string> before = slot_files(dir());
  ASSERT_EQ(before.size(), 1u);
  ASSERT_EQ(before.count("save81.sav"), 1u);

  // The choice: its auto save fails and is told; the panel closed, the first item chosen; the
  // scene again: its choice's auto save fails silently; S on it is told again.
  const demotest::RunResult r = run("5 drop " + kChoiceScene +
                                        "\n150 click 400 300\n210 rclick 10 10\n240 click 400 236\n300 drop " +
                                        kChoiceScene + "\n450 click 400 300\n500 press S\n",
                                    560, [&] {
                                      std::vector<std::string> a = {"--dump-vars", dir() + "/vars.txt"};
                                      for (int f : {200, 230, 480, 530})
                                        for (const std::string& s : shot_at(f)) a.push_back(s);
                                      return a;
                                    }(),
                                    kNoSlotFile);
  EXPECT_TRUE(slot_files(dir()) == before) << "a file of the auto-save page moved or changed";
  EXPECT_EQ(temporary_files(dir()), std::vector<std::string>());
  expect_failure_panel(shot(200), "the first choice");
  expect_no_panel(shot(230), "after the right click");
  expect_no_panel(shot(480), "the second choice of the session");
  expect_failure_panel(shot(530), "S on the second choice");
  EXPECT_EQ(Occurrences(r.err, failure_line("save81.sav")), 2) << r.err;
  EXPECT_EQ(Occurrences(r.err, failure_line("save91.sav")), 1) << r.err;
  const std::string log = error_log();
  EXPECT_EQ(Occurrences(log, failure_line("save81.sav") + "\r\n"), 2) << log;
  EXPECT_EQ(Occurrences(log, failure_line("save91.sav") + "\r\n"), 1) << log;
  // The game went on past the panel: the first item was chosen.
  const std::map<std::string, long> vars = demotest::DumpedVars(dir() + "/vars.txt");
  EXPECT_EQ(vars.count("V12") ? vars.at("V12") : 0, 1);
}

TEST_F(SaveFailure, ASaveOnTheSaveScreenThatCannotBeWrittenIsToldAndTheSlotKeepsItsPictureAndText) {
  // A save in slot 1 (page 1 of the save screen, opened from the menu bar).
  run("5 drop " + kSaveScene + "\n100 menu セーブ\n150 click " + first_slot() + "\n200 rclick 10 10\n", 260);
  const std::map<std::string, std::string> before = slot_files(dir());
  ASSERT_EQ(before.count("save01.sav"), 1u);

  // The second page; the save screen with the pointer over slot 1 (its thumbnail on the screen);
  // slot 1 overwritten after the question; the failure's panel closed; the pointer back.
  const demotest::RunResult r = run("5 drop " + kSaveScene +
                                        "\n450 click 400 300\n500 menu セーブ\n550 move " + first_slot() + "\n570 click " + first_slot() + "\n600 move " +
                                        yes_button() + "\n610 click " + yes_button() +
                                        "\n670 rclick 10 10\n690 move " + first_slot() + "\n",
                                    720, [&] {
                                      std::vector<std::string> a;
                                      for (int f : {560, 650, 700})
                                        for (const std::string& s : shot_at(f)) a.push_back(s);
                                      return a;
                                    }(),
                                    kNoSlotFile);
  EXPECT_TRUE(slot_files(dir()) == before);
  EXPECT_EQ(temporary_files(dir()), std::vector<std::string>());
  expect_failure_panel(shot(650), "after yes");
  EXPECT_EQ(Occurrences(r.err, failure_line("save01.sav")), 1) << r.err;
  EXPECT_EQ(Occurrences(error_log(), failure_line("save01.sav") + "\r\n"), 1) << error_log();
  // The screen as before the save: the slot's panel (date, time) and its thumbnail.
  const Shot a = shot(560), b = shot(700);
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_TRUE(a.bgra == b.bgra) << "the save screen changed";
}

TEST_F(SaveFailure, TheSystemFileAtExitIsToldOnTheMessageScreenAlsoAfterAFailedQuickSaveWasTold) {
  run(first_page_quick_saved(), 360);
  const std::map<std::string, std::string> before = save_folder(dir());
  ASSERT_EQ(before.count("save00.sav"), 1u);
  const std::string quit = "\n100 menu ゲーム終了\n150 move " + yes_button() + "\n160 click " + yes_button() + "\n";
  // The yes of the end-game panel at 160 ends the game after frame 161.
  constexpr int kQuitFrame = 161;

  // Nothing fits: the system file written at exit is the session's first failure.
  {
    const demotest::RunResult r = run("5 drop " + kSaveScene + quit, 2000,
                                      [&] {
                                        std::vector<std::string> a = {"--hash"};
                                        for (const std::string& s : shot_at(kQuitFrame + 1)) a.push_back(s);
                                        return a;
                                      }(),
                                      kNoSaveFile);
    EXPECT_TRUE(save_folder(dir()) == before) << "the save folder changed";
    EXPECT_EQ(Occurrences(r.err, failure_line("save00.sav")), 1) << r.err;
    EXPECT_EQ(Occurrences(error_log(), failure_line("save00.sav") + "\r\n"), 1) << error_log();
    // One frame more than the game's: the message screen, a grey box with white words.
    EXPECT_EQ(last_frame(r.out), kQuitFrame + 1);
    const Shot s = shot(kQuitFrame + 1);
    ASSERT_TRUE(s.ok());
    EXPECT_TRUE(demotest::Near(s.at(demo::kScreenW / 2, demo::kScreenH / 2 + 30), 0x808080, 2))
        << demotest::Hex(s.at(demo::kScreenW / 2, demo::kScreenH / 2 + 30));
    EXPECT_GT(demotest::CountLightPixels(s, 100, demo::kScreenH / 2 - 40, demo::kScreenW - 200, 40, 240), 100)
        << "no words on the message screen";
  }

  // A session whose quick save failed (S: its slot and the system file beside it), told on the
  // panel, OK: the panel's words were the slot's, so the system file's failure at exit is still
  // told, on the message screen, once.
  {
    const demotest::RunResult r = run(
        "5 drop " + kSaveScene + "\n300 drop " + kSaveScene + "\n340 press S\n370 rclick 10 10" +
            "\n400 menu ゲーム終了\n450 move " + yes_button() + "\n460 click " + yes_button() + "\n",
        2000, [&] {
          std::vector<std::string> a = {"--hash"};
          for (const std::string& s : shot_at(360)) a.push_back(s);
          for (const std::string& s : shot_at(462)) a.push_back(s);
          return a;
        }(),
        kNoSaveFile);
    EXPECT_TRUE(save_folder(dir()) == before) << "the save folder changed";
    expect_failure_panel(shot(360), "after S");
    EXPECT_EQ(Occurrences(r.err, failure_line("save91.sav")), 1) << r.err;
    EXPECT_EQ(Occurrences(r.err, failure_line("save00.sav")), 2) << r.err;  // beside the slot, and at exit
    EXPECT_EQ(Occurrences(error_log(), failure_line("save00.sav") + "\r\n"), 2) << error_log();
    EXPECT_EQ(last_frame(r.out), 462) << "no message screen at exit";
    const Shot s = shot(462);
    ASSERT_TRUE(s.ok());
    EXPECT_TRUE(demotest::Near(s.at(demo::kScreenW / 2, demo::kScreenH / 2 + 30), 0x808080, 2))
        << demotest::Hex(s.at(demo::kScreenW / 2, demo::kScreenH / 2 + 30));
  }
}

TEST_F(SaveFailure, TheWindowsCloseTellsTheSystemFileAsTheMenuDoesAndASecondCloseEndsAtOnce) {
  // The window closed at frame 200, wherever the game is: the system file cannot be written, and
  // its message shows in the next frame and waits. The input line at 210 is read while it waits;
  // the one at 220 (a click, a key, or a second close) ends it, and the program; the one at 230 is
  // never read.
  const std::string scene = "5 drop " + kSaveScene + "\n";
  const std::string movie = "5 drop " + std::string(VARO_SOURCE_DIR) + "/demo/scripts/s16_eiga.s\n";
  struct Case {
    const char* what;
    std::string before;  // the input before the close
    std::string ender;   // the input line that ends the message
  };
  const Case cases[] = {
      {"on the title, a click", "", "click 400 300"},
      {"in a scene, a key", scene, "press Return"},
      {"while the end-game panel asks, a click", scene + "150 menu ゲーム終了\n", "click 10 10"},
      {"during a movie, a key", movie, "press Escape"},
      {"in a scene, a second close", scene, "close"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const demotest::RunResult r =
        run(c.before + "200 close\n210 " + probe("WAITING") + "\n220 " + c.ender + "\n230 " + probe("ENDED") + "\n",
            2000,
            [&] {
              std::vector<std::string> a = {"--hash"};
              for (const std::string& s : shot_at(201)) a.push_back(s);
              return a;
            }(),
            kNoSaveFile);
    EXPECT_EQ(Occurrences(r.err, failure_line("save00.sav")), 1) << r.err;
    EXPECT_EQ(Occurrences(error_log(), failure_line("save00.sav") + "\r\n"), 1) << error_log();
    // The game's last frame was the 200th; the message screen is the next one.
    EXPECT_EQ(last_frame(r.out), 201);
    const Shot s = shot(201);
    ASSERT_TRUE(s.ok());
    EXPECT_TRUE(demotest::Near(s.at(demo::kScreenW / 2, demo::kScreenH / 2 + 30), 0x808080, 2))
        << demotest::Hex(s.at(demo::kScreenW / 2, demo::kScreenH / 2 + 30));
    EXPECT_GT(demotest::CountLightPixels(s, 100, demo::kScreenH / 2 - 40, demo::kScreenW - 200, 40, 240), 100)
        << "no words on the message screen";
    EXPECT_TRUE(was_read(r.err, "WAITING")) << "the message did not wait\n" << r.err;
    EXPECT_FALSE(was_read(r.err, "ENDED")) << "the message did not end at the frame-220 line\n" << r.err;
  }
}

TEST_F(SaveFailure, ACopyMoveOrDeleteOnTheSaveScreenThatCannotBeMadeIsToldAndLosesNoSave) {
  std::string why;
  if (!read_only_folders_refuse_writes(&why)) GTEST_SKIP() << why;
  const std::string screen = "5 drop " + kSaveScene + "\n100 menu セーブ\n";
  // Saves in slots 3 and 6 (empty slots of the save screen's first page: saved without a question).
  run(screen + "150 click " + slot_on_screen(3) + "\n200 click " + slot_on_screen(6) + "\n250 rclick 10 10\n", 300);
  const std::map<std::string, std::string> saved = save_folder(dir());
  ASSERT_EQ(saved.count("save03.sav"), 1u);
  ASSERT_EQ(saved.count("save06.sav"), 1u);

  const std::string copy = "150 click " + save_screen_button(demo::kCopyY);
  const std::string move = "150 click " + save_screen_button(demo::kMoveY);
  const std::string from_3_to_6 = "\n170 click " + slot_on_screen(3) + "\n190 click " + slot_on_screen(6) + "\n";
  const std::string yes = "230 move " + yes_button() + "\n240 click " + yes_button() + "\n";
  struct Case {
    const char* what;
    bool read_only;    // else full: no slot file fits
    bool six_saved;    // slot 6 holds a save before
    std::string input;  // after the save screen opened
    std::string line;   // in the error log and on standard error
  };
  const Case cases[] = {
      {"a copy to an empty slot, the folder full", false, false, copy + from_3_to_6, failure_line("save06.sav")},
      {"a copy to an empty slot, the folder read-only", true, false, copy + from_3_to_6,
       failure_line("save06.sav", EACCES)},
      {"a move to an empty slot, the folder read-only", true, false, move + from_3_to_6,
       failure_line("save06.sav", EACCES)},
      {"a copy over a save after the question, the folder read-only", true, true, copy + from_3_to_6 + yes,
       failure_line("save06.sav", EACCES)},
      {"a move onto a save (a swap), the folder read-only", true, true, move + from_3_to_6,
       failure_line("save06.sav", EACCES)},
      {"a delete after the question, the folder read-only", true, false,
       "150 click " + save_screen_button(demo::kDeleteY) + "\n170 click " + slot_on_screen(3) + "\n" + yes,
       failure_line("save03.sav", EACCES, "削除できませんでした")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The save folder as it was after the saves, less slot 6 where it is to be empty.
    for (const auto& [name, bytes] : save_folder(dir())) fs::remove(dir() + "/save/" + name);
    for (const auto& [name, bytes] : saved) {
      if (c.six_saved || name != "save06.sav") {
        ASSERT_TRUE(testsupport::write_file(dir() + "/save/" + name, bytes));
      }
    }
    const std::map<std::string, std::string> before = slot_files(dir());
    if (c.read_only) {
      ASSERT_EQ(chmod((dir() + "/save").c_str(), 0555), 0);
    }
    const demotest::RunResult r = run(screen + c.input, 320, shot_at(300), c.read_only ? -1 : kNoSlotFile, c.read_only);
    chmod((dir() + "/save").c_str(), 0755);
    EXPECT_TRUE(slot_files(dir()) == before) << "a save moved, changed or went";
    EXPECT_EQ(temporary_files(dir()), std::vector<std::string>());
    expect_failure_panel(shot(300), "after the clicks");
    EXPECT_EQ(Occurrences(r.err, c.line), 1) << r.err;
    EXPECT_EQ(Occurrences(error_log(), c.line + "\r\n"), 1) << error_log();
  }
}

}  // namespace
