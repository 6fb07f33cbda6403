// One reset of the engine's global state: what a run leaves in every unit is back to its
// program-start state afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/engine_archive.h"
#include "core/engine_config.h"
#include "core/engine_random.h"
#include "core/kit_archive_layer.h"
#include "core/mode_cells.h"
#include "engine/engine_reset.h"
#include "engine/frame_loop.h"
#include "engine/game_step.h"
#include "graphics/background.h"
#include "graphics/message_layout.h"
#include "graphics/picture_cache.h"
#include "graphics/text_page.h"
#include "kit_archive_writer.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/graph.h"
#include "platform/kit.h"
#include "platform/soft_image.h"
#include "script/script_context.h"
#include "interpreter/script_interp.h"
#include "script/script_vars.h"
#include "script/sync_queue.h"
#include "script_compiler.h"
#include "support/test_support.h"

namespace {

// Returns 0 for every context without running anything; installing it lets the reset show that
// RunScriptInstruction is put back.
int no_step_instruction(int) { return 0; }

}  // namespace

TEST(EngineReset, EveryUnitReturnsToItsProgramStartState) {
  // Read before any folder change, so the reset can be checked to restore exactly this folder.
  const std::string start_folder = get_current_folder();

  // A run leaves state behind in every layer.
  GameMode = 5;
  QuitRequested = 1;
  WaitState = 3;
  MouseX = 100;
  ScreenOffsetX = 40;
  // A present returning 7, so the check afterwards can tell that the installed call was replaced.
  FrameCalls.present = [] { return 7; };
  GameModeOperations[1].step = nullptr;
  RunInstructionCall = no_step_instruction;
  EngineConfig.ScreenWidth = 1024;
  ScriptArchiveTable[0].present = 1;
  SeedRandom(1234);

  vtool::ScriptCompiler compiler;
  // Compiling and loading one small script into context 0 gives the per-context code, strings and
  // labels something to clear.
  const vtool::CompileOutput out = compiler.CompileScriptSource("*START\n!V1=5\n");
  ASSERT_FALSE(out.failed());
  ASSERT_EQ(LoadCompiledImage(0, reinterpret_cast<const uint8_t*>(out.image.data()), out.image.size()), 0);
  ScriptNames[0] = "MAIN";
  CallDepth = 2;
  SubScriptName = "SUB";
  // Raises the error count and sets a last error message, both of which the reset must empty.
  ReportScriptError(1, "oops");
  VarV[1] = 5;
  SysVar[10] = 9;
  SetEFlag(3);
  QueueSyncCommand(100, 1, "x", 0, 0);

  BgName = "ROOM";
  ImageCache.count = 1;
  PendingMessage = "text";
  TypingState = 1;
  BacklogTextList.push_back("page");

  const std::string dir = testsupport::make_temp_dir("reset");
  std::string archive;
  // A one-file archive in the temporary folder, so the archive layer holds an open archive and an
  // open file when the reset runs.
  ASSERT_TRUE(vtool::write_kit_archive({{"A.TXT", "abc"}}, vtool::KitArchiveOptions(), archive));
  ASSERT_TRUE(testsupport::write_file(dir + "/vr_x.vro", archive));
  ASSERT_EQ(set_current_folder(dir), 0);
  // The reset is expected to bring the extension back to "DXA".
  SetFolderArchiveExtension("VRO");
  const uint32_t data_file = OpenDataFile("vr_x\\A.TXT");
  ASSERT_NE(data_file, 0u);
  // 1 here and -1 after the reset show that the file handle itself was closed.
  EXPECT_EQ(IsDataFileInArchive(data_file), 1);

  kit_select_host(KitHost::headless);
  ASSERT_EQ(kit_init(), 0);
  const int graph = make_graph(8, 8);
  const int image = make_soft_image_argb(8, 8);
  ASSERT_GE(graph, 0);
  ASSERT_GE(image, 0);
  // Arms the write-failure counter; the atomic write at the end shows that the reset disarmed it.
  set_write_failure_after(0);

  ResetEngineState();

  EXPECT_EQ(GameMode, 0);
  EXPECT_EQ(QuitRequested, 0);
  EXPECT_EQ(WaitState, 0);
  EXPECT_EQ(MouseX, 0);
  EXPECT_EQ(ScreenOffsetX, 0);
  EXPECT_NE(FrameCalls.present(), 7);
  EXPECT_NE(GameModeOperations[1].step, nullptr);
  EXPECT_EQ(RunInstructionCall, RunScriptInstruction);
  // Compared with a default-constructed record, so whatever the default is, the changed width must
  // be gone.
  EXPECT_EQ(EngineConfig.ScreenWidth, EngineConfigRecord().ScreenWidth);
  EXPECT_EQ(ScriptArchiveTable[0].present, 0);
  EXPECT_EQ(RandomState, 0u);

  for (int c = 0; c < kScriptContextCount; ++c) {
    EXPECT_EQ(ScriptCodeSize[c], 0) << c;
    EXPECT_TRUE(ScriptStrings[c].empty()) << c;
    EXPECT_TRUE(ScriptLabelNames[c].empty()) << c;
    EXPECT_TRUE(ScriptNames[c].empty()) << c;
    EXPECT_EQ(ScriptOffset[c], 0) << c;
  }
  EXPECT_EQ(CallDepth, 0);
  EXPECT_TRUE(SubScriptName.empty());
  EXPECT_EQ(ScriptErrorCount, 0);
  EXPECT_TRUE(LastScriptError.empty());
  EXPECT_EQ(VarV[1], 0);
  EXPECT_EQ(SysVar[10], 0);
  EXPECT_EQ(TestEFlag(3), 0);
  EXPECT_EQ(SyncQueue.count, 0);

  EXPECT_TRUE(BgName.empty());
  EXPECT_EQ(ImageCache.count, 0);
  EXPECT_TRUE(PendingMessage.empty());
  EXPECT_EQ(TypingState, 0);
  EXPECT_TRUE(BacklogTextList.empty());

  // The kit-path layer: files closed, archives closed, no folder cached, no extension.
  EXPECT_EQ(IsDataFileInArchive(data_file), -1);
  EXPECT_EQ(CountOpenFolderArchives(), 0);
  EXPECT_EQ(GetFolderArchiveExtension(), "DXA");
  EXPECT_EQ(get_current_folder(), start_folder);

  // The platform: kit ended and back to its defaults, handles gone and never given again.
  EXPECT_EQ(kit_is_running(), 0);
  // Ending the kit also selects the default host again, not the headless one chosen above.
  EXPECT_EQ(kit_current_host(), KitHost::sdl);
  EXPECT_EQ(get_clock(), system_clock());
  EXPECT_EQ(is_graph_valid(graph), 0);
  int w = 0, h = 0;
  EXPECT_EQ(get_soft_image_size(image, &w, &h), -1);
  kit_select_host(KitHost::headless);
  // Started again only to show that new handles differ from the old ones, so the reset never lets
  // a stale handle name a fresh object.
  ASSERT_EQ(kit_init(), 0);
  EXPECT_NE(make_graph(8, 8), graph);
  EXPECT_NE(make_soft_image_argb(8, 8), image);
  // Writes work again.
  EXPECT_EQ(write_file_atomic(dir + "/after.txt", "ok"), 0);
}

// The cells a test case changes are what the next case starts from only until the reset: two
// cases that each expect the start state pass in either order.
TEST(EngineReset, CasesSeeTheStartStateWhateverRanBefore) {
  EXPECT_EQ(GameMode, 0);
  EXPECT_EQ(QuitRequested, 0);
  EXPECT_EQ(kit_is_running(), 0);
  EXPECT_EQ(CountOpenFolderArchives(), 0);
  // Leaves changed cells and a running kit behind on purpose; any case that runs later must still
  // see the start state.
  GameMode = 3;
  QuitRequested = 1;
  kit_select_host(KitHost::headless);
  EXPECT_EQ(kit_init(), 0);
}
