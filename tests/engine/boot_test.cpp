/*
 * Tests the engine's boot, exit and log paths on the headless host. Each test runs in a fresh
 * temporary folder that holds a built settings file, uses an INI file as the registry and a test
 * clock, then calls LoadSettings followed by BootEngine, RunExitSequence or EngineMain. It checks
 * the global mode words, the files left on disk, the startup log and registry values. Tests swap
 * the FrameCalls hooks for counters to count system-file writes and call ResetFrameLoopCalls
 * afterwards. The lock tests point the lock folder at a temporary one and clear it again at the
 * end.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <stdexcept>
#include <unistd.h>

#include "config_writer.h"
#include "engine/boot.h"
#include "engine/engine_reset.h"
#include "core/debug_log.h"
#include "core/engine_archive.h"
#include "core/engine_config.h"
#include "engine/settings_load.h"
#include "engine/frame_loop.h"
#include "engine/game_step.h"
#include "script/script_context.h"
#include "interpreter/script_interp.h"
#include "script/script_vars.h"
#include "engine_archive_writer.h"
#include "support/fake_clock.h"
#include "platform/instance_lock.h"
#include "platform/kit.h"
#include "platform/settings_store.h"
#include "platform/sjis.h"
#include "support/test_support.h"

namespace {

// A compiled script that only ends: header, one code byte 0.
std::string empty_script() {
  std::string s(17, '\0');
  s[0] = 1;
  s[4] = 1;
  return s;
}

class BootTest : public ::testing::Test {
 protected:
  // ResetEngineState comes first so globals left by an earlier test do not leak in. The chdir
  // matters because the engine and these tests use relative paths such as "save" and "vr_scr.vro".
  // GameName G and WindowTitle W make up the registry key "Software\\G", "W" that the tests write.
  void SetUp() override {
    ResetEngineState();
    dir_ = testsupport::make_temp_dir("boot");
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    settings_set_file(dir_ + "/registry.ini");
    kit_select_host(KitHost::headless);
    set_clock(&clock_);
    std::string cfg, error;
    ASSERT_TRUE(vtool::BuildConfigFile("GameName = G\nWindowTitle = W", cfg, error)) << error;
    ASSERT_TRUE(testsupport::write_file("_CONFIG.VRO", cfg));
  }
  // The clock is cleared because clock_ is destroyed with the fixture and must not stay installed.
  void TearDown() override {
    kit_end();
    set_clock(nullptr);
  }
  // Builds an archive with one ending-only script per name. A non-default layout lets a test give
  // it another archive's header.
  void write_scripts(std::vector<std::string> names, const std::string& file = "vr_scr.vro",
                     vtool::ArchiveLayout layout = vtool::ArchiveLayout()) {
    std::vector<vtool::ArchiveMemberInput> ms;
    for (const auto& n : names) ms.push_back({n, empty_script(), 0});
    std::string bytes, error;
    ASSERT_TRUE(vtool::BuildEngineArchive(ms, layout, bytes, error)) << error;
    ASSERT_TRUE(testsupport::write_file(file, bytes));
  }
  // Reads the startup log from the temporary folder, splits it on CRLF and converts each Shift-JIS
  // line to UTF-8. A tail without CRLF is dropped, and a missing file gives an empty list, which
  // the tests take to mean no log was written.
  std::vector<std::string> startup_log() {
    std::string bytes;
    std::vector<std::string> lines;
    if (!testsupport::read_file(dir_ + "/起動ログ.txt", bytes)) return lines;
    size_t pos = 0;
    while (pos < bytes.size()) {
      size_t e = bytes.find("\r\n", pos);
      if (e == std::string::npos) break;
      lines.push_back(sjis_to_utf8(bytes.substr(pos, e - pos)));
      pos = e + 2;
    }
    return lines;
  }
  std::string dir_;
  TestClock clock_;
};

TEST_F(BootTest, SuccessfulBootStartsScriptPlayAndMakesTheSaveFolder) {
  write_scripts({"_start"});
  ASSERT_FALSE(LoadSettings());
  EXPECT_EQ(BootEngine(), BootOk);
  EXPECT_EQ(GameMode, 1);
  EXPECT_EQ(QuitRequested, 0);
  struct stat st;
  EXPECT_EQ(stat("save", &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_TRUE(startup_log().empty());  // both log switches off: no file
  // The save folder is joined with a backslash even on this host.
  EXPECT_EQ(SaveFolder, BaseFolder + "\\save");
}

TEST_F(BootTest, StartupLogLinesOfAFullBoot) {
  write_scripts({"_start"});
  // INIT_LOG under the game's own key turns on the startup log, which lists each boot stage in
  // order.
  settings_write_int("Software\\G", "W", "INIT_LOG", 1);
  ASSERT_FALSE(LoadSettings());
  EXPECT_EQ(BootEngine(), BootOk);
  const std::vector<std::string> expected = {
      "初期化開始", "DXLIB初期化成功", "共通データ読み込み開始", "スクリーンモード変更", "DXサウンド初期化開始",
      "FAT読み込み開始", "FAT読み込み終了", "バッファ作成開始", "初期スクリプト", "フォント1", "ウィンドウ関係",
      "フォント2", "鑑賞データ", "フォント3", "タイトル初期化", " _SPRSET", " _BGSET", "初期化完了"};
  EXPECT_EQ(startup_log(), expected);
}

TEST_F(BootTest, MissingFilesEndBootWithTheMessage) {
  const struct {
    const char* what;
    bool archive;
    const char* last_line;
  } cases[] = {{"no vr_scr.vro", false, "FAT読み込み開始"}, {"no _start", true, "初期スクリプト"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    unlink("vr_scr.vro");
    if (c.archive) write_scripts({"other"});
    // Turns on the other log switch, under a different key.
    settings_write_int("Software\\Tarnwick", "VARO", "VR_LOG_INIT", 1);
    // The cases share one fixture, so the mode words, the quit flag and the kit are reset by hand
    // between boots.
    ResetModeWords();
    QuitRequested = 0;
    ASSERT_FALSE(LoadSettings());
    EXPECT_EQ(BootEngine(), BootQuit);
    EXPECT_EQ(QuitRequested, 1);
    EXPECT_EQ(GameMode, 0);
    EXPECT_EQ(BootSystemFileRead, 1);  // the exit then writes the system file back
    ASSERT_FALSE(startup_log().empty());
    // The last log line shows the stage at which boot stopped: before the archive table for a
    // missing file, and at the first script for a missing "_start".
    EXPECT_EQ(startup_log().back(), c.last_line);
    kit_end();
  }
  EXPECT_EQ(MissingFilesMessage(), utf8_to_sjis("起動に必要なファイルがみつかりません。"));
}

TEST_F(BootTest, AForeignFirstScriptArchiveIsSkippedAndALaterOneBoots) {
  // A "vr_scr.vro" that is not a script archive of ours is passed over like a foreign second or
  // third one; "_start" is then found in "vr_scr2.vro" or "vr_scr3.vro".
  const struct {
    const char* what;
    const char* start_in;  // "" when no archive holds "_start"
    int result;
  } cases[] = {{"start in vr_scr2.vro", "vr_scr2.vro", BootOk},
               {"start in vr_scr3.vro", "vr_scr3.vro", BootOk},
               {"no start anywhere", "", BootQuit}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    unlink("vr_scr2.vro");
    unlink("vr_scr3.vro");
    write_scripts({"_start"}, "vr_scr.vro", vtool::ArchiveLayout{'N', '1'});  // a picture archive's header
    if (*c.start_in) write_scripts({"_start"}, c.start_in);
    ResetModeWords();
    QuitRequested = 0;
    ASSERT_FALSE(LoadSettings());
    EXPECT_EQ(BootEngine(), c.result);
    // A count of 0 shows the foreign first archive added no script entries.
    EXPECT_EQ(ScriptArchiveTable[0].count, 0);
    if (c.result == BootOk) {
      EXPECT_EQ(GameMode, 1);
      // Script names are kept in upper case, so "_start" is listed as "_START".
      EXPECT_EQ(ScriptNames[0], "_START");
    }
    kit_end();
  }
}

TEST_F(BootTest, FailedKitStartReadsNothing) {
  write_scripts({"_start"});
  headless_fail_kit_init(1);
  // A probe start tells whether the headless host can be made to fail. If it cannot, the test is
  // skipped; if it can, the failure is armed again before the boot.
  if (kit_init() == 0) {
    kit_end();
    headless_fail_kit_init(0);
    GTEST_SKIP() << "the headless host cannot fail its start yet";
  }
  headless_fail_kit_init(1);
  ASSERT_FALSE(LoadSettings());
  // Cleared beforehand so the check shows the boot itself never set it.
  BootSystemFileRead = 0;
  EXPECT_EQ(BootEngine(), BootKitFailed);
  EXPECT_EQ(BootSystemFileRead, 0);
  EXPECT_EQ(QuitRequested, 0);
  headless_fail_kit_init(0);
}

TEST_F(BootTest, RegistryMovieTypeAndSoundSurviveTheSystemFile) {
  write_scripts({"_start"});
  settings_write_int("Software\\G", "W", "MOVIE_TYPE", 2);
  ASSERT_FALSE(LoadSettings());
  ASSERT_EQ(BootEngine(), BootOk);
  // MOVIE_TYPE from the registry ends up in G52 and is not overwritten when boot reads the system
  // file.
  EXPECT_EQ(VarG[52], 2);
  // No system file: the speeds of "_system" (here the settings-file defaults) fill G58/G69.
  EXPECT_EQ(VarG[58], EngineConfig.UserSettingDefaults[UsdTextSpeed]);
  EXPECT_EQ(VarG[69], EngineConfig.UserSettingDefaults[UsdAutoSpeed]);
}

TEST(BootSetNames, StopAtEndAndSkipRuleLines) {
  const std::vector<std::string> defs = {"#A", "pic", "#RULE_SPR", "#RULE_SPR2", "x", "#B", "#END", "#C"};
  // Only '#' lines are collected, up to "#END". The two rule names and other lines are dropped, so
  // the list here yields "#A" and "#B".
  EXPECT_EQ(CollectSetNames(defs, "#RULE_SPR", "#RULE_SPR2"), (std::vector<std::string>{"#A", "#B"}));
  EXPECT_TRUE(CollectSetNames({}, "#RULE_BG", "#RULE_BG2").empty());
}

TEST(BootSeed, DayHourMinuteSecond) {
  TestClock clock;
  set_clock(&clock);
  // The test clock reads day 2 at 03:04:05, so the seed is 172800 + 10800 + 240 + 5 = 183845.
  EXPECT_EQ(BootRandomSeed(), 2u * 86400 + 3 * 3600 + 4 * 60 + 5);
  set_clock(nullptr);
}

// Exit sequence on a test clock and counted saves.
int g_saves = 0;
// Stands in for save_system_file: it counts the call and returns 0.
int count_save() { return ++g_saves, 0; }

TEST_F(BootTest, ExitSequenceWritesTheSystemFileAndRecordsExclusiveFullScreen) {
  ASSERT_FALSE(LoadSettings());
  FrameCalls.save_system_file = count_save;
  g_saves = 0;
  // Mode 1, exclusive full screen, is written as CFG_SCR 1 and the mode drops back to 0. Mode 2
  // leaves the stored 5 untouched.
  ScreenMode = 1;
  RunExitSequence();
  EXPECT_EQ(g_saves, 1);
  EXPECT_EQ(ScreenMode, 0);
  EXPECT_EQ(settings_read_int("Software\\G", "W", "CFG_SCR", -1), 1);
  ScreenMode = 2;
  settings_write_int("Software\\G", "W", "CFG_SCR", 5);
  RunExitSequence();
  EXPECT_EQ(g_saves, 2);
  EXPECT_EQ(settings_read_int("Software\\G", "W", "CFG_SCR", -1), 5);  // pseudo full screen is not recorded
  // Restores the real hooks so later tests do not count into g_saves.
  ResetFrameLoopCalls();
}

TEST_F(BootTest, UnwritableLogsDoNotStopTheExit) {
  ASSERT_FALSE(LoadSettings());
  ErrorLogOn = SequenceLogOn = 1;
  // With a folder in the log file's place the write fails, yet the system file is still saved
  // once.
  ASSERT_EQ(mkdir("_LOG_ERR.TXT", 0700), 0);  // a folder where the log file should go
  FrameCalls.save_system_file = count_save;
  g_saves = 0;
  RunExitSequence();
  EXPECT_EQ(g_saves, 1);
  ResetFrameLoopCalls();
}

TEST_F(BootTest, SequenceAndErrorLogs) {
  ErrorLogOn = SequenceLogOn = 1;
  AddDebugLine(4, "_start");
  AddDebugLine(4, "MAIN\x81\xA8" "EP01");
  AddDebugLine(4, "_start");
  // The level-0 line stays out of the sequence log. Shift-JIS bytes pass through unchanged and
  // each line ends in CRLF. The error log is created even though it is empty.
  AddDebugLine(0, "not logged");
  SaveLogFiles();
  std::string seq, err;
  ASSERT_TRUE(testsupport::read_file("_LOG_SEQ.TXT", seq));
  EXPECT_EQ(seq, "_start\r\nMAIN\x81\xA8" "EP01\r\n_start\r\n");
  ASSERT_TRUE(testsupport::read_file("_LOG_ERR.TXT", err));
  EXPECT_EQ(err, "");
}

TEST_F(BootTest, LogsOffWriteNoFiles) {
  // With the log switches reset, saving writes neither file.
  ResetDebugLogs();
  AddDebugLine(4, "_start");
  SaveLogFiles();
  EXPECT_NE(access("_LOG_SEQ.TXT", F_OK), 0);
  EXPECT_NE(access("_LOG_ERR.TXT", F_OK), 0);
}

}  // namespace

namespace {

TEST_F(BootTest, LeftShiftHeldAtStartReturnsToWindowedModeAndQuits) {
  write_scripts({"_start"});
  settings_write_int("Software\\G", "W", "CFG_SCR", 1);
  std::string error;
  // The key goes down at time 0, so Left Shift is held as boot starts. Boot clears full screen,
  // writes CFG_SCR 0 and quits before the start script.
  ASSERT_EQ(headless_set_script_input({"0 key Left Shift down"}, &error), 0) << error;
  ASSERT_FALSE(LoadSettings());
  ASSERT_EQ(ScreenMode, 1);
  QuitRequested = 0;
  EXPECT_EQ(BootEngine(), BootQuit);
  EXPECT_EQ(QuitRequested, 1);
  EXPECT_EQ(ScreenMode, 0);
  EXPECT_EQ(settings_read_int("Software\\G", "W", "CFG_SCR", -1), 0);
  EXPECT_EQ(GameMode, 0);  // boot ended before the start script
  EXPECT_EQ(LeftShiftMessage(),
            utf8_to_sjis("全画面モードを解除しました。\n全画面で問題が生じる環境では最大化をご利用ください。"));
}

TEST_F(BootTest, ASecondCopyEndsSilently) {
  std::string lock_dir = testsupport::make_temp_dir("lock");
  set_instance_lock_folder(lock_dir);
  write_scripts({"_start"});
  // While "VARO_EXEC" is held, EngineMain returns 0 without starting the kit or any part of boot.
  int held = create_instance_lock("VARO_EXEC");
  ASSERT_GE(held, 0);
  EXPECT_EQ(EngineMain(), 0);
  EXPECT_EQ(kit_is_running(), 0);
  struct stat st;
  EXPECT_NE(stat("save", &st), 0);  // nothing of boot ran
  release_instance_lock(held);
  set_instance_lock_folder("");
}

TEST_F(BootTest, MissingSettingsFileFailsAndReleasesTheLock) {
  std::string lock_dir = testsupport::make_temp_dir("lock");
  set_instance_lock_folder(lock_dir);
  // Without _CONFIG.VRO, EngineMain returns 1. Taking the lock again afterwards proves it was
  // released.
  unlink("_CONFIG.VRO");
  EXPECT_EQ(EngineMain(), 1);
  int again = create_instance_lock("VARO_EXEC");
  EXPECT_GE(again, 0);
  release_instance_lock(again);
  set_instance_lock_folder("");
}

}  // namespace

namespace {

int g_main_saves = 0;
int count_main_save() { return ++g_main_saves, 0; }

TEST_F(BootTest, EngineMainWritesTheSystemFileAfterAFailedBootButNotAfterAFailedKitStart) {
  std::string lock_dir = testsupport::make_temp_dir("lock");
  set_instance_lock_folder(lock_dir);
  FrameCalls.save_system_file = count_main_save;
  // No "vr_scr.vro": the message, then the exit sequence with the system file; the run fails.
  g_main_saves = 0;
  testing::internal::CaptureStderr();
  EXPECT_EQ(EngineMain(), 1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("no vr_scr.vro in "), std::string::npos);
  EXPECT_EQ(g_main_saves, 1);
  EXPECT_EQ(FrameCounter, 0);  // no frame ran
  // A kit that does not start: nothing is written.
  write_scripts({"_start"});
  g_main_saves = 0;
  BootSystemFileRead = 0;
  // When the kit fails to start, EngineMain returns 0 and writes nothing.
  headless_fail_kit_init(1);
  EXPECT_EQ(EngineMain(), 0);
  EXPECT_EQ(g_main_saves, 0);
  headless_fail_kit_init(0);
  ResetFrameLoopCalls();
  set_instance_lock_folder("");
}

}  // namespace

namespace {

int g_escape_saves = 0;
int count_escape_save() { return ++g_escape_saves, 0; }
// Replaces game_step so the first frame throws.
void throwing_step() { throw std::runtime_error("stray error"); }

TEST_F(BootTest, AnErrorThatEscapesTheLoopStillWritesTheSystemFile) {
  std::string lock_dir = testsupport::make_temp_dir("lock");
  set_instance_lock_folder(lock_dir);
  write_scripts({"_start"});
  FrameCalls.save_system_file = count_escape_save;
  FrameCalls.game_step = throwing_step;
  testing::internal::CaptureStderr();
  // EngineMain catches the error, prints its message to stderr, still writes the system file and
  // returns 0.
  EXPECT_EQ(EngineMain(), 0);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("stray error"), std::string::npos);
  EXPECT_EQ(g_escape_saves, 1);
  ResetFrameLoopCalls();
  set_instance_lock_folder("");
}

}  // namespace
