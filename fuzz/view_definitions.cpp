// Fuzz target: the extras viewer's definition file "_view" (pages, set blocks, the CG index and
// FULLOPEN's walk over it), and the page it describes shown in a small headless game: the page's
// pictures built, the pointer moved across the screen with a hover test at every point, a few
// clicks (enlarging a picture, changing sets, pressing buttons) with the frames after them drawn,
// the wheel turned and a frame drawn now and then.
//
// The input is the file's lines (as the compiled definition file's string table holds them); the
// first byte picks the page that is shown (0..255).
#include <cstdint>
#include <string_view>

#include "extras/viewer.h"
#include "fuzz_support.h"
#include "headless_game.h"
#include "platform/string_list.h"

namespace {

constexpr int kW = 320, kH = 240;

void draw_frames(int frames) {
  for (int f = 0; f < frames && Viewer.open; ++f) DrawViewer();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::vector<fuzzsupport::NamedPicture> pictures;
  // The names of the seeds, and A, B, C.
  for (const char* name : {"OMAKE_BASE", "OMAKE_HOVER", "ROOM", "TOWN", "BG_A", "BG_B", "A"})
    pictures.push_back({name, kW, kH, 0xFF303030u});
  for (const char* name : {"OMAKE_LOCK", "TH_MACHI", "TH_SORA", "TH_YORU", "TH_KAISO", "B"})
    pictures.push_back({name, 40, 30, 0xC0FF8000u});
  for (const char* name : {"BG_MACHI", "BG_HEYA", "C"}) pictures.push_back({name, kW, kH, 0xFF0000FFu});
  pictures.push_back({"YOZORA_TATE", kW + 40, kH * 2, 0xFF000080u});
  for (const char* name : {"charview_left", "charview_item", "charview_right", "charview_hide", "charview_back",
                           "charview_left_on", "charview_item_on", "charview_right_on", "charview_hide_on",
                           "charview_back_on", "charview_panel"})
    pictures.push_back({name, 24, 12, 0xFF808080u});
  fuzzsupport::write_picture_archive(pictures);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  fuzzsupport::start_headless_game(kW, kH);
  StringList lines = split_lines(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  BuildViewerIndexFromLines(lines);
  UnlockAllViewerItemsFromLines(lines);
  const std::vector<int> numbers = fuzzsupport::line_numbers(lines.size(), static_cast<uint8_t>(size));
  ShowViewerPage(lines, data[0], &numbers);
  int clicks = 0, n = 0;
  for (const auto& [x, y] : fuzzsupport::hover_points(kW, kH, 10)) {
    if (!Viewer.open) break;
    MouseX = x;
    MouseY = y;
    UpdateViewerHover();
    ++n;
    if (n % 89 == 0 && ViewerScreen.hover > 0 && clicks < 8) {
      // Left clicks, every fourth one a right click (back from an enlarged picture, or close).
      HandleViewerClick(++clicks % 4 == 0 ? 2 : 1);
      HandleViewerMouseUp(1);
      draw_frames(3);
    }
    if (n % 101 == 0) {
      MouseWheel = n % 2 ? 1 : -1;
      HandleViewerWheel();
      MouseWheel = 0;
    }
    if (n % 128 == 0) draw_frames(1);
  }
  draw_frames(2);
  ResetEngineState();
  return 0;
}
