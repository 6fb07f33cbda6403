// Saving into a slot and loading it back in an 800 x 600 game with 160 x 120 thumbnails, a full
// backlog and a page of text: targets a save under 5 ms and a load under 20 ms. A save writes the
// system file (merged) and the slot, each through a temporary file that is flushed to the disk
// and renamed; a load reads and checks the slot and rebuilds the scene. Run with
//   varo_bench --benchmark_filter=Slot --benchmark_repetitions=5 --benchmark_report_aggregates_only
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/engine_archive.h"
#include "core/engine_config.h"
#include "core/mode_cells.h"
#include "engine/engine_reset.h"
#include "engine_archive_writer.h"
#include "graphics/background.h"
#include "graphics/composer.h"
#include "screens/frame_composer.h"
#include "screens/graphics_restore.h"
#include "graphics/message_layout.h"
#include "graphics/text_page.h"
#include "platform/files.h"
#include "platform/kit.h"
#include "platform/settings_store.h"
#include "platform/sjis.h"
#include "screens/save_load.h"
#include "script/script_cells.h"
#include "script/script_context.h"
#include "script/script_vars.h"
#include "script_compiler.h"

namespace {

std::string g_dir;

// A game folder with one script, the headless kit at 800 x 600 and a scene to save.
bool set_up_game() {
  if (!g_dir.empty()) return true;
  ResetEngineState();
  char tmpl[] = "/tmp/varo-bench-save-XXXXXX";
  if (!mkdtemp(tmpl)) return false;
  g_dir = tmpl;
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(g_dir, ec);
  });
  if (chdir(g_dir.c_str()) != 0) return false;
  vtool::ScriptCompiler compiler;
  auto out = compiler.CompileScriptSource(utf8_to_sjis("@BG S468,0\n!V5=11\n一ページ目の文です。\n@STOP\n"));
  if (out.failed()) return false;
  std::vector<vtool::ArchiveMemberInput> members = {{"MAIN", out.image, 0}};
  vtool::AssignScriptTags(members, 0);
  std::string bytes, error;
  if (!vtool::BuildEngineArchive(members, vtool::ArchiveLayout(), bytes, error)) return false;
  if (write_file_atomic("vr_scr.vro", bytes) != 0 || LoadArchiveTables() != 0) return false;
  settings_set_file(g_dir + "/registry.ini");
  kit_select_host(KitHost::headless);
  set_graphics_mode(800, 600, 32, 0);
  if (kit_init() != 0) return false;
  EngineConfig.ScreenWidth = 800;
  EngineConfig.ScreenHeight = 600;
  EngineConfig.SaveScreenLayout[SlThumbWidth] = 160;
  EngineConfig.SaveScreenLayout[SlThumbHeight] = 120;
  EngineConfig.SaveScreenLayout[SlColumns] = 2;
  EngineConfig.SaveScreenLayout[SlRows] = 5;
  RestoreAllGraphics(0);
  create_folder("save");
  SaveFolder = get_current_folder() + "\\save";
  GameMode = 1;
  if (RunScript("MAIN", 0) != 0) return false;
  SysVar[S_PlayState] = 1;
  SetBackground("S468", -1);
  PageLines = {utf8_to_sjis("一ページ目の文です。"), utf8_to_sjis("二行目もあります。")};
  for (int i = 0; i < BacklogMax; ++i) {
    BacklogTextList.push_back(utf8_to_sjis("バックログの文、") + std::to_string(i));
    BacklogSceneList.push_back("S468");
    BacklogVoiceList.push_back("");
    BacklogSpriteList.push_back("");
  }
  for (int i = 0; i < kVarVCount; ++i) VarV[i] = static_cast<int16_t>(i);
  ComposeFrame();
  CaptureScreen();
  return true;
}

void BM_SaveSlot(benchmark::State& state) {
  if (!set_up_game()) {
    state.SkipWithError("no game");
    return;
  }
  for (auto _ : state)
    if (SaveGame(1) != 0) {
      state.SkipWithError("save failed");
      break;
    }
}
BENCHMARK(BM_SaveSlot)->Unit(benchmark::kMillisecond)->UseRealTime();

// The part of a save that is the engine's own work, without the disk: the header of a full
// backlog, the thumbnail sampled from an 800 x 600 capture, the slot image and the merged
// system file image.
void BM_SaveSlotImages(benchmark::State& state) {
  if (!set_up_game()) {
    state.SkipWithError("no game");
    return;
  }
  SlotHeaderRecord header;
  for (int i = 0; i < kSlotFixedStringCount; ++i) header.fixed[i] = "NAME" + std::to_string(i);
  for (int i = BacklogMax; i-- > 0;)
    header.backlog.push_back({"", "S468", "", BacklogTextList[static_cast<size_t>(i)]});
  std::vector<uint8_t> capture(800 * 600 * 4, 0x40), thumb(160 * 120 * 4);
  const std::string previous(kSystemFileSize, '\0');
  SystemFileView system{ReadTextBits, SeenCgBits, SystemFileReserved, FlagE, VarG, VarB + 20000};
  SlotVariableView vars{VarV, VarB, FlagF, VarD, VarR, &VarL[0][0], SysVar};
  for (auto _ : state) {
    SampleThumbnail(capture.data(), 800, 600, 800 * 4, 4, thumb.data(), 160, 120);
    std::string slot = ComposeSlotFile(header, thumb.data(), 160, 120, vars);
    std::string sys = ComposeSystemFileImage(previous, system, true);
    benchmark::DoNotOptimize(slot.data());
    benchmark::DoNotOptimize(sys.data());
  }
}
BENCHMARK(BM_SaveSlotImages)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadSlot(benchmark::State& state) {
  if (!set_up_game() || SaveGame(2) != 0) {
    state.SkipWithError("no game");
    return;
  }
  for (auto _ : state)
    if (LoadGame(2) != 0) {
      state.SkipWithError("load failed");
      break;
    }
}
BENCHMARK(BM_LoadSlot)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
