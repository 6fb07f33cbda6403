// The new-game reset, the sprite standing positions and the text speed.
#include "graphics/new_game.h"

#include <algorithm>
#include <cstring>

#include "core/engine_config.h"
#include "graphics/message_layout.h"
#include "graphics/sprites.h"
#include "graphics/text_page.h"
#include "script/script_cells.h"
#include "script/script_vars.h"

namespace {

// Offsets from the screen's centre: [0] for 800 pixels wide, [1] for any other width; row n - 1.
constexpr int kBuiltInOffsets[2][5][5] = {
    {{0}, {-150, 150}, {-250, 0, 250}, {-250, -100, 100, 250}, {-300, -150, 0, 150, 300}},
    {{0}, {-200, 200}, {-320, 0, 320}, {-450, -150, 150, 450}, {-500, -250, 0, 250, 500}},
};

constexpr uint32_t kBuiltInColours[8] = {0xFFFFFFFFu, 0xFFC0C0C0u, 0xFFFFFFFFu, 0xFFFFFF00u,
                                         0xFFFFFFFFu, 0xFFFFFF00u, 0xFFFFFFFFu, 0xFFFFFF00u};

// Variable number 0 and 0xFFFF name no font variable. A number past the variables a script can
// set (a damaged settings file, said at start) is not set either.
bool names_a_variable(int n) { return n != 0 && n != kNoVariable && n <= kConfigVariableNumberMax; }

}  // namespace

int BuiltInSpriteX(int screen_width, int n, int i) {
  const int index = SpriteLayoutIndex(n, i);
  if (index < 0) return 0;
  return screen_width / 2 + kBuiltInOffsets[screen_width == 800 ? 0 : 1][n - 1][i];
}

void SetupSpritePositions() {
  const EngineConfigRecord& cfg = EngineConfig;
  if (cfg.SpritePositionConfig[15] != 0) {
    for (int k = 0; k < 15; ++k) SysVar[S_SpriteLayoutX + k] = cfg.SpritePositionConfig[k];
  } else {
    for (int n = 1; n <= kStandingSpriteSlots; ++n)
      for (int i = 0; i < n; ++i) SysVar[S_SpriteLayoutX + SpriteLayoutIndex(n, i)] = BuiltInSpriteX(cfg.ScreenWidth, n, i);
  }
  for (int k = 0; k < 15; ++k) SysVar[S_SpriteLayoutY + k] = 0;
  for (int i = 0; i < kStandingSpriteSlots; ++i) SysVar[S_SpriteDefaultAlpha + i] = 255;
}

void ApplyTextSpeed() {
  const EngineConfigRecord& cfg = EngineConfig;
  const int32_t setting = VarG[G_TextSpeedSetting];
  if (ConfigButtonTable[81].type != 0) {
    const int count = std::min(cfg.TextSpeedCount, 5);
    // The table is read within its entries: a setting beyond them takes the nearest one.
    TextSpeed = count > 0 ? cfg.TextSpeedTable[std::clamp(setting, 0, count - 1)] : setting;
  } else {
    TextSpeed = VarG[G_InstantText] ? 255 : 180;
  }
}

void ResetGameVariables() {
  // 1. The variables of one play-through; E, G and B20000..B29999 stay. The refresh rate in S16
  //    is the display's, not the game's: it survives.
  const int32_t refresh = SysVar[S_RefreshRateVar];
  std::memset(VarV, 0, sizeof VarV);
  std::memset(VarB, 0, 20000);
  std::memset(FlagF, 0, sizeof FlagF);
  std::memset(SysVar, 0, sizeof SysVar);
  std::memset(VarD, 0, sizeof VarD);
  std::memset(VarR, 0, sizeof VarR);
  std::memset(VarL, 0, sizeof VarL);
  SysVar[S_RefreshRateVar] = refresh;
  // 2.
  EngineConfig.ChapterTitle.clear();
  SysVar[S_CustomNamesFlag] = NamesChanged;
  // 3.
  for (int i = 0; i < 8; ++i)
    SysVar[S_TextColours + i] = static_cast<int32_t>(static_cast<uint32_t>(EngineConfig.TextColourDefaults[i]) | 0xFF000000u);
  // 4., 5.
  SysVar[S_NewGameMark] = 1;
  SetupSpritePositions();
  // 6. A black (or missing) first colour gives the built-in set.
  if (static_cast<uint32_t>(SysVar[S_TextColours]) == 0xFF000000u)
    for (int i = 0; i < 8; ++i) SysVar[S_TextColours + i] = static_cast<int32_t>(kBuiltInColours[i]);
  // 7. Window x, y; text offset x, y; text area width, height; characters per line; lines per
  //    page; pitch x, y; name-plate offset x, y.
  const int32_t* l = EngineConfig.TextWindowLayout;
  const int32_t geometry[12] = {l[6], l[7], l[10], l[11], l[8], l[9], l[2], l[3], l[0], l[1],
                                EngineConfig.NamePlateOffset[0], EngineConfig.NamePlateOffset[1]};
  for (int i = 0; i < 12; ++i) SysVar[S_TextWindowGeometry + i] = geometry[i];
  // 8. The player's font choices into the variables the settings file names.
  for (int i = 0; i < 4; ++i)
    if (names_a_variable(EngineConfig.FontVariableNumbers[i]))
      SetVariable(EngineConfig.FontVariableNumbers[i], VarG[G_FontChoice + i]);
  // 9., 10.
  ApplyTextSpeed();
  ClearBacklog();
}
