#include "engine/frame_loop.h"

#include <cstdio>
#include <exception>

#include "engine/boot.h"
#include "core/engine_archive.h"
#include "core/kit_archive_layer.h"
#include "core/debug_log.h"
#include "engine/display_modes.h"
#include "core/engine_config.h"
#include "engine/settings_load.h"
#include "engine/game_step.h"
#include "screens/graphics_restore.h"
#include "script/script_context.h"
#include "interpreter/script_interp.h"
#include "script/script_vars.h"

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/sjis.h"
#include "platform/instance_lock.h"
#include "platform/kit.h"
#include "screens/screens.h"


namespace {
void sleep_default(int ms) { sleep_ms(ms); }
int present_default() { return present_frame(); }
int process_default() { return process_messages(); }
int save_default() { return SaveGame(0); }
}  // namespace

FrameLoopCalls FrameCalls = {GameStep, process_default, present_default, sleep_default, save_default};

void ResetFrameLoopCalls() {
  FrameCalls = {GameStep, process_default, present_default, sleep_default, save_default};
}

int FramePresent() { return FrameCalls.present(); }


int ElapsedMs(int32_t start, int32_t now) {
  return static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(start));
}

int SyncModeForRate(int rate) {
  if (rate >= 120) return 0;
  if (rate >= 61) return 1;
  if (rate >= 59) return 2;
  if (rate >= 29) return 3;
  if (rate >= 24) return 4;
  return 5;
}

void DetectRefreshRate() { ApplyRefreshRate(get_refresh_rate()); }

void ApplyRefreshRate(int r) {
  SysVar[16] = r;
  RefreshRate = r < 20 ? 20 : r;
  SyncMode = SyncModeForRate(RefreshRate);
}

bool RunFrame() {
  FrameStartTime = get_now_ms();
  FrameCalls.game_step();
  if (FrameCalls.process_messages() == -1) return false;
  int d = ElapsedMs(FrameStartTime, get_now_ms());
  FrameSkipTicks = d / 16;
  if (FrameSkipTicks > 10) FrameSkipTicks = 0;
  switch (SyncMode) {
    case 0:
    case 5: {
      FrameCalls.present();
      int e = ElapsedMs(FrameStartTime, get_now_ms());
      if (e > 1 && e < 16) {
        FrameCalls.sleep(e);
      } else if (e > 16) {
        // The whole frame's lateness, counted once: e already includes the game step's d.
        FrameSkipTicks = e / 16;
        if (FrameSkipTicks > 20) FrameSkipTicks = 0;
      }
      break;
    }
    case 1:
    case 2:
      FrameCalls.present();
      break;
    case 3:
    case 4: {
      FrameSkipTicks = 0;
      FrameCalls.game_step();
      if (SyncMode == 4 && (FrameCounter & 3) == 3) FrameCalls.game_step();
      int e = ElapsedMs(FrameStartTime, get_now_ms());
      FrameSkipTicks = e / 16;
      if (FrameSkipTicks > 0) --FrameSkipTicks;
      if (FrameSkipTicks > 20) FrameSkipTicks = 0;
      FrameCalls.present();
      break;
    }
    default:
      FrameCalls.present();
      break;
  }
  ++FrameCounter;
  return true;
}

void RunFrameLoop() {
  while (QuitRequested == 0)
    if (!RunFrame()) break;
}

void RunExitSequence() {
  // Each step is guarded on its own, so that the system save file is written whatever happened
  // before it. The logs follow it, so that the error log holds a failure of that last write.
  try {
    if (ScreenMode == 1) {
      SetScreenMode(0);
      WriteGameRegistryInt("CFG_SCR", 1);
    }
  } catch (...) {
  }
  try {
    FrameCalls.save_system_file();
  } catch (...) {
  }
  try {
    TellSaveFailureAtExit();
  } catch (...) {
  }
  try {
    SaveLogFiles();
  } catch (...) {
  }
  // The desktop's panels need no restoring here. The kit's file layer ends with the kit.
  try {
    EndArchiveLayer();
    kit_end();
  } catch (...) {
  }
}

namespace {

// Shows an error that escaped the engine (there is no class library's box: a message box of the
// kit's host would need a running window, so the text goes to standard error).
void report_escaped_error(const char* what) {
  std::fprintf(stderr, "varo: %s\n", what && *what ? what : "unexpected error");
}

// Kit set-up before boot, each call once, in the engine's order.
void set_up_kit() {
  set_log_output_enabled(0);
  set_archive_extension("VRO");
  set_graphics_mode(EngineConfig.ScreenWidth, EngineConfig.ScreenHeight, 32, 60);
  DisplayWidth = EngineConfig.ScreenWidth;
  DisplayHeight = EngineConfig.ScreenHeight;
  set_draw_target(-2);
  if (EngineConfig.WindowResizePolicy == 1)
    set_window_resizable(0, 1);
  else
    set_window_resizable(1, 1);
  set_gdi_dialog_mode(1);
  set_auto_menu_display(0);
  set_window_icon_id(165);
  WindowScale = 1.0;
  int wx = 0, wy = 0, ww = 0, wh = 0;
  if (EngineConfig.WindowResizePolicy == 0 && get_work_area(&wx, &wy, &ww, &wh) == 0 && wh > 0 &&
      wh < EngineConfig.ScreenHeight + 64) {
    WindowScale = static_cast<double>(wh) / static_cast<double>(EngineConfig.ScreenHeight + 64);
    set_window_extend_rate(WindowScale, -1.0);
  }
  ChangeWindowMode(1);
  set_always_run(1);
  set_main_window_text(EngineConfig.WindowTitle);
}

// The current folder as a person reads it: UTF-8 with "/".
std::string folder_for_messages() {
  std::string folder = sjis_to_utf8(get_current_folder());
  for (char& c : folder)
    if (c == '\\') c = '/';
  return folder;
}

const char* program_name() { return kit_current_host() == KitHost::headless ? "varo-headless" : "varo"; }

// What a start in a folder without "_CONFIG.VRO" shows: a line on standard error and, in the
// window host, a message box.
void ReportMissingSettingsFile() {
  const std::string folder = folder_for_messages();
  std::fprintf(stderr, "%s: no _CONFIG.VRO in %s: not a game folder (start it in the folder of a game)\n",
               program_name(), folder.c_str());
  show_message_box(utf8_to_sjis("varo"),
                   utf8_to_sjis("ゲームのファイル _CONFIG.VRO がみつかりません。\nゲームのフォルダーで起動してください。\n\n"
                                "No _CONFIG.VRO in " + folder + ":\nstart varo in the folder of a game."));
}

// Why "_start" did not load: the first script archive that names it holds it past its end or
// damaged, or a script archive whose member table is cut, or that is damaged, may have held it, or
// none holds it.
std::string start_script_fault() {
  if (const std::string fault = DescribeScriptMemberFault("_start"); !fault.empty()) return "_start " + fault;
  for (const ArchiveSlot& slot : ScriptArchiveTable)
    if (slot.cut.table_cut) return DescribeArchiveCut(slot.path, slot.cut);
  for (const ArchiveSlot& slot : ScriptArchiveTable)
    if (slot.table_refused) return sjis_to_utf8(DescribeArchiveDamage(slot.path, slot.damage));
  return "no _start in the script archives (vr_scr.vro)";
}

// Boot ended because the script archive or the start script is missing: the player saw the
// engine's message; standard error gets the same message and what was missing (or what is wrong
// with a damaged script archive).
void ReportMissingStartFile(const std::string& file) {
  const ArchiveSlot& first = ScriptArchiveTable[0];
  const std::string reason =
      file == "_start"                          ? start_script_fault()
      : file == first.path && first.table_refused ? sjis_to_utf8(DescribeArchiveDamage(first.path, first.damage))
      : file_exists(file)                        ? file + " in " + folder_for_messages() + " cannot be read"
                                                 : "no " + file + " in " + folder_for_messages();
  std::fprintf(stderr, "%s: %s (%s)\n", program_name(), sjis_to_utf8(MissingFilesMessage()).c_str(), reason.c_str());
}

}  // namespace

int EngineMain() {
  int lock = create_instance_lock("VARO_EXEC");
  if (lock < 0) return 0;
  if (LoadSettings()) {
    // Not a game folder: the player is told where the engine looked, and the run fails.
    ReportMissingSettingsFile();
    release_instance_lock(lock);
    return 1;
  }
  int status = BootKitFailed;
  InstallLoopHooks();
  try {
    set_up_kit();
    BuildWindowMenu(1);
    status = BootEngine();
    if (status != BootKitFailed) {
      set_graphics_restore_callback(OnGraphicsRestore);
      DetectRefreshRate();
      RunFrameLoop();
    }
  } catch (const std::exception& e) {
    report_escaped_error(e.what());
  } catch (...) {
    report_escaped_error("");
  }
  // A failed kit start has read nothing: writing the system file would overwrite the player's.
  if (status != BootKitFailed || BootSystemFileRead) RunExitSequence();
  release_instance_lock(lock);
  if (status == BootQuit && !BootMissingFile.empty()) {
    ReportMissingStartFile(BootMissingFile);
    return 1;
  }
  return 0;
}
