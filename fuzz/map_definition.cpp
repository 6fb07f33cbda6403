// Fuzz target: the "_MAP" definition reader (map choices), and the map choice shown from what it
// read in a small headless game: its pictures and areas built, the pointer moved across the
// screen with a hover test at every point, a few clicks with the frames after them drawn (the
// decide-blink runs to its end) and a frame drawn now and then.
//
// The input is the map name to look for on its first line, then the file's lines (as the
// compiled definition file's string table holds them).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "headless_game.h"
#include "platform/string_list.h"
#include "screens/choices.h"
#include "screens/map_definition.h"
#include "screens/screens.h"
#include "interpreter/script_interp.h"

namespace {

constexpr int kW = 320, kH = 240;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::vector<fuzzsupport::NamedPicture> pictures;
  // The names of the seeds, and A, B, C.
  for (const char* name : {"BASE", "HOVER", "THIRD", "A"}) pictures.push_back({name, kW, kH, 0xFF203040u});
  for (const char* name : {"STAR", "B"}) pictures.push_back({name, 10, 10, 0xFFFFFF00u});
  for (const char* name : {"P1", "P2", "N", "H", "D", "X", "C"}) pictures.push_back({name, 30, 20, 0xFF00FF00u});
  fuzzsupport::write_picture_archive(pictures);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StringList all = split_lines(std::string_view(reinterpret_cast<const char*>(data), size));
  if (all.empty()) return 0;
  std::vector<std::string> lines(all.begin() + 1, all.end());
  MapDefinition d;
  if (!ParseMapDefinition(lines, all[0], d)) return 0;
  // Every area line the reader kept is within the map's bounds.
  if (d.areas.size() > static_cast<size_t>(kMapAreaMax) || d.type < 0 || d.type > 4) __builtin_trap();
  fuzzsupport::start_headless_game(kW, kH);
  // Items 1..30, every fifth one disabled.
  for (int i = 0; i < kMaxChoiceItems; ++i) ChoiceEnabled[i] = i % 5 != 4;
  ShowMapChoice(d);
  int clicks = 0, n = 0;
  for (const auto& [x, y] : fuzzsupport::hover_points(kW, kH, 8)) {
    if (GameMode != 3) break;
    MouseX = x;
    MouseY = y;
    UpdateChoiceHover();
    if (++n % 97 == 0 && HoveredChoice > 0 && clicks < 4) {
      ++clicks;
      HandleChoiceClick(1);
      // The decide-blink, then the end of the choice.
      for (int f = 0; f < 40 && GameMode == 3; ++f) DrawMapChoice();
    }
    if (n % 128 == 0 && GameMode == 3) DrawMapChoice();
  }
  if (GameMode == 3) {
    DrawMapChoice();
    EndMapChoice();
  }
  ResetEngineState();
  return 0;
}
