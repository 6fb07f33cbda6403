// Fuzz target: the system definition files "_sys_mes" and "_system" (panel texts, configuration
// rows, speeds, voice filters, the slot volume panel, picture characters). What "_system" sets
// is then used as the configuration screen uses it, in a small headless game: the screen opened,
// the pointer moved across it with a hover test at every point, a few clicks (with the button
// held for a frame, as a drag on a slider) and a frame drawn now and then.
//
// The input is the file's lines (as the compiled definition file's string table holds them);
// bit 0 of the first byte picks "_sys_mes" (0) or "_system" (1), bit 1 slot mode.
#include <cstdint>
#include <string_view>

#include "core/engine_config.h"
#include "headless_game.h"
#include "platform/string_list.h"
#include "screens/config_screen.h"
#include "screens/screens.h"
#include "screens/system_defs.h"

namespace {

constexpr int kW = 320, kH = 240;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::vector<fuzzsupport::NamedPicture> pictures;
  for (const char* name : {"sys_cfg1", "sys_cfg2", "sys_cfg4", "sys_pv1", "sys_pv2", "sys_pv4"})
    pictures.push_back({name, kW, kH, 0xFF405060u});
  for (const char* name : {"sys_cfg3", "CFG_OM1", "CFG_OM2"}) pictures.push_back({name, 8, 8, 0xFFFFFFFFu});
  fuzzsupport::write_picture_archive(pictures);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  StringList lines = split_lines(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  if (!(data[0] & 1)) {
    ParseSystemMessages(lines);
    ResetSystemDefinitions();
    ResetEngineConfig();
    return 0;
  }
  fuzzsupport::start_headless_game(kW, kH);
  ParseSystemDefinitions(lines, true, (data[0] >> 1) & 1, 0);
  OpenConfigScreen(1);
  int clicks = 0, n = 0;
  for (const auto& [x, y] : fuzzsupport::hover_points(kW, kH, 8)) {
    if (SystemScreenId != 4) break;
    MouseX = x;
    MouseY = y;
    UpdateConfigHover();
    // Row 30 opens the font picker, which lists the installed faces: not clicked here.
    if (++n % 97 == 0 && ConfigScreenState.hovered != 0 && ConfigScreenState.hovered != 31 && clicks < 6) {
      ++clicks;
      HandleConfigClick(1);
      StepConfigClickGuard();
      if (SystemScreenId == 4) DrawConfigScreen();
      HandleConfigMouseUp();
    }
    if (n % 128 == 0 && SystemScreenId == 4) DrawConfigScreen();
  }
  if (SystemScreenId == 4) {
    DrawConfigScreen();
    CloseConfigScreen(1);
  }
  ResetEngineState();
  return 0;
}
