#include "engine/boot.h"

#include <cstdint>

#include "core/debug_log.h"
#include "engine/display_modes.h"
#include "core/engine_archive.h"
#include "core/engine_config.h"
#include "core/engine_random.h"
#include "core/kit_archive_layer.h"
#include "engine/frame_loop.h"
#include "engine/game_step.h"
#include "graphics/new_game.h"
#include "script/script_context.h"
#include "interpreter/script_interp.h"
#include "script/script_vars.h"

#include "graphics/background.h"
#include "graphics/composer.h"
#include "screens/graphics_restore.h"
#include "script/sync_queue.h"
#include "graphics/picture_cache.h"
#include "graphics/message_layout.h"
#include "graphics/text_page.h"
#include "graphics/text_renderers.h"
#include "graphics/text_window.h"
#include "extras/extras.h"
#include "graphics/glyph_atlas.h"
#include "graphics/sprite_definitions.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/graph.h"
#include "platform/kit.h"
#include "platform/settings_store.h"
#include "platform/sjis.h"
#include "screens/screens.h"
#include "sound/sound.h"

std::string BaseFolder;
std::vector<std::string> SpriteSetNames;
std::vector<std::string> BgSetNames;
int BootSystemFileRead = 0;
std::string BootMissingFile;
std::vector<std::string> SettingsFileProblems;

void ResetBootState() {
  BaseFolder.clear();
  SaveFolder.clear();
  SpriteSetNames.clear();
  BgSetNames.clear();
  BootSystemFileRead = 0;
  BootMissingFile.clear();
  SettingsFileProblems.clear();
}

namespace {

constexpr int kKeyLeftShift = 42;

void log_step(const char* utf8) { AddStartupLogLine(utf8_to_sjis(utf8)); }

int end_with_message(const std::string& text) {
  ShowMessageAndWait(text);
  QuitRequested = 1;
  return BootQuit;
}

int end_for_missing_file(const char* name) {
  BootMissingFile = name;
  return end_with_message(MissingFilesMessage());
}

// A settings file of another size than the tools write is read all the same (missing bytes as
// 0, bytes past 4096 unused), and said once in the error log and on the error channel; so is the
// first of its values that lies outside the range of its setting (the engine goes on with the
// values as they are).
void report_settings_file_problems() {
  for (const std::string& line : SettingsFileProblems) {
    AddDebugLine(1, line);
    EchoEngineError(line);
  }
}

}  // namespace

const std::string& MissingFilesMessage() {
  static const std::string text = utf8_to_sjis("起動に必要なファイルがみつかりません。");
  return text;
}

const std::string& LeftShiftMessage() {
  static const std::string text =
      utf8_to_sjis("全画面モードを解除しました。\n全画面で問題が生じる環境では最大化をご利用ください。");
  return text;
}

uint32_t BootRandomSeed() {
  DateTime dt;
  get_date_time(&dt);
  return static_cast<uint32_t>(dt.day * 86400 + dt.hour * 3600 + dt.minute * 60 + dt.second);
}

std::vector<std::string> CollectSetNames(const std::vector<std::string>& definitions, const char* rule1,
                                         const char* rule2) {
  std::vector<std::string> names;
  for (const auto& line : definitions) {
    if (line == "#END") break;
    if (!line.empty() && line[0] == '#' && line != rule1 && line != rule2) names.push_back(line);
  }
  return names;
}

int BootEngine() {
  // 1. Start-up log and the random seed.
  BootMissingFile.clear();
  StartupLog.clear();
  SeedRandom(BootRandomSeed());
  // 2. Log switches.
  InitLogSwitch = ReadGameRegistryInt("INIT_LOG", 0);
  int vr_init = ReadEngineRegistryInt("VR_LOG_INIT", 0);
  ErrorLogOn = ReadEngineRegistryInt("VR_LOG_ERR", 0) != 0;
  SequenceLogOn = ReadEngineRegistryInt("VR_LOG_SEQ", 0) != 0;
  StartupLogOn = (InitLogSwitch != 0 || vr_init != 0) ? 1 : 0;
  report_settings_file_problems();
  // 3-5. The kit.
  log_step("初期化開始");
  set_log_output_enabled(StartupLogOn ? 1 : 0);
  set_allow_double_start(0);
  if (kit_init() == -1) return BootKitFailed;
  // The kit's file layer comes up with the kit, before anything reads a file: sounds and movies
  // read through it as much as pictures do, whatever is loaded first.
  InitArchiveLayer();
  // 6.
  log_step("DXLIB初期化成功");
  DetectRefreshRate();
  set_texture_filter(1);
  // 7. Folders. A save folder that cannot be made shows up later as failed saves.
  BaseFolder = get_current_folder();
  SaveFolder = BaseFolder + "\\save";
  if (!folder_exists("save")) create_folder("save");
  // Saves that a crash cut short between writing and renaming leave their temporary files.
  RemoveInterruptedSaves();
  // 8. The system save file; the registry's movie type and sound-in-background win over it.
  log_step("共通データ読み込み開始");
  VarG[69] = -1;
  VarG[58] = -1;
  int32_t movie_type = VarG[52];
  int32_t sound_global = VarG[57];
  // A new player (no system file the engine could use) has no speeds of its own yet: they stay
  // unset until the system definitions are read, so that the defaults of "_system" reach them.
  if (LoadGame(0) != 0) {
    VarG[69] = -1;
    VarG[58] = -1;
  }
  VarG[52] = movie_type;
  VarG[57] = sound_global;
  BootSystemFileRead = 1;
  // 9. Left Shift held: back to windowed mode for the next start.
  if (is_key_down(kKeyLeftShift) || is_key_down(kKeyLeftShift)) {
    ScreenMode = 0;
    WriteGameRegistryInt("CFG_SCR", 0);
    return end_with_message(LeftShiftMessage());
  }
  // 10. The display mode of the last run.
  log_step("スクリーンモード変更");
  if (ScreenMode != 0) {
    int mode = ScreenMode;
    ScreenMode = 0;
    SetScreenMode(mode);
  }
  // 11. Sound.
  log_step("DXサウンド初期化開始");
  if (InitSound() != 0) log_step("DXサウンド初期化失敗");
  // 12-13. Archives.
  log_step("FAT読み込み開始");
  if (LoadArchiveTables() != 0) return end_for_missing_file("vr_scr.vro");
  log_step("FAT読み込み終了");
  // 14-16. Buffers and the system definitions.
  log_step("バッファ作成開始");
  PageLines.clear();
  LoadSystemDefinitions();
  if (VarG[69] == -1) VarG[69] = EngineConfig.UserSettingDefaults[UsdAutoSpeed];
  if (VarG[58] == -1) VarG[58] = EngineConfig.UserSettingDefaults[UsdTextSpeed];
  // 17. The start script.
  log_step("初期スクリプト");
  if (LoadScript("_start", 0) != 0) return end_for_missing_file("_start");
  // 18-20. Fonts and the glyph atlas.
  log_step("フォント1");
  log_step("ウィンドウ関係");
  LoadWindowParts();
  BuildFontNameList();
  ChooseFontName(settings_read_string(GameRegistryKey(), GameRegistrySection(), "FONT_NAME", ""));
  ComputeFontMetrics();
  log_step("フォント2");
  LoadOrBuildFontAtlas();
  ResetGlyphGraphs(0);
  // 21. Viewer index, picture cache, graphics, script play.
  log_step("鑑賞データ");
  BuildViewerIndex();
  LoadImageCached("");
  RestoreAllGraphics(0);
  GameMode = 1;
  ResetGameVariables();
  // 22-23.
  log_step("フォント3");
  BuildSmallGlyphCache();
  log_step("タイトル初期化");
  TitleHookBoot();
  SpriteDefinitions.clear();
  BgDefinitions.clear();
  SpriteSetNames.clear();
  BgSetNames.clear();
  // 24-25. Sprite and background definition sets.
  log_step(" _SPRSET");
  if (LoadOptionalScript("_sprset", 1) == 0) {
    ExpandSpriteDefinitions(ScriptStrings[1], 0);
    SpriteSetNames = CollectSetNames(SpriteDefinitions, "#RULE_SPR", "#RULE_SPR2");
  }
  log_step(" _BGSET");
  if (LoadOptionalScript("_bgset", 1) == 0) {
    ExpandSpriteDefinitions(ScriptStrings[1], 1);
    BgSetNames = CollectSetNames(BgDefinitions, "#RULE_BG", "#RULE_BG2");
  }
  // 26.
  set_log_output_enabled(0);
  log_step("初期化完了");
  StartupLog.clear();
  return BootOk;
}
