// The demo's system screens use the whole of its 1024 x 768 screen: on each screen what the
// player reads and clicks (the slots, tabs and buttons of the save and load screens, the rows of
// the configuration screen, the backlog's bar, buttons and exit, the choice tree's nodes, the
// town map's places, the extras page) spreads across it with margins that agree on both sides,
// instead of sitting in one corner with an empty strip beside it. Played headless through
// varo-headless; what counts as the screen's content is told apart from its plain fill (or found
// by the colours of its parts where the game shows through).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "demo_palette.h"
#include "integration/demo_pixels.h"
#include "integration/demo_support.h"

namespace {

using demotest::rgb;
using demotest::Shot;

int distance(uint32_t a, uint32_t b) {
  int d = 0;
  for (int sh : {16, 8, 0}) d += std::abs(static_cast<int>((a >> sh) & 0xFF) - static_cast<int>((b >> sh) & 0xFF));
  return d;
}

// The content of a shot: the pixels that differ from a plain fill, or that have one of the
// colours of the screen's parts.
using Content = std::function<bool(uint32_t)>;
Content not_fill(demo::Rgb fill) {
  return [c = rgb(fill)](uint32_t px) { return distance(px, c) > 24; };
}
Content one_of(std::vector<uint32_t> colours) {
  return [colours](uint32_t px) {
    for (uint32_t c : colours)
      if (distance(px, c) <= 6) return true;
    return false;
  };
}

struct Screen {
  const char* what;
  int frame;
  Content content;
  bool across = true, down = true;  // whose margins must agree: left and right, top and bottom
};

// The box around a shot's content, and the margins it leaves on each side.
void expect_spread(const Shot& s, const Screen& screen) {
  SCOPED_TRACE(screen.what);
  ASSERT_TRUE(s.ok());
  ASSERT_EQ(s.width, demo::kScreenW);
  ASSERT_EQ(s.height, demo::kScreenH);
  int x0 = s.width, y0 = s.height, x1 = -1, y1 = -1, n = 0;
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x)
      if (screen.content(s.at(x, y))) {
        x0 = std::min(x0, x), x1 = std::max(x1, x);
        y0 = std::min(y0, y), y1 = std::max(y1, y);
        ++n;
      }
  ASSERT_GT(n, 200) << "the screen shows nothing";
  const int left = x0, right = s.width - 1 - x1, top = y0, bottom = s.height - 1 - y1;
  const std::string box = "content from (" + std::to_string(x0) + ", " + std::to_string(y0) + ") to (" +
                          std::to_string(x1) + ", " + std::to_string(y1) + ")";
  if (screen.across) EXPECT_LE(std::abs(left - right), 48) << "margins left " << left << ", right " << right << ": " << box;
  if (screen.down) EXPECT_LE(std::abs(top - bottom), 48) << "margins top " << top << ", bottom " << bottom << ": " << box;
}

}  // namespace

TEST(DemoSystemScreens, EveryScreenSpreadsOverTheWholeScreen) {
  std::string why;
  ASSERT_TRUE(demotest::HeadlessRunsGames(&why)) << why;

  // The records scene: its third page (the wheel opens the backlog there), the backlog, the save
  // and load screens and the configuration screen from the menu bar, each closed by a right
  // click, then the choice tree that the scene opens.
  {
    const std::vector<Screen> screens = {
        {"the backlog screen", 460,
         one_of({rgb(demo::kBlBar), rgb(demo::kBlThumb), rgb(demo::kBlArrow), rgb(demo::kBlExit), rgb(demo::kBlVoice)})},
        {"the save screen", 620, not_fill(demo::kSaveSheet)},
        {"the load screen", 780, not_fill(demo::kLoadSheet)},
        {"the configuration screen", 940, not_fill(demo::kCfgBase)},
        // The tree's heading and exit stand in its corners: its nodes are what must not.
        {"the choice tree's nodes", 1120,
         one_of({demotest::blend(rgb(demo::kTreeBase0), rgb(demo::kTreePlate), demo::kTreePlateAlpha), rgb(demo::kTreeMask)}),
         true, false},
    };
    demotest::SceneRun run;
    std::vector<int> shots;
    for (const Screen& s : screens) shots.push_back(s.frame);
    ASSERT_TRUE(run.play("s17_kiroku.s",
                         "150 click 400 300\n300 click 400 300\n"  // the third page
                         "400 wheel 1\n480 rclick 400 300\n"        // the backlog
                         "560 menu セーブ\n640 rclick 400 300\n"
                         "720 menu ロード\n800 rclick 400 300\n"
                         "880 menu 設定\n960 rclick 400 300\n"
                         "1040 click 400 300\n",                    // SELTREE
                         1130, shots));
    SCOPED_TRACE("screenshots in " + run.game.dir);
    for (const Screen& s : screens) expect_spread(run.shot(s.frame), s);
  }

  // The town map of the map choice: its places' pins (the text window covers its bottom).
  {
    const Screen map{"the town map's pins", 260, one_of({rgb(demo::kPinBorder)}), true, false};
    demotest::SceneRun run;
    ASSERT_TRUE(run.play("s12_chizu.s", "150 click 400 300\n200 move 10 10\n", 270, {map.frame}));
    SCOPED_TRACE("screenshots in " + run.game.dir);
    expect_spread(run.shot(map.frame), map);
  }

  // The extras viewer's gallery page.
  {
    const Screen gallery{"the extras page", 260, not_fill(demo::kOmakeBase)};
    demotest::SceneRun run;
    ASSERT_TRUE(run.play("s12_omake.s", "150 click 400 300\n", 270, {gallery.frame}));
    SCOPED_TRACE("screenshots in " + run.game.dir);
    expect_spread(run.shot(gallery.frame), gallery);
  }
}
