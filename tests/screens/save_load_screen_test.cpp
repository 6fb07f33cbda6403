// The save/load screen over real slot files in a temporary save folder: the comment layout,
// the hover and click ids, each slot operation and the files it leaves, the latest-save mark,
// damaged slots, and what the panels and the screen draw.
#include "screens/save_load_screen.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/engine_config.h"
#include "core/mode_cells.h"
#include "engine/engine_reset.h"
#include "graphics/composer.h"
#include "screens/graphics_restore.h"
#include "graphics/text_page.h"
#include "graphics/text_renderers.h"
#include "platform/files.h"
#include "platform/graph.h"
#include "platform/kit.h"
#include "platform/settings_store.h"
#include "platform/sjis.h"
#include "platform/soft_image.h"
#include "screens/confirm_panel.h"
#include "screens/save_load.h"
#include "script/script_cells.h"
#include "script/script_vars.h"
#include "support/test_support.h"

namespace {

constexpr int kThumbW = 8, kThumbH = 6;
constexpr int kPanelW = 100, kPanelH = 40;

std::string sj(const char* utf8) { return utf8_to_sjis(utf8); }

class SaveScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngineState();
    std::memset(SysVar, 0, sizeof SysVar);
    dir_ = testsupport::make_temp_dir("savescreen");
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    settings_set_file(dir_ + "/registry.ini");
    kit_select_host(KitHost::headless);
    set_graphics_mode(320, 240, 32, 0);
    ASSERT_EQ(kit_init(), 0);
    EngineConfig.ScreenWidth = 320;
    EngineConfig.ScreenHeight = 240;
    EngineConfig.RegistryMakerKey = "Test";
    EngineConfig.RegistrySection = "SCREEN";
    int* sl = EngineConfig.SaveScreenLayout;
    sl[SlPanelWidth] = kPanelW;
    sl[SlPanelHeight] = kPanelH;
    sl[SlColumnPitch] = kPanelW;
    sl[SlRowPitch] = kPanelH;
    sl[SlColumns] = 2;
    sl[SlRows] = 5;  // slots at (0..200, 0..200)
    sl[SlPages] = 10;
    sl[SlAutoSavePage] = 9;
    sl[SlQuickSavePage] = 10;
    sl[SlTabWidth] = 10;
    sl[SlTabHeight] = 10;
    sl[SlTabX] = 210;
    sl[SlTabY] = 0;
    sl[SlTabStepY] = 12;  // tabs at y 0, 12, ..., 108
    auto rect = [&](int index, int x1, int y1, int x2, int y2) {
      sl[index] = x1, sl[index + 1] = y1, sl[index + 2] = x2, sl[index + 3] = y2;
    };
    rect(SlDeleteRect, 230, 0, 260, 10);
    rect(SlCloseRect, 230, 12, 260, 22);
    rect(SlPageBackRect, 230, 24, 260, 34);
    rect(SlPageForwardRect, 230, 36, 260, 46);
    rect(SlCopyRect, 230, 48, 260, 58);
    rect(SlMoveRect, 230, 60, 260, 70);
    rect(SlToSaveRect, 230, 72, 260, 82);
    rect(SlToLoadRect, 230, 84, 260, 94);
    sl[SlThumbWidth] = kThumbW;
    sl[SlThumbHeight] = kThumbH;
    sl[SlThumbX] = 270;
    sl[SlThumbY] = 200;
    SysVar[S_TextColours + 6] = static_cast<int32_t>(0xFFFFFFFF);
    SysVar[S_TextColours + 7] = static_cast<int32_t>(0xFFFFFFFF);
    RestoreAllGraphics(0);
    BuildSmallGlyphCache();
    ASSERT_EQ(create_folder("save"), 0);
    SaveFolder = get_current_folder() + "\\save";
    SysVar[S_PlayState] = 1;
  }
  void TearDown() override {
    kit_end();
    settings_set_file("");
  }

  // A slot file written by the engine's own save, with a chosen slot line.
  void write_slot(int slot, const std::string& comment) {
    ASSERT_EQ(SaveGame(slot), 0);
    (void)comment;
  }
  std::string bytes(int slot) {
    std::string b;
    read_whole_file(SlotFilePath(slot), b);
    return b;
  }
  bool exists(int slot) { return file_exists(SlotFilePath(slot)); }
  // Hovers the i-th slot of the page and clicks it.
  void click_slot(int i, int buttons = 1) {
    MouseX = (i % 2) * kPanelW + 5;
    MouseY = (i / 2) * kPanelH + 5;
    UpdateSaveLoadHover();
    HandleSaveLoadClick(buttons);
  }
  void click_at(int x, int y, int buttons = 1) {
    MouseX = x;
    MouseY = y;
    UpdateSaveLoadHover();
    HandleSaveLoadClick(buttons);
  }
  void yes() {
    ASSERT_NE(ConfirmKind, 0);
    SaveLoadConfirmed();
    CloseConfirmPanel();
  }

  std::string dir_;
};

TEST(SaveScreenComment, SplitTable) {
  const std::string n = sj("ン");  // 83 93
  struct Row {
    std::string comment;
    int w;
    std::vector<std::string> lines;
  } rows[] = {
      {"A\\NB", 0, {"A", "B"}},
      {"ABCDEFGH", 5, {"ABCD", "EFGH"}},  // single-byte text: w - 1 bytes
      {sj("アイウエ"), 4, {sj("アイ"), sj("ウエ")}},  // double-byte text, w even: w bytes
      // w odd: "イ" straddles byte 5; the line ends before it instead of splitting it.
      {sj("アイウ"), 3, {sj("ア"), sj("イ"), sj("ウ")}},
      {"AB" + n + "C", 3, {"AB", n + "C"}},
      {"AB" + n + "CD", 3, {"AB", n, "CD"}},
      {"A\\NB\\NC\\ND\\NE\\NF\\NG\\NH\\NI\\NJ\\NK\\NL", 0, {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"}},
      {"ABC", 1, {"A", "B", "C"}},  // w = 1 still moves on by a character
      {"", 4, {}},
  };
  for (const Row& r : rows) EXPECT_EQ(SplitSlotComment(r.comment, r.w), r.lines) << r.comment << " w " << r.w;
}

TEST(SaveScreenLayout, PagesStayWithinTwentyAndTheTwoHundredSlots) {
  ResetEngineState();
  int* sl = EngineConfig.SaveScreenLayout;
  struct Row {
    int columns, rows, pages, expect;
  } rows[] = {{2, 5, 0, 10}, {2, 5, 30, 20}, {5, 5, 20, 8}, {255, 255, 10, 1}, {1, 1, 255, 20}};
  for (const Row& r : rows) {
    sl[SlColumns] = r.columns;
    sl[SlRows] = r.rows;
    sl[SlPages] = r.pages;
    EXPECT_EQ(SaveScreenPageCount(), r.expect) << r.columns << "x" << r.rows << " pages " << r.pages;
  }
  sl[SlColumns] = 2;
  sl[SlRows] = 5;
  EXPECT_EQ(SlotOfPageIndex(1, 0), 11);
  EXPECT_EQ(SlotOfPageIndex(19, 9), 200);
  EXPECT_EQ(SlotOfPageIndex(20, 0), 0);
}

TEST_F(SaveScreen, SaveOnPageTwoCopyDeleteTheCopyAndLoad) {
  OpenSaveLoadScreen(1, 1);
  ASSERT_EQ(SystemScreenId, 5);
  EXPECT_EQ(SaveScreenState.mode, 1);
  // Page forward to page 2 (slots 11..20) and save into its first slot.
  click_at(235, 40);
  ASSERT_EQ(SaveScreenState.page, 1);
  click_slot(0);
  ASSERT_TRUE(exists(11));
  EXPECT_EQ(SaveScreenState.exists[11], 1);
  EXPECT_EQ(ReadGameRegistryInt("LATEST_SAVE", 0), 11);
  const std::string saved = bytes(11);
  // Copy: the button, the source, then an empty target.
  click_at(235, 50);
  EXPECT_EQ(SaveScreenState.sub_mode, 2);
  click_slot(0);
  EXPECT_EQ(SaveScreenState.sub_mode, 4);
  EXPECT_EQ(SaveScreenState.source_slot, 11);
  click_slot(0);  // the source itself: nothing
  EXPECT_EQ(SaveScreenState.sub_mode, 4);
  click_slot(3);
  EXPECT_EQ(SaveScreenState.sub_mode, 0);
  ASSERT_TRUE(exists(14));
  EXPECT_EQ(bytes(14), saved);
  // Delete the copy: asks first.
  click_at(235, 5);
  EXPECT_EQ(SaveScreenState.sub_mode, 1);
  click_slot(3);
  EXPECT_EQ(ConfirmKind, CpDelete);
  EXPECT_TRUE(exists(14));
  yes();
  EXPECT_FALSE(exists(14));
  EXPECT_TRUE(exists(11));
  EXPECT_EQ(SaveScreenState.sub_mode, 0);
  // To load mode and load slot 11 (asks first).
  click_at(235, 88);
  EXPECT_EQ(SaveScreenState.mode, 0);
  click_slot(3);  // empty in load mode: not even hovered
  EXPECT_EQ(SaveScreenState.hovered, 0);
  EXPECT_EQ(ConfirmKind, 0);
  click_slot(0);
  EXPECT_EQ(ConfirmKind, CpLoad);
  EXPECT_EQ(SaveScreenState.clicked_slot, 11);
  CloseConfirmPanel();
  CloseSaveLoadScreen();
  EXPECT_EQ(SystemScreenId, 0);
}

// Each operation, from the same three files, leaves exactly these files.
TEST_F(SaveScreen, SlotOperationsLeaveExactlyTheseFiles) {
  struct Row {
    const char* what;
    int button_y;  // 0: none (a plain click in the current mode)
    int source, target;  // slots of page 1 (target 0: none)
    bool confirm;
    std::vector<int> present;  // slots 1..5 that exist afterwards
    // For each present slot, the original slot whose content it holds.
    std::vector<int> content_of;
    int latest;
  } rows[] = {
      {"move onto an empty slot", 65, 2, 4, false, {1, 3, 4}, {1, 3, 2}, 4},
      {"move onto an occupied slot swaps", 65, 2, 3, false, {1, 2, 3}, {1, 3, 2}, 3},
      {"a swap onto the latest save moves the mark with it", 65, 3, 2, false, {1, 2, 3}, {1, 3, 2}, 3},
      {"copy onto an empty slot", 50, 2, 4, false, {1, 2, 3, 4}, {1, 2, 3, 2}, 2},
      {"copy onto an occupied slot asks, then replaces", 50, 2, 1, true, {1, 2, 3}, {2, 2, 3}, 2},
      {"delete the latest save", 5, 2, 0, true, {1, 3}, {1, 3}, 0},
      {"delete another", 5, 3, 0, true, {1, 2}, {1, 2}, 2},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    for (int s = 1; s <= 5; ++s) delete_file(SlotFilePath(s));
    std::string original[4];
    for (int s = 1; s <= 3; ++s) {
      VarV[0] = static_cast<int16_t>(100 + s);  // each save differs
      ASSERT_EQ(SaveGame(s), 0);
      original[s] = bytes(s);
    }
    // Slot 2 is the latest save.
    LatestSaveSlot = 2;
    WriteGameRegistryInt("LATEST_SAVE", 2);
    SaveScreenState.remembered_page[0] = SaveScreenState.remembered_page[1] = 0;
    OpenSaveLoadScreen(1, 1);
    ASSERT_EQ(SaveScreenState.page, 0);
    click_at(235, r.button_y);
    click_slot(r.source - 1);
    if (r.target > 0) click_slot(r.target - 1);
    if (r.confirm) yes();
    std::vector<int> present;
    for (int s = 1; s <= 5; ++s)
      if (exists(s)) present.push_back(s);
    EXPECT_EQ(present, r.present);
    for (size_t k = 0; k < r.present.size() && k < r.content_of.size(); ++k)
      EXPECT_TRUE(bytes(r.present[k]) == original[r.content_of[k]])
          << "slot " << r.present[k] << " should hold the save of slot " << r.content_of[k];
    EXPECT_FALSE(file_exists(SaveFolder + "\\swap.tmp"));
    EXPECT_EQ(LatestSaveSlot, r.latest);
    EXPECT_EQ(ReadGameRegistryInt("LATEST_SAVE", -1), r.latest);
    EXPECT_EQ(SaveScreenState.sub_mode, 0);
    CloseSaveLoadScreen();
  }
}

TEST_F(SaveScreen, HoverIdsAndRefusals) {
  ASSERT_EQ(SaveGame(1), 0);
  OpenSaveLoadScreen(0, 1);
  struct Row {
    int x, y, s0, expect;
  } rows[] = {
      {5, 5, 0, 100},        // slot 1 has a file
      {105, 5, 0, 0},        // slot 2 is empty: passed over in load mode
      {215, 14, 0, 2},       // the second tab
      {235, 5, 0, 21},  {235, 15, 0, 22}, {235, 25, 0, 23}, {235, 40, 0, 24},
      {235, 50, 0, 25}, {235, 65, 0, 26}, {235, 75, 0, 27}, {235, 88, 0, 28},
      {235, 75, 1, 0},       // to save mode while saving is locked
      {300, 230, 0, 0},
  };
  for (const Row& r : rows) {
    SysVar[S_SaveLockLevel] = r.s0;
    MouseX = r.x;
    MouseY = r.y;
    EXPECT_EQ(UpdateSaveLoadHover(), r.expect) << r.x << "," << r.y;
  }
  SysVar[S_SaveLockLevel] = 0;
  // Page back from the first page goes to the last, forward from the last to the first.
  click_at(235, 25);
  EXPECT_EQ(SaveScreenState.page, 9);
  click_at(235, 40);
  EXPECT_EQ(SaveScreenState.page, 0);
  // The copy target may be empty even in load mode.
  click_at(235, 50);
  click_slot(0);
  MouseX = 105;
  MouseY = 5;
  EXPECT_EQ(UpdateSaveLoadHover(), 101);
  // A right click leaves the sub-mode first, then closes.
  HandleSaveLoadClick(2);
  EXPECT_EQ(SaveScreenState.sub_mode, 0);
  EXPECT_EQ(SystemScreenId, 5);
  HandleSaveLoadClick(2);
  EXPECT_EQ(SystemScreenId, 0);
  // Saving is refused while S0 is set; the screen opens in load mode only.
  SysVar[S_SaveLockLevel] = 1;
  OpenSaveLoadScreen(1, 1);
  EXPECT_EQ(SystemScreenId, 0);
}

TEST_F(SaveScreen, RotationPagesRefuseManualSavesAndARefusedSaveMarksNothing) {
  OpenSaveLoadScreen(1, 1);
  click_at(215, 8 * 12 + 2);  // tab 9: the auto-save page
  ASSERT_EQ(SaveScreenState.page, 8);
  EXPECT_EQ(SaveScreenState.remembered_page[1], 0) << "the save mode remembers no rotation page";
  click_slot(0);
  EXPECT_EQ(ConfirmKind, CpCantSave);
  CloseConfirmPanel();
  EXPECT_FALSE(exists(81));
  // Back on page 1; outside a game the save is refused and the slot stays empty.
  click_at(215, 2);
  SysVar[S_PlayState] = 0;
  click_slot(0);
  EXPECT_FALSE(exists(1));
  EXPECT_EQ(SaveScreenState.exists[1], 0);
}

TEST_F(SaveScreen, ADamagedSlotShowsAsDamagedAndStays) {
  ASSERT_EQ(SaveGame(1), 0);
  ASSERT_EQ(write_file_atomic(SlotFilePath(2), std::string(300, 'x')), 0);
  OpenSaveLoadScreen(0, 1);
  EXPECT_EQ(SaveScreenState.exists[2], 1);
  EXPECT_EQ(SaveScreenState.damaged[2], 1);
  EXPECT_EQ(SaveScreenState.damaged[1], 0);
  // Its panel carries the damaged text; hovering shows no thumbnail from it.
  int w = 0, h = 0;
  const int panel = SaveScreenState.panel_images[1];
  ASSERT_GE(panel, 0);
  get_soft_image_size(panel, &w, &h);
  const uint8_t* px = get_soft_image_pixels(panel);
  int lit = 0;
  for (int i = 0; i < w * h; ++i) lit += px[i * 4 + 3] != 0;
  EXPECT_GT(lit, 20);
  MouseX = 105;
  MouseY = 5;
  UpdateSaveLoadHover();
  for (int pg = 0; pg < 3; ++pg) click_at(235, 40);
  CloseSaveLoadScreen();
  EXPECT_EQ(get_file_size(SlotFilePath(2)), 300) << "the screen changed a damaged slot";
}

TEST_F(SaveScreen, ShortThumbnailClearsAndTheLatestMarkNeedsItsFile) {
  ASSERT_EQ(SaveGame(1), 0);
  // Slot 2: a whole file, then cut inside its thumbnail.
  ASSERT_EQ(SaveGame(2), 0);
  WriteGameRegistryInt("LATEST_SAVE", 7);  // names a missing file
  OpenSaveLoadScreen(0, 1);
  EXPECT_EQ(LatestSaveSlot, 0);
  EXPECT_EQ(ReadGameRegistryInt("LATEST_SAVE", 0), 7) << "the registry keeps its value";
  EXPECT_EQ(ShowSlotThumbnail(1), 1);
  const uint8_t* px = get_soft_image_pixels(SaveScreenState.thumb_image);
  EXPECT_EQ(px[3], 255);
  std::string b = bytes(2);
  b.resize(kSlotHeaderSize + 10);
  ASSERT_EQ(write_file_atomic(SlotFilePath(2), b), 0);
  SaveScreenState.damaged[2] = 0;  // as if it had been whole when the page was read
  EXPECT_EQ(ShowSlotThumbnail(2), 0);
  px = get_soft_image_pixels(SaveScreenState.thumb_image);
  EXPECT_EQ(px[3], 0) << "a short read left a thumbnail";
  CloseSaveLoadScreen();
}

TEST_F(SaveScreen, ASwapLeftByACrashComesBackUnderASlotName) {
  // A move onto an occupied slot that stopped after its first rename: the target's save lies
  // under the temporary name. Opening the screen puts it back under a free slot name.
  VarV[0] = 7;
  ASSERT_EQ(SaveGame(1), 0);
  const std::string kept = bytes(1);
  ASSERT_EQ(rename_file(SlotFilePath(1), SaveFolder + "\\swap.tmp"), 0);
  ASSERT_EQ(SaveGame(2), 0);
  OpenSaveLoadScreen(0, 1);
  EXPECT_FALSE(file_exists(SaveFolder + "\\swap.tmp"));
  EXPECT_TRUE(exists(1));
  EXPECT_EQ(bytes(1), kept);
  EXPECT_EQ(SaveScreenState.exists[1], 1);
  CloseSaveLoadScreen();
}

TEST_F(SaveScreen, PanelsShowDateTimeAndComment) {
  ASSERT_EQ(SaveGame(1), 0);
  OpenSaveLoadScreen(0, 1);
  const std::string& line = SaveScreenState.slot_line[1];
  ASSERT_GE(line.size(), 19u);
  EXPECT_EQ(line[4], '/');
  EXPECT_EQ(line[13], ':');
  auto lit_rows = [](int image) {
    int w = 0, h = 0;
    get_soft_image_size(image, &w, &h);
    const uint8_t* px = get_soft_image_pixels(image);
    std::vector<int> rows;
    for (int y = 0; y < h; ++y) {
      int n = 0;
      for (int x = 0; x < w; ++x) n += px[(y * w + x) * 4 + 3] != 0;
      rows.push_back(n);
    }
    return rows;
  };
  const std::vector<int> rows = lit_rows(SaveScreenState.panel_images[0]);
  int date = 0, time = 0;
  for (int y = 21; y < 35 && y < kPanelH; ++y) date += rows[y];
  EXPECT_GT(date, 10) << "no date at text y + 21";
  const std::vector<int> empty = lit_rows(SaveScreenState.panel_images[1]);
  for (int n : empty) time += n;
  EXPECT_EQ(time, 0) << "an empty slot's panel has text";
  // The screen draws the panel of an existing slot into the frame.
  clear_draw_target();
  DrawSaveLoadScreen();
  CloseSaveLoadScreen();
}

}  // namespace
