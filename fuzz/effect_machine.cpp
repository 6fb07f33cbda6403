// Fuzz target: the effect object machine and its drawing, a bounded number of steps per input,
// on the headless host with a small back buffer.
//
// The first byte: bit 0 asks for the variants used while skipping, bit 1 takes the rest as raw
// byte programs (up to 1000 bytes for each of the five slots in turn) instead of definition
// lines, bits 2..3 are the frame skip ticks. Every slot gets three small frames and runs 300
// steps, drawn every step; then a click finishes what waits, and everything is stopped.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/mode_cells.h"
#include "engine/game_step.h"
#include "graphics/effect_objects.h"
#include "platform/graph.h"
#include "platform/kit.h"
#include "platform/settings_store.h"
#include "platform/soft_image.h"
#include "platform/string_list.h"

namespace {
constexpr int kSteps = 300;

// Frames of distinct sizes, so that tracks and back faces find pictures to draw.
void give_frames(ManpuState& s) {
  for (auto& f : s.frames) {
    delete_graph(f.graph);
    delete_soft_image(f.image);
  }
  s.frames.assign(3, ManpuFrame());
  for (int i = 0; i < 3; ++i) {
    ManpuFrame& f = s.frames[static_cast<size_t>(i)];
    f.image = make_soft_image_argb(4 + 4 * i, 6 + 2 * i);
    fill_soft_image(f.image, 60 * i, 200, 100, 128 + 60 * i);
    get_soft_image_size(f.image, &f.width, &f.height);
    f.graph = make_graph_from_soft_image(f.image);
  }
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  settings_set_file("registry.ini");
  kit_select_host(KitHost::headless);
  set_graphics_mode(64, 48, 32, 0);
  kit_init();
  // The engine fills the loop's hook points before its first frame; so does this target, whose
  // inputs run blocking commands (sprite slides, blocking objects) and display-mode switches.
  InstallLoopHooks();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  ResetManpu();
  EffectObjectWait = 0;
  const uint8_t flags = data[0];
  if (flags & 2) {
    size_t at = 1;
    for (int slot = 0; slot < kManpuSlots && at < size; ++slot) {
      ManpuState& s = ManpuSlot[slot];
      const size_t n = std::min<size_t>(size - at, kManpuProgramSize);
      std::copy(data + at, data + at + n, s.program);
      s.program_length = static_cast<int32_t>(n);
      s.state = 1;
      s.layer = slot & 1;
      s.tables[slot].length = 3;
      s.tables[slot].values[1] = 2;
      give_frames(s);
      at += n;
    }
  } else {
    const StringList lines = split_lines(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    int slot = 0;
    for (const std::string& l : lines) {
      if (l.empty() || l[0] != ':' || slot >= kManpuSlots) continue;
      const ManpuDefinition d = CompileManpuDefinition(lines, l.substr(1), flags & 1);
      ApplyManpuDefinition(d, slot);
      if (ManpuSlot[slot].state != 0) give_frames(ManpuSlot[slot]);
      ++slot;
    }
  }
  for (int i = 0; i < kSteps; ++i) {
    FrameSkipTicks = (flags >> 2) & 3;
    StepManpu();
    DrawManpuLayer(0);
    DrawManpuLayer(1);
  }
  FrameSkipTicks = 0;
  FinishManpuWaits();
  StopManpu(-1);
  ResetManpu();
  return 0;
}
