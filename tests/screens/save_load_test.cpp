// Saving and loading through the engine: a save in a called script restored whole, refusals,
// the last-save values (named only once the slot is on disk), the rotations, damaged slots kept and refused, the system file, the
// thumbnail sources, a write that fails leaving the old file, a failed rotation save that moves
// no file of its page, and how failed saves are told (the error log, the player's message).
#include "graphics/scene_objects.h"
#include "screens/save_load.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/debug_log.h"
#include "core/engine_archive.h"
#include "core/engine_config.h"
#include "core/kit_archive_layer.h"
#include "kit_archive_writer.h"
#include "platform/image_decode.h"
#include "core/mode_cells.h"
#include "engine/engine_reset.h"
#include "graphics/background.h"
#include "graphics/composer.h"
#include "screens/frame_composer.h"
#include "screens/graphics_restore.h"
#include "graphics/message_layout.h"
#include "graphics/sprites.h"
#include "graphics/text_page.h"
#include "platform/files.h"
#include "platform/kit.h"
#include "platform/settings_store.h"
#include "platform/sjis.h"
#include "support/slot_check.h"
#include "platform/soft_image.h"
#include "screens/confirm_panel.h"
#include "screens/quick_buttons.h"
#include "script/script_harness.h"

namespace {

constexpr int kThumbW = 16, kThumbH = 12;
constexpr int kAutoPage = 19, kQuickPage = 20;  // slots 181..190 and 191..200

const std::map<std::string, std::string> kScripts = {
    {"MAIN", "@BG S468,0\n!V5=11\n一ページ目です。\n@CALL SUB\n!V5=99\nおわりのページ。\n@STOP\n"},
    {"SUB", "!V6=7\nサブのページです。\n二行目です。\n@RETURN\n"},
    {"LOADER", "!V7=1\n@LOAD 3\n!V7=2\n"},
    {"LOADER2", "!V7=1\n@LOAD 4\n!V7=2\n"},
};

std::string sj(const char* utf8) { return utf8_to_sjis(utf8); }

std::string slot_os_path(int slot) { return "save/" + SlotFileName(slot); }

std::string file_bytes(const std::string& os_path) {
  std::string b;
  testsupport::read_file(os_path, b);
  return b;
}

class SaveLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    // The variable spaces and the tables these tests touch start empty in every case, also
    // when the cases share one process.
    std::memset(VarV, 0, sizeof VarV);
    std::memset(VarB, 0, sizeof VarB);
    std::memset(FlagF, 0, sizeof FlagF);
    std::memset(FlagE, 0, sizeof FlagE);
    std::memset(VarD, 0, sizeof VarD);
    std::memset(VarR, 0, sizeof VarR);
    std::memset(SysVar, 0, sizeof SysVar);
    std::memset(VarL, 0, sizeof VarL);
    std::memset(VarG, 0, sizeof VarG);
    JustLoaded = 0;
    BlockDepth = 0;
    CallDepth = 0;
    BgName.clear();
    SaveThumbName.clear();
    PageLines.clear();
    for (auto* l : {&BacklogTextList, &BacklogSceneList, &BacklogVoiceList, &BacklogSpriteList}) l->clear();
    ResetSaveLoadState();
    ResetDebugLogs();
    ASSERT_TRUE(scriptrun::install(kScripts));
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    dir_ = cwd;
    settings_set_file(dir_ + "/registry.ini");
    kit_select_host(KitHost::headless);
    set_graphics_mode(160, 120, 32, 0);
    ASSERT_EQ(kit_init(), 0);
    EngineConfig.ScreenWidth = 160;
    EngineConfig.ScreenHeight = 120;
    EngineConfig.RegistryMakerKey = "Test";
    EngineConfig.RegistrySection = "SAVES";
    EngineConfig.TextWindowLayout[0] = 24;
    EngineConfig.TextWindowLayout[2] = 29;
    EngineConfig.TextWindowLayout[3] = 4;
    int* sl = EngineConfig.SaveScreenLayout;
    sl[SlThumbWidth] = kThumbW;
    sl[SlThumbHeight] = kThumbH;
    sl[SlColumns] = 2;
    sl[SlRows] = 5;
    sl[SlAutoSavePage] = kAutoPage;
    sl[SlQuickSavePage] = kQuickPage;
    RestoreAllGraphics(0);
    ASSERT_EQ(create_folder("save"), 0);
    SaveFolder = get_current_folder() + "\\save";
    SysVar[S_PlayState] = 1;
  }
  void TearDown() override {
    set_write_failure_after(-1);
    if (ConfirmKind != 0) CloseConfirmPanel();
    kit_end();
    settings_set_file("");
  }

  // Answers the wait that stands (a click) and runs the main script to its next wait.
  void run_to_wait(int n) {
    for (int i = 0; i < 2000 && GameMode == 1; ++i) {
      if (WaitState != 0) {
        if (n-- == 0) return;
        WaitState = 0;
      }
      SleepTimer = 0;
      YieldRequest = 0;
      RunOnCount = 0;
      ScreenEffectState = 0;  // a transition the script started has ended
      RunScriptInstruction(0);
    }
    FAIL() << "no wait " << n;
  }
  void start() {
    ASSERT_TRUE(scriptrun::start("MAIN"));
    SysVar[S_PlayState] = 1;
  }
  // A slot file of the current thumbnail size with the given variables.
  void write_marker_slot(int slot, char marker) {
    std::string bytes(static_cast<size_t>(SlotFileSize(kThumbW, kThumbH)), marker);
    ASSERT_TRUE(testsupport::write_file(slot_os_path(slot), bytes));
  }
  std::string dir_;
};

TEST_F(SaveLoad, ASaveInACalledScriptComesBackWhole) {
  start();
  run_to_wait(0);  // the first page of MAIN
  run_to_wait(1);  // SUB's page, one call deep
  ASSERT_EQ(ScriptNames[0], "SUB");
  ASSERT_EQ(CallDepth, 1);
  SetOverlay("S00F8", -1);
  VarB[20000] = 3;
  SysVar[S_CustomNamesFlag] = 1;
  BacklogTextList = {"oldest", "newer"};
  BacklogSceneList = {"s0", "s1"};
  BacklogVoiceList = {"v0", "v1"};
  BacklogSpriteList = {"p0", "p1"};
  SetEFlag(5);
  ObjectNames[3] = "OBJ_A";  // a layer object's name (its picture does not exist)
  const std::vector<std::string> page = PageLines;
  ASSERT_EQ(page, (std::vector<std::string>{sj("一ページ目です。"), sj("サブのページです。")}));
  const int32_t offset = ScriptOffset[0];
  const int32_t text_offset = SysVar[S_LastInstructionOffset];
  ASSERT_EQ(SaveGame(1), 0);
  EXPECT_EQ(get_file_size("save\\save01.sav"), SlotFileSize(kThumbW, kThumbH));
  // The save image went into the live S cells.
  EXPECT_EQ(SysVar[S_CallDepth], 1);
  EXPECT_EQ(SysVar[S_SourceLine], ScriptLine[0]);

  // Play on: back in MAIN, other variables, another page, another scene.
  run_to_wait(2);
  ASSERT_EQ(ScriptNames[0], "MAIN");
  ASSERT_EQ(VarV[5], 99);
  VarB[20000] = 4;  // kept across the load
  VarB[20001] = 8;
  SysVar[S_CustomNamesFlag] = 0;
  VarV[6] = 0;
  SetBackground("SF84", -1);
  SetOverlay("", -1);
  BacklogTextList.clear();
  ObjectNames[3] = "OBJ_B";

  ASSERT_EQ(LoadGame(1), 0);
  EXPECT_EQ(ObjectNames[3], "OBJ_A");
  EXPECT_EQ(GameMode, 1);
  EXPECT_EQ(WaitState, 0);
  EXPECT_EQ(JustLoaded, 1);
  EXPECT_EQ(LoadInProgress, 0);
  EXPECT_EQ(VarV[5], 11);
  EXPECT_EQ(VarV[6], 7);
  EXPECT_EQ(VarB[20000], 4);
  EXPECT_EQ(VarB[20001], 8);
  EXPECT_EQ(SysVar[S_CustomNamesFlag], 0);
  EXPECT_EQ(BgName, "S468");
  EXPECT_EQ(OverlayName, "S00F8");
  EXPECT_EQ(PageLines, page);
  EXPECT_EQ(ScriptNames[0], "SUB");
  EXPECT_EQ(CallDepth, 1);
  EXPECT_EQ(CallStackNames[0], "MAIN");
  EXPECT_EQ(ScriptOffset[0], text_offset);
  EXPECT_EQ(BacklogTextList, (std::vector<std::string>{"oldest", "newer"}));
  EXPECT_EQ(BacklogVoiceList, (std::vector<std::string>{"v0", "v1"}));
  EXPECT_EQ(TestEFlag(5), 1);
  (void)offset;

  // The game goes on from there: SUB's next page, then the return to MAIN.
  run_to_wait(0);  // the saved page's own wait stands again
  EXPECT_EQ(PageLines, page);
  run_to_wait(1);
  EXPECT_EQ(PageLines.back(), sj("二行目です。"));
  run_to_wait(1);
  EXPECT_EQ(ScriptNames[0], "MAIN");
  EXPECT_EQ(VarV[5], 99);
}

TEST_F(SaveLoad, FreeSpritePlacesComeFromTheSlotOrFromTheCellsOfAnOlderSave) {
  start();
  run_to_wait(0);
  // Two free sprites by CHAR (their pictures do not matter here) and a standing sprite's name
  // kept in slot 0; the standing layout was laid out again after the CHAR (as a CALL does).
  SpriteCount = -1;
  SpriteNames[0] = "STANDING";
  SpriteNames[3] = "MINA";
  SpriteNames[20] = "HARU";
  FreeSpritePlaced[3] = FreeSpritePlaced[20] = 1;
  FreeSpritePositions[3] = {200, 10};
  FreeSpritePositions[20] = {600, 60};
  SysVar[S_SpriteLayoutX + 3] = 150;
  SysVar[S_SpriteLayoutY + 3] = 0;
  ASSERT_EQ(SaveGame(1), 0);

  auto play_on = [] {
    for (int s = 0; s < kSpriteSlots; ++s) FreeSpritePlaced[s] = 0;
    FreeSpritePositions[3] = {1, 1};
    FreeSpritePositions[20] = {5, 5};
  };
  play_on();
  ASSERT_EQ(LoadGame(1), 0);
  EXPECT_EQ(SpriteCount, -1);
  EXPECT_EQ(SpriteNames[20], "HARU");
  EXPECT_EQ(FreeSpritePlaced[0], 0);
  EXPECT_EQ(FreeSpritePlaced[3], 1);
  EXPECT_EQ(FreeSpritePlaced[20], 1);
  EXPECT_EQ(FreeSpritePositions[3].x, 200);
  EXPECT_EQ(FreeSpritePositions[3].y, 10);
  EXPECT_EQ(FreeSpritePositions[20].x, 600);
  EXPECT_EQ(FreeSpritePositions[20].y, 60);
  EXPECT_EQ(SysVar[S_SpriteLayoutX + 3], 150);

  // The same slot as engines wrote it before the header carried the places: every named slot
  // is a free sprite, slots 0..14 stand at their S cells and the others where the engine has them.
  std::string bytes = file_bytes(slot_os_path(1));
  std::fill(bytes.begin() + kSlotFreeSpriteBlockOffset, bytes.begin() + kSlotHeaderSize, '\0');
  ASSERT_TRUE(testsupport::write_file(slot_os_path(1), bytes));
  play_on();
  ASSERT_EQ(LoadGame(1), 0);
  EXPECT_EQ(FreeSpritePlaced[0], 1);
  EXPECT_EQ(FreeSpritePlaced[3], 1);
  EXPECT_EQ(FreeSpritePlaced[20], 1);
  EXPECT_EQ(FreeSpritePositions[3].x, 150);
  EXPECT_EQ(FreeSpritePositions[3].y, 0);
  EXPECT_EQ(FreeSpritePositions[20].x, 5);
  EXPECT_EQ(FreeSpritePositions[20].y, 5);
}

// A slot's free-sprite places are numbers of the file: whatever they say, the places loaded stay
// within the range the drawing can add offsets to.
TEST_F(SaveLoad, FreeSpritePlacesFromTheSlotAreKeptInRange) {
  start();
  run_to_wait(0);
  SpriteCount = -1;
  SpriteNames[5] = "FAR";
  FreeSpritePlaced[5] = 1;
  FreeSpritePositions[5] = {INT32_MAX, INT32_MIN};
  ASSERT_EQ(SaveGame(1), 0);
  FreeSpritePositions[5] = {0, 0};
  ASSERT_EQ(LoadGame(1), 0);
  EXPECT_EQ(FreeSpritePlaced[5], 1);
  EXPECT_EQ(FreeSpritePositions[5].x, kDefinitionCoordLimit);
  EXPECT_EQ(FreeSpritePositions[5].y, -kDefinitionCoordLimit);
}

TEST_F(SaveLoad, TheLoadCommandRestoresASlotAndSkipsAMissingOne) {
  start();
  run_to_wait(0);
  const int32_t offset = SysVar[S_LastInstructionOffset];  // where a load resumes
  ASSERT_EQ(SaveGame(3), 0);
  ASSERT_EQ(RunScript("LOADER", 0), 0);
  RunScriptInstruction(0);  // !V7=1
  EXPECT_EQ(RunScriptInstruction(0), 1);  // LOAD 3 stops the frame
  EXPECT_EQ(ScriptNames[0], "MAIN");
  EXPECT_EQ(ScriptOffset[0], offset);
  EXPECT_EQ(VarV[7], 0);
  EXPECT_EQ(VarV[5], 11);
  // A slot without a file: nothing happens and the script goes on after the command.
  ASSERT_EQ(RunScript("LOADER2", 0), 0);
  ScreenEffectState = 0;  // the load's transition has ended
  for (int i = 0; i < 3; ++i) RunScriptInstruction(0);
  EXPECT_EQ(ScriptNames[0], "LOADER2");
  EXPECT_EQ(VarV[7], 2);
}

TEST_F(SaveLoad, SaveRefusalsWriteNothing) {
  start();
  run_to_wait(0);
  struct Case {
    const char* what;
    int slot, play_state, effect_wait;
  };
  for (const Case& c : {Case{"title (S1 = 0)", 1, 0, 0}, Case{"replay (S1 = 2)", 1, 2, 0},
                        Case{"effect wait", 1, 1, 1}, Case{"slot 201", 201, 1, 0}, Case{"slot -1", -1, 1, 0},
                        Case{"system file in an effect wait", 0, 1, 1}}) {
    SCOPED_TRACE(c.what);
    SysVar[S_PlayState] = c.play_state;
    EffectObjectWait = c.effect_wait;
    EXPECT_EQ(SaveGame(c.slot), 1);
    EXPECT_FALSE(std::filesystem::exists("save/save01.sav"));
    EXPECT_FALSE(std::filesystem::exists("save/save00.sav"));
  }
  // The system file is written at the title too.
  SysVar[S_PlayState] = 0;
  EffectObjectWait = 0;
  EXPECT_EQ(SaveGame(0), 0);
  EXPECT_EQ(std::filesystem::file_size("save/save00.sav"), static_cast<uintmax_t>(kSystemFileSize));
}

TEST_F(SaveLoad, LatestSaveIsWrittenForManualPagesOnly) {
  start();
  run_to_wait(0);
  ASSERT_EQ(SaveGame(13), 0);  // page 1 (0-based) of 10 slots
  EXPECT_EQ(LatestSaveSlot, 13);
  settings_reload();
  EXPECT_EQ(ReadGameRegistryInt("LATEST_SAVE", -1), 13);
  EXPECT_EQ(ReadGameRegistryInt("LATEST_SAVE_PAGE", -1), 1);
  for (int slot : {181, 190, 191, 200}) {  // the auto-save and quick-save pages
    ASSERT_EQ(SaveGame(slot), 0);
    EXPECT_EQ(LatestSaveSlot, 13);
  }
  settings_reload();
  EXPECT_EQ(ReadGameRegistryInt("LATEST_SAVE", -1), 13);
  EXPECT_EQ(ReadGameRegistryInt("LATEST_SAVE_PAGE", -1), 1);
}

TEST_F(SaveLoad, AFailedSlotWriteLeavesTheLastSaveAsItWas) {
  start();
  run_to_wait(0);
  ASSERT_EQ(SaveGame(13), 0);
  // Slot 25 (page 2) cannot be written: a folder stands where its file would go.
  ASSERT_TRUE(std::filesystem::create_directory("save/save25.sav"));
  EXPECT_EQ(SaveGame(25), 1);
  EXPECT_EQ(LatestSaveSlot, 13);
  settings_reload();
  EXPECT_EQ(ReadGameRegistryInt("LATEST_SAVE", -1), 13);
  EXPECT_EQ(ReadGameRegistryInt("LATEST_SAVE_PAGE", -1), 1);
  // Once the file can be written, the slot is the last save.
  std::filesystem::remove("save/save25.sav");
  ASSERT_EQ(SaveGame(25), 0);
  EXPECT_EQ(LatestSaveSlot, 25);
  settings_reload();
  EXPECT_EQ(ReadGameRegistryInt("LATEST_SAVE", -1), 25);
  EXPECT_EQ(ReadGameRegistryInt("LATEST_SAVE_PAGE", -1), 2);
}

TEST_F(SaveLoad, RotationsShiftThePageAndSaveIntoItsFirstSlot) {
  struct Case {
    const char* what;
    std::vector<int> present;  // offsets 0..9 on the quick page holding a file before
    bool refused;
  };
  const int first = 191;
  for (const Case& c : {Case{"no files", {}, false}, Case{"three files", {0, 1, 2}, false},
                        Case{"ten files", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, false},
                        Case{"a gap at 3", {0, 1, 2, 4, 5, 6}, false},
                        Case{"refused in a replay", {0, 1, 2}, true}}) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all("save");
    std::filesystem::create_directory("save");
    std::map<int, std::string> before;
    for (int k : c.present) {
      write_marker_slot(first + k, static_cast<char>('A' + k));
      before[k] = file_bytes(slot_os_path(first + k));
    }
    SysVar[S_PlayState] = c.refused ? 2 : 1;
    SysVar[S_SaveLockLevel] = 0;
    EXPECT_EQ(QuickSave(), c.refused ? 1 : 0);
    if (c.refused) {
      for (int k = 0; k < 10; ++k)
        EXPECT_EQ(std::filesystem::exists(slot_os_path(first + k)), before.count(k) == 1) << k;
      for (auto& [k, b] : before) EXPECT_EQ(file_bytes(slot_os_path(first + k)), b) << k;
      continue;
    }
    // The gap: the lowest missing slot, or the last one (deleted) when all ten are there.
    int gap = 9;
    for (int k = 0; k < 10; ++k)
      if (!before.count(k)) {
        gap = k;
        break;
      }
    for (int k = 1; k < 10; ++k) {
      const std::string now = std::filesystem::exists(slot_os_path(first + k)) ? file_bytes(slot_os_path(first + k)) : "";
      if (k <= gap)
        EXPECT_EQ(now, before.count(k - 1) ? before[k - 1] : "") << k;  // moved up by one
      else
        EXPECT_EQ(now, before.count(k) ? before[k] : "") << k;  // above the gap: untouched
    }
    EXPECT_EQ(std::filesystem::file_size(slot_os_path(first)), static_cast<uintmax_t>(SlotFileSize(kThumbW, kThumbH)));
    EXPECT_NE(file_bytes(slot_os_path(first)), before.count(0) ? before[0] : "");
  }
}

// A slot file that is a symbolic link is saved through it and stays a link: a save into the slot
// replaces the file the link names. A rotation moves the link on with the files of its page: the
// first slot's link moves to the second slot still naming its save, the oldest of a full page is
// dropped (the link, not the file it names), and the new save is a file of its own.
TEST_F(SaveLoad, SlotFilesThatAreLinksStayLinks) {
  start();
  run_to_wait(0);
  std::filesystem::create_directories("away");
  const std::string away = dir_ + "/away/";
  // A manual slot.
  ASSERT_TRUE(testsupport::write_file(away + "thirteen.sav", "an older save"));
  std::filesystem::create_symlink("../away/thirteen.sav", slot_os_path(13));
  ASSERT_EQ(SaveGame(13), 0);
  EXPECT_TRUE(std::filesystem::is_symlink(slot_os_path(13)));
  EXPECT_EQ(std::filesystem::file_size(away + "thirteen.sav"), static_cast<uintmax_t>(SlotFileSize(kThumbW, kThumbH)));
  // The quick-save page, full, its first and last slots links.
  const int first = 191;
  for (int k = 1; k < 9; ++k) write_marker_slot(first + k, static_cast<char>('A' + k));
  ASSERT_TRUE(testsupport::write_file(away + "first.sav", "the newest quick save"));
  ASSERT_TRUE(testsupport::write_file(away + "last.sav", "the oldest quick save"));
  std::filesystem::create_symlink(away + "first.sav", slot_os_path(first));
  std::filesystem::create_symlink(away + "last.sav", slot_os_path(first + 9));
  ASSERT_EQ(QuickSave(), 0);
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(slot_os_path(first))));
  EXPECT_EQ(std::filesystem::file_size(slot_os_path(first)), static_cast<uintmax_t>(SlotFileSize(kThumbW, kThumbH)));
  ASSERT_TRUE(std::filesystem::is_symlink(slot_os_path(first + 1)));
  EXPECT_EQ(std::filesystem::read_symlink(slot_os_path(first + 1)), away + "first.sav");
  EXPECT_EQ(file_bytes(away + "first.sav"), "the newest quick save");
  for (int k = 2; k < 10; ++k)
    EXPECT_EQ(file_bytes(slot_os_path(first + k)), std::string(static_cast<size_t>(SlotFileSize(kThumbW, kThumbH)),
                                                               static_cast<char>('A' + k - 1)))
        << k;
  EXPECT_EQ(file_bytes(away + "last.sav"), "the oldest quick save");
  for (const auto& e : std::filesystem::directory_iterator("save"))
    EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
}

TEST_F(SaveLoad, AutoSaveWaitsForTheNextInstructionAfterALoad) {
  start();
  run_to_wait(0);
  ASSERT_EQ(SaveGame(3), 0);
  ASSERT_EQ(LoadGame(3), 0);
  ASSERT_EQ(JustLoaded, 1);
  AutoSave();
  EXPECT_FALSE(std::filesystem::exists("save/save181.sav"));
  // The normal end of the next instruction clears the mark (the page wait that stands first is
  // answered, as a click would).
  for (int i = 0; i < 10 && JustLoaded; ++i) {
    WaitState = 0;
    ScreenEffectState = 0;  // the load's transition has ended
    RunScriptInstruction(0);
  }
  ASSERT_EQ(JustLoaded, 0);
  AutoSave();
  EXPECT_TRUE(std::filesystem::exists("save/save181.sav"));
  // A save lock above 0 stops it.
  SysVar[S_SaveLockLevel] = 1;
  std::filesystem::remove("save/save181.sav");
  AutoSave();
  EXPECT_FALSE(std::filesystem::exists("save/save181.sav"));
}

TEST_F(SaveLoad, ASaveDuringAChoiceStoresTheDepthBeforeTheChoiceBlock) {
  start();
  run_to_wait(0);
  BlockDepth = 3;
  for (int mode : {1, 2, 3}) {
    GameMode = mode;
    ASSERT_EQ(SaveGame(4), 0);
    EXPECT_EQ(SysVar[S_BlockDepthCopy], mode == 1 ? 3 : 2) << mode;
  }
}

TEST_F(SaveLoad, ADamagedSlotIsRefusedKeptAndTheGameUntouched) {
  start();
  run_to_wait(0);
  ASSERT_EQ(SaveGame(2), 0);
  const std::string good = file_bytes("save/save02.sav");
  const size_t s_block = good.size() - 4000;
  auto with_s = [&](int cell, int32_t v) {
    std::string b = good;
    std::memcpy(&b[s_block + 4 * cell], &v, 4);
    testsupport::reseal_slot_file(b);  // the value itself is refused, not the file's check
    return b;
  };
  std::string other_script = good;
  {
    // The script name of the header (after N and the slot line) names a script that is not there.
    size_t at = 2 + std::strlen(good.c_str() + 2) + 1;
    ASSERT_EQ(good.substr(at, 5), std::string("MAIN\0", 5));
    other_script.replace(at, 4, "GONE");
    testsupport::reseal_slot_file(other_script);
  }
  std::string flipped = good;
  flipped[good.size() / 2] ^= 0x10;
  struct Case {
    const char* what;
    std::string bytes;
    int thumb_w = kThumbW;
  };
  std::vector<Case> cases = {
      {"one byte short", good.substr(0, good.size() - 1)},
      {"one byte more", good + "x"},
      {"empty", ""},
      {"thumbnail size changed", good, kThumbW + 1},
      {"call depth 99", with_s(S_CallDepth, 99)},
      {"block depth -1", with_s(S_BlockDepthCopy, -1)},
      {"offset past the code", with_s(S_LastInstructionOffset, 70000)},
      {"return offset negative", with_s(S_CallReturnOffsetsCopy + 2, -5)},
      {"sprite count 1000", with_s(S_SpriteCountCopy, 1000)},
      {"no game running (S1 0)", with_s(S_PlayState, 0)},
      {"a bit flipped", flipped},
      {"a script that is not there", other_script},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(testsupport::write_file("save/save02.sav", c.bytes));
    EngineConfig.SaveScreenLayout[SlThumbWidth] = c.thumb_w;
    VarV[5] = 1234;
    SetBackground("SF84", -1);
    const int32_t offset = ScriptOffset[0];
    EXPECT_EQ(LoadGame(2), 1);
    EXPECT_EQ(file_bytes("save/save02.sav"), c.bytes);  // the file stays as it was
    EXPECT_EQ(VarV[5], 1234);
    EXPECT_EQ(BgName, "SF84");
    EXPECT_EQ(ScriptOffset[0], offset);
    EXPECT_EQ(QuitRequested, 0);
    EXPECT_EQ(LoadInProgress, 0);
    EngineConfig.SaveScreenLayout[SlThumbWidth] = kThumbW;
  }
  // The good file still loads.
  ASSERT_TRUE(testsupport::write_file("save/save02.sav", good));
  EXPECT_EQ(LoadGame(2), 0);
  EXPECT_EQ(VarV[5], 11);
}

TEST_F(SaveLoad, ASlotWhoseScriptLiesPastTheEndOfItsArchiveIsRefusedSayingSo) {
  ErrorLogOn = 1;
  start();
  run_to_wait(0);
  ASSERT_EQ(SaveGame(2), 0);
  // The script archive cut through MAIN (its members in name order: LOADER, LOADER2, MAIN, SUB).
  std::string archive = file_bytes("vr_scr.vro");
  const ArchiveSlot& slot = ScriptArchiveTable[0];
  const int main = FindArchiveMember(slot, "MAIN");
  ASSERT_EQ(main, 2);
  const int64_t end = static_cast<int64_t>(slot.offsets[main]) + slot.sizes[main], has = slot.offsets[main] + 3;
  archive.resize(static_cast<size_t>(has));
  ASSERT_TRUE(testsupport::write_file("vr_scr.vro", archive));
  ASSERT_EQ(LoadArchiveTables(), 0);
  VarV[5] = 1234;
  EXPECT_EQ(LoadGame(2), 1);
  EXPECT_EQ(VarV[5], 1234);
  const std::string line = sj("ロードできませんでした: ") + "save\\save02.sav (its script MAIN lies past the end of its archive "
                           "vr_scr.vro (it ends at byte " + std::to_string(end) + " of the file, which has " +
                           std::to_string(has) + " bytes))";
  EXPECT_EQ(std::count(ErrorLog.begin(), ErrorLog.end(), line), 1) << sjis_to_utf8(ErrorLog.back());
}

TEST_F(SaveLoad, AScriptChangedSinceTheSaveResumesAtTheSavedLine) {
  start();
  run_to_wait(0);
  ASSERT_EQ(SaveGame(5), 0);
  std::string b = file_bytes("save/save05.sav");
  const size_t s_block = b.size() - 4000;
  const int32_t line = SysVar[S_SourceLine];
  // An offset inside a record: the position falls back to the first record after the line.
  int32_t inside = SysVar[S_LastInstructionOffset] + 1;
  std::memcpy(&b[s_block + 4 * S_LastInstructionOffset], &inside, 4);
  testsupport::reseal_slot_file(b);
  ASSERT_TRUE(testsupport::write_file("save/save05.sav", b));
  ASSERT_EQ(LoadGame(5), 0);
  SeekMainScriptToLine(line + 1);
  const int32_t expected = ScriptOffset[0];
  ASSERT_EQ(LoadGame(5), 0);
  EXPECT_EQ(ScriptOffset[0], expected);
  EXPECT_NE(ScriptOffset[0], inside);
}

TEST_F(SaveLoad, QuickLoadDoesNothingWithoutAQuickSavePage) {
  // One slot a page: page 0 would name slot 0, the system file.
  EngineConfig.SaveScreenLayout[SlColumns] = 1;
  EngineConfig.SaveScreenLayout[SlRows] = 1;
  EngineConfig.SaveScreenLayout[SlQuickSavePage] = 0;
  VarG[5] = 1;
  ASSERT_EQ(SaveGame(0), 0);
  VarG[5] = 2;
  QuickLoad();
  EXPECT_EQ(VarG[5], 2);
  EXPECT_EQ(QuickSave(), 1);
  // A page whose slots would pass 200 is off as well.
  EngineConfig.SaveScreenLayout[SlColumns] = 2;
  EngineConfig.SaveScreenLayout[SlRows] = 5;
  EngineConfig.SaveScreenLayout[SlQuickSavePage] = 21;
  EXPECT_EQ(FirstSlotOfPage(21), 0);
  EXPECT_EQ(FirstSlotOfPage(20), 191);
  EXPECT_EQ(QuickSave(), 1);
  EXPECT_FALSE(std::filesystem::exists("save/save201.sav"));
}

TEST_F(SaveLoad, TheQuickLoadButtonLoadsTheQuickSaveUnlessRefused) {
  start();
  run_to_wait(0);
  VarV[5] = 11;
  ASSERT_EQ(QuickSave(), 0);
  struct Case {
    const char* what;
    int s0, blocking;
    int want;
  } cases[] = {
      {"S0 2", 2, 0, 22},
      {"inside a blocking animation", 0, 1, 22},
      {"S0 1", 1, 0, 11},
      {"S0 0", 0, 0, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VarV[5] = 22;
    GameMode = 1;
    SysVar[S_SaveLockLevel] = c.s0;
    BlockingFrameActive = c.blocking;
    RunQuickButtonAction(6);
    EXPECT_EQ(VarV[5], c.want);
    BlockingFrameActive = 0;
  }
}

TEST_F(SaveLoad, RotationsOnPagesOfFewerThanTenSlotsStayOnTheirPage) {
  EngineConfig.SaveScreenLayout[SlColumns] = 2;
  EngineConfig.SaveScreenLayout[SlRows] = 2;  // 4 slots a page
  EngineConfig.SaveScreenLayout[SlQuickSavePage] = 2;  // slots 5..8
  start();
  run_to_wait(0);
  for (int k = 5; k <= 9; ++k) write_marker_slot(k, static_cast<char>('a' + k));
  const std::string next_page = file_bytes(slot_os_path(9));
  const std::string fourth = file_bytes(slot_os_path(7));
  ASSERT_EQ(QuickSave(), 0);
  EXPECT_EQ(file_bytes(slot_os_path(9)), next_page);  // the next page's manual save is untouched
  EXPECT_EQ(file_bytes(slot_os_path(8)), fourth);     // the page's oldest fell off
}

TEST_F(SaveLoad, CheckNoSaveFilesLooksAtEverySlot) {
  CheckNoSaveFiles();
  EXPECT_EQ(SysVar[S_NoSaveFiles], 1);
  write_marker_slot(200, 'x');
  CheckNoSaveFiles();
  EXPECT_EQ(SysVar[S_NoSaveFiles], 0);
}

TEST_F(SaveLoad, SystemFileDefaultsMergeAndCopy) {
  EngineConfig.UserSettingDefaults[UsdTextSpeed] = 77;
  EngineConfig.UserSettingDefaults[UsdTintRed] = 12;
  VarG[3] = 9;
  VarB[20005] = 6;
  // Missing: zeros and the defaults; B20000.. left as they are.
  EXPECT_EQ(LoadGame(0), 1);
  EXPECT_EQ(VarG[3], 0);
  EXPECT_EQ(VarG[58], 77);
  EXPECT_EQ(VarG[48], 12);
  EXPECT_EQ(VarB[20005], 6);
  // E5 set in the file, cleared in memory: a save keeps it, the stand-alone write clears it.
  SetEFlag(5);
  ASSERT_EQ(SaveGame(0), 0);
  std::string b = file_bytes("save/save00.sav");
  b[0] = 'K';  // carried bytes survive every rewrite (they are inside the checksum)
  const uint32_t crc = SystemFileChecksum(reinterpret_cast<const uint8_t*>(b.data()));
  std::memcpy(b.data() + kSysOffCrc, &crc, 4);
  ASSERT_TRUE(testsupport::write_file("save/save00.sav", b));
  ClearEFlag(5);
  ASSERT_EQ(SaveGame(0), 0);
  b = file_bytes("save/save00.sav");
  EXPECT_EQ(b[0], 'K');
  EXPECT_EQ(static_cast<uint8_t>(b[kSysOffFlagE]) & 0x20, 0x20);
  SaveSystemFile();
  b = file_bytes("save/save00.sav");
  EXPECT_EQ(b[0], 'K');
  EXPECT_EQ(static_cast<uint8_t>(b[kSysOffFlagE]) & 0x20, 0);
  // Read back: the checksum holds and the settings come back.
  VarG[58] = 1;
  EXPECT_EQ(LoadGame(0), 0);
  EXPECT_EQ(VarG[58], 77);
  EXPECT_EQ(VarB[20005], 6);
  // A file damaged while the game runs is moved aside by the next write, which starts afresh:
  // nothing of the damaged file (its carried bytes, its E flags) comes into the new one.
  b = file_bytes("save/save00.sav");
  b[kSysOffFlagE + 1] ^= 0x40;
  ASSERT_TRUE(testsupport::write_file("save/save00.sav", b));
  ASSERT_EQ(SaveGame(0), 0);
  std::vector<std::string> aside;
  for (const auto& e : std::filesystem::directory_iterator("save"))
    if (e.path().filename().string().rfind("save00.sav.damaged-", 0) == 0) aside.push_back(e.path().string());
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(file_bytes(aside[0]), b);
  const std::string fresh = file_bytes("save/save00.sav");
  ASSERT_EQ(fresh.size(), static_cast<size_t>(kSystemFileSize));
  EXPECT_EQ(fresh[0], '\0');
  EXPECT_EQ(static_cast<uint8_t>(fresh[kSysOffFlagE + 1]) & 0x40, 0);
  EXPECT_EQ(LoadGame(0), 0);
  EXPECT_EQ(VarG[58], 77);
}

TEST_F(SaveLoad, AFailedWriteLeavesTheOldFilesWhole) {
  start();
  run_to_wait(0);
  ASSERT_EQ(SaveGame(6), 0);
  const std::string slot_before = file_bytes("save/save06.sav");
  const std::string system_before = file_bytes("save/save00.sav");
  VarV[5] = 4321;
  SetEFlag(9);
  set_write_failure_after(1000);
  EXPECT_EQ(SaveGame(6), 1);
  set_write_failure_after(-1);
  EXPECT_EQ(file_bytes("save/save06.sav"), slot_before);
  EXPECT_EQ(file_bytes("save/save00.sav"), system_before);
  EXPECT_EQ(LoadGame(6), 0);
  EXPECT_EQ(VarV[5], 11);
}

// The line of the error log for a file that could not be written.
std::string failure_line(const std::string& file, const char* reason) {
  return sj("セーブできませんでした: save\\") + file + " (" + reason + ")";
}

// The error log's lines of failed saves (a panel's sounds, missing here, log lines of their own).
std::vector<std::string> failed_save_lines() {
  std::vector<std::string> lines;
  for (const std::string& l : ErrorLog)
    if (l.rfind(sj("セーブできませんでした: "), 0) == 0) lines.push_back(l);
  return lines;
}

std::vector<std::string> temporary_files() {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator("save"))
    if (e.path().filename().string().find(".tmp-") != std::string::npos) names.push_back(e.path().filename().string());
  return names;
}

// A quick save or an auto save whose file cannot be written, or whose page cannot move, leaves
// every file of its page as it was (the oldest of a full page included) and says which file
// failed and why.
TEST_F(SaveLoad, AFailedQuickOrAutoSaveMovesNoFileOfItsPage) {
  start();
  run_to_wait(0);
  ErrorLogOn = 1;
  struct Case {
    const char* what;
    bool quick;
    std::vector<int> present;  // offsets 0..9 on the page holding a file before
    int folder_at = -1;        // an offset where a folder stands in the way of the shift
    int failing_offset;        // the file the log line names
    const char* reason;
  };
  const char* full = std::strerror(ENOSPC);
  const char* taken = std::strerror(EEXIST);
  const std::vector<Case> cases = {
      {"quick, empty page", true, {}, -1, 0, full},
      {"quick, three files", true, {0, 1, 2}, -1, 0, full},
      {"quick, ten files", true, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, -1, 0, full},
      {"quick, a gap at 3", true, {0, 1, 2, 4, 5, 6}, -1, 0, full},
      {"auto, ten files", false, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, -1, 0, full},
      {"auto, three files", false, {0, 1, 2}, -1, 0, full},
      {"quick, a folder in the way", true, {0, 1, 2}, 3, 2, taken},
      {"auto, a folder in the way", false, {0, 1}, 2, 1, taken},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int first = c.quick ? 191 : 181;
    std::filesystem::remove_all("save");
    std::filesystem::create_directory("save");
    std::map<std::string, std::string> before;
    for (int k : c.present) write_marker_slot(first + k, static_cast<char>('A' + k));
    if (c.folder_at >= 0) std::filesystem::create_directory(slot_os_path(first + c.folder_at));
    for (const auto& e : std::filesystem::directory_iterator("save"))
      if (e.is_regular_file()) before[e.path().filename().string()] = file_bytes(e.path().string());
    ErrorLog.clear();
    if (c.folder_at < 0) set_write_failure_after(1000);
    if (c.quick)
      EXPECT_EQ(QuickSave(), 1);
    else
      AutoSave();
    set_write_failure_after(-1);
    std::map<std::string, std::string> after;
    for (const auto& e : std::filesystem::directory_iterator("save"))
      if (e.is_regular_file()) after[e.path().filename().string()] = file_bytes(e.path().string());
    before.erase("save00.sav");  // written beside the slot, or not
    after.erase("save00.sav");
    EXPECT_TRUE(after == before) << "a file of the page moved or changed";
    EXPECT_EQ(temporary_files(), std::vector<std::string>());
    const std::string line = failure_line(SlotFileName(first + c.failing_offset), c.reason);
    EXPECT_EQ(std::count(ErrorLog.begin(), ErrorLog.end(), line), 1) << sjis_to_utf8(line);
  }
}

// A save the player asks for (a slot, the quick save) is told each time it fails; the engine's own
// (the auto save, the system file) once a session. The message waits until no panel stands, and
// the game step shows it in the one-button panel.
TEST_F(SaveLoad, FailedSavesAreToldOnceASessionUnlessThePlayerAskedForThem) {
  start();
  run_to_wait(0);
  ScriptMenuReady = 1;  // the game set its save rules: closing a panel leaves saving allowed
  ErrorLogOn = 1;
  set_write_failure_after(0);
  AutoSave();
  EXPECT_EQ(PendingSaveFailure, SaveFailedMessage());
  EXPECT_EQ(failed_save_lines().size(), 2u);  // the system file and the slot
  // Not while a panel stands.
  OpenConfirmPanel("x", CpExit);
  EXPECT_FALSE(TellSaveFailure());
  CloseConfirmPanel();
  EXPECT_TRUE(TellSaveFailure());
  EXPECT_EQ(ConfirmKind, CpCantSave);
  EXPECT_EQ(PendingSaveFailure, "");
  CloseConfirmPanel();
  EXPECT_FALSE(TellSaveFailure());

  // The engine's own saves: an auto save is not told again; the system file, whose failure the
  // auto save's words stood for, is told once on its own.
  AutoSave();
  EXPECT_EQ(PendingSaveFailure, SystemFileFailedMessage());
  EXPECT_TRUE(TellSaveFailure());
  CloseConfirmPanel();
  AutoSave();
  SaveSystemFile();
  EXPECT_EQ(SaveGame(0), 1);
  EXPECT_EQ(PendingSaveFailure, "");
  EXPECT_EQ(failed_save_lines().size(), 8u);
  EXPECT_EQ(failed_save_lines().back(), failure_line("save00.sav", std::strerror(ENOSPC)));

  // The player's: told every time.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(QuickSave(), 1);
    EXPECT_EQ(PendingSaveFailure, SaveFailedMessage());
    EXPECT_TRUE(TellSaveFailure());
    CloseConfirmPanel();
    EXPECT_EQ(SaveGame(7), 1);
    EXPECT_EQ(PendingSaveFailure, SaveFailedMessage());
    EXPECT_TRUE(TellSaveFailure());
    CloseConfirmPanel();
  }
  EXPECT_EQ(failed_save_lines().back(), failure_line("save07.sav", std::strerror(ENOSPC)));
  EXPECT_FALSE(std::filesystem::exists("save/save07.sav"));
}

// The system file alone cannot be written (a folder stands at its name): the quick save is made,
// the log names the system file, and its message (the first of the session) waits for the
// quick-save notice to end.
TEST_F(SaveLoad, ASystemFileThatCannotBeWrittenBesideAQuickSave) {
  start();
  run_to_wait(0);
  ScriptMenuReady = 1;
  ErrorLogOn = 1;
  ASSERT_TRUE(std::filesystem::create_directory("save/save00.sav"));
  EXPECT_EQ(QuickSave(), 0);
  EXPECT_TRUE(std::filesystem::is_regular_file("save/save191.sav"));
  EXPECT_EQ(failed_save_lines(), std::vector<std::string>{failure_line("save00.sav", std::strerror(EISDIR))});
  EXPECT_EQ(PendingSaveFailure, SystemFileFailedMessage());
  OpenConfirmPanel("notice", CpNotice);
  EXPECT_FALSE(TellSaveFailure());
  CloseConfirmPanel();
  EXPECT_TRUE(TellSaveFailure());
  // A second failure of the system file is the engine's own: logged only.
  CloseConfirmPanel();
  EXPECT_EQ(QuickSave(), 0);
  EXPECT_EQ(failed_save_lines().size(), 2u);
  EXPECT_EQ(PendingSaveFailure, "");
}

TEST_F(SaveLoad, ThumbnailComesFromThePictureTheCaptureOrTheSaveThumbPicture) {
  // Three sources of different colours: "thm1_" + the background, SAVE_THMB's picture, the
  // screen (a solid background drawn and captured).
  auto png = [](uint32_t argb) {
    std::vector<uint8_t> px(64 * 48 * 4);
    for (size_t i = 0; i < px.size(); i += 4) std::memcpy(&px[i], &argb, 4);
    std::vector<uint8_t> out;
    encode_png(px.data(), 64, 48, 64 * 4, true, &out);
    return std::string(out.begin(), out.end());
  };
  std::string archive;
  vtool::write_kit_archive({{"THM1_BGX.png", png(0xFF112233)}, {"THUMBA.png", png(0x80445566)}}, {}, archive);
  ASSERT_TRUE(testsupport::write_file("vr_pg.vro", archive));
  SetFolderArchiveExtension("VRO");
  KitArchivePresence[1][0] = 1;
  PictureArchiveFolders[0] = "vr_pg\\";
  start();
  run_to_wait(0);
  auto first_pixel = [] {
    std::string b = file_bytes("save/save07.sav");
    uint32_t v = 0;
    std::memcpy(&v, &b[kSlotHeaderSize], 4);
    return v;
  };
  BgName = "BGX";
  SaveThumbName = "THUMBA";
  ASSERT_EQ(SaveGame(7), 0);
  EXPECT_EQ(first_pixel(), 0xFF112233u);
  BgName = "S468";
  ASSERT_EQ(SaveGame(7), 0);
  EXPECT_EQ(first_pixel(), 0x80445566u);  // alpha kept as it is
  SaveThumbName.clear();
  SetBackground("S468", -1);
  ComposeFrame();
  CaptureScreen();
  ASSERT_EQ(SaveGame(7), 0);
  EXPECT_EQ(first_pixel() & 0xFFFFFF, 0x406080u);
}

}  // namespace
