// Fuzz target: the choice tree's data file "seltree" (layout lines, node lines with their flag
// numbers, texts and names), read as the compiled data file's lines, and the choice tree shown
// from it in a small headless game: the pages built with their pictures and texts, the pointer
// moved across the screen with a hover test at every point, a few clicks (that change level and
// page) and a frame drawn now and then.
//
// Bit 0 of the first byte reads it with FULL (every node's flag set); the next bytes pick the
// level, chapter, entry and page that are built first.
#include <cstdint>
#include <string_view>

#include "fuzz_support.h"
#include "headless_game.h"
#include "platform/string_list.h"
#include "screens/seltree.h"

namespace {

constexpr int kW = 320, kH = 240;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::vector<fuzzsupport::NamedPicture> pictures;
  // The part sets of the three levels (the seeds name CH1 and EN1), the fixed buttons and two
  // pictures for scenes.
  for (const char* set : {"CP01", "CH1", "EN1", "A"}) {
    const std::string base = set;
    pictures.push_back({base, kW, kH, 0xFF202040u});
    pictures.push_back({base + "_ONM", 200, 40, 0xFF8080FFu});
    pictures.push_back({base + "_CLICK", 200, 40, 0xFFFFFFFFu});
    pictures.push_back({base + "_MASK", 200, 40, 0x80000000u});
  }
  for (const char* name : {"ST_EXIT", "ST_EXIT_ONM", "ST_EXIT_CLICK", "PG_L", "PG_L_ONM", "PG_R", "PG_R_ONM"})
    pictures.push_back({name, 24, 16, 0xFF00FF00u});
  for (int b = 1; b <= 10; ++b) {
    pictures.push_back({"PG_P" + std::to_string(b), 16, 16, 0xFF0000FFu});
    pictures.push_back({"PG_P" + std::to_string(b) + "_ONM", 16, 16, 0xFFFF0000u});
  }
  pictures.push_back({"B", 40, 30, 0xFFFFFF00u});
  fuzzsupport::write_picture_archive(pictures);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  fuzzsupport::start_headless_game(kW, kH);
  StringList lines = split_lines(std::string_view(reinterpret_cast<const char*>(data + 5), size - 5));
  const std::vector<int> numbers = fuzzsupport::line_numbers(lines.size(), data[0] >> 1);
  ParseSeltree(lines, (data[0] & 1) != 0, &numbers);
  CountSeltreeScenes();
  SelTreeState.level = data[1] % 3;
  SelTreeState.chapter = data[2];
  SelTreeState.entry = data[3];
  SelTreeState.page = data[4] % 12;
  LoadSeltreeFixedPictures();
  BuildSeltreePage(1);
  GameMode = 9;
  int clicks = 0, n = 0;
  for (const auto& [x, y] : fuzzsupport::hover_points(kW, kH, 8)) {
    MouseX = x;
    MouseY = y;
    UpdateSeltreeHover();
    if (++n % 97 == 0 && SelTreeState.hovered != 0 && clicks < 8) {
      // Left clicks, every fourth one a right click (back a level, or close).
      HandleSeltreeClick(++clicks % 4 == 0 ? 2 : 1);
      if (GameMode != 9) break;
      DrawSeltree();
    }
    if (n % 128 == 0) DrawSeltree();
  }
  DrawSeltree();
  ResetEngineState();
  return 0;
}
