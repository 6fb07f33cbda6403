// SCROLL: the blocking pan across a picture larger than the screen.
#include "interpreter/picture_scroll.h"

#include "core/engine_config.h"
#include "core/mode_cells.h"
#include "graphics/background.h"
#include "graphics/picture_cache.h"
#include "graphics/soft_image_ops.h"
#include "graphics/window_menu.h"
#include "platform/graph.h"
#include "platform/kit.h"
#include "platform/soft_image.h"
#include "script/cg_index.h"

void ScrollPicture(const std::string& name, int direction, int speed) {
  if (direction < 0 || direction > 3 || speed < 0 || speed > 5) return;  // outside the command's range
  MarkCgSeen(name);
  int w = 0, h = 0;
  const int s = LoadImageCached(name, &w, &h);
  if (s == -1) return;
  const int g = make_graph_from_soft_image(s);
  UpdateMenuItemStates(3);
  const int W = EngineConfig.ScreenWidth, H = EngineConfig.ScreenHeight;
  int x0 = 0, y0 = 0, dx = 0, dy = 0, total = 0, fx = 0, fy = 0;
  switch (direction) {
    case 0: x0 = 0; y0 = H - h; dy = 1; total = h - H; fx = 0; fy = 0; break;
    case 1: x0 = W - w; y0 = 0; dx = 1; total = w - W; fx = 0; fy = 0; break;
    case 2: x0 = 0; y0 = 0; dy = -1; total = h - H; fx = 0; fy = h - H; break;
    default: x0 = 0; y0 = 0; dx = -1; total = w - W; fx = w - W; fy = 0; break;
  }
  // The final view becomes the background graph.
  const int view = make_soft_image_argb(W, H);
  if (view >= 0) {
    BlitSoftImageRect(view, 0, 0, s, fx, fy, fx + W, fy + H);
    delete_graph(BgGraph);
    BgGraph = make_graph_from_soft_image(view);
    delete_soft_image(view);
  }
  // The scrolled view replaces the background: the next BG of the same picture remakes it.
  BgSoftImage = -1;
  BgLayerParts.count = 0;
  const int step = 1 << speed;
  for (int t = 0; t < total && get_mouse_buttons() == 0; t += step) {
    clear_draw_target();
    set_blend_mode(1, 255);
    const int x = x0 + t * dx, y = y0 + t * dy;
    if (w >= W && h >= H)
      draw_graph_part(ScreenOffsetX, ScreenOffsetY, -x, -y, W, H, g, 0);  // only the game area
    else
      draw_graph(ScreenOffsetX + x, ScreenOffsetY + y, g, 0);
    present_frame();
  }
  delete_graph(g);
  UpdateMenuItemStates(0);
}
