// LoadSettings and the per-user values of the settings store, handed to the units that use them.
#include "engine/settings_load.h"

#include "core/engine_config.h"
#include "engine/boot.h"
#include "graphics/glyph_atlas.h"
#include "platform/files.h"
#include "platform/settings_store.h"
#include "script/script_vars.h"

void ReadRegistryValues() {
  EngineConfigRecord& c = EngineConfig;
  const int32_t* d = c.UserSettingDefaults;
  ScreenMode = ReadGameRegistryInt("CFG_SCR", d[UsdScreenMode]);
  // Only the three display modes exist; anything else starts windowed.
  if (ScreenMode < 0 || ScreenMode > 2) ScreenMode = 0;
  VarG[57] = ReadGameRegistryInt("SOUND_GLOBAL", d[UsdSoundGlobal]);
  FullScreenResolution[0] = ReadGameRegistryInt("FS_X", 0);
  FullScreenResolution[1] = ReadGameRegistryInt("FS_Y", 0);
  VarG[66] = d[UsdRightClickAction];
  VarG[63] = d[UsdVoiceContinues];
  VarG[54] = d[UsdReadTextColour];
  VarG[55] = d[UsdKeepSkip];
  VarG[56] = d[UsdWheelBacklog];
  NamesChanged = 0;
  SysVar[6] = 0;
  static const char* const names[4] = {"NAME1", "NAME2", "NAME3", "NAME4"};
  for (int i = 0; i < 4; ++i) {
    c.EngineConfigNames[i] = settings_read_string(GameRegistryKey(), GameRegistrySection(), names[i],
                                                  c.DefaultNames[i]);
    if (c.EngineConfigNames[i] != c.DefaultNames[i]) {
      NamesChanged = 1;
      SysVar[6] = 1;
    }
  }
  VarG[52] = ReadGameRegistryInt("MOVIE_TYPE", 0);
  AnimSafeDelay = ReadGameRegistryInt("ANIM_SAFE", 3);
  // FONT_PRIMITIVE, FONT_NAME, FONT_BOLD, FONT_ADJ, FONT_Y_ADJ and the message font size
  // (base size + FONT_ADJ, bounded) are read by the glyph atlas unit.
  LoadFontSettings();
  VarG[67] = d[UsdWindowOpacity];
  VarG[48] = d[UsdTintRed];
  VarG[47] = d[UsdTintGreen];
  VarG[46] = d[UsdTintBlue];
  VarG[69] = d[UsdAutoSpeed];
  VarG[58] = d[UsdTextSpeed];
  VarG[65] = d[UsdSkipPolicy];
}

bool LoadSettings() {
  enter_game_folder();
  int h = file_open_read("_CONFIG.VRO");
  if (h < 0) return true;
  uint8_t buf[kConfigFileSize] = {};
  const int64_t bytes = file_size(h);
  int64_t got = file_read(h, buf, kConfigFileSize);
  file_close(h);
  DecodeConfigFile(buf, got > 0 ? static_cast<size_t>(got) : 0);
  SettingsFileProblems = DescribeConfigFileProblems(buf, got > 0 ? static_cast<size_t>(got) : 0, bytes);
  ReadRegistryValues();
  return false;
}
