// Display modes and letterboxing.
#include "engine/display_modes.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "core/engine_config.h"
#include "engine/frame_loop.h"
#include "screens/graphics_restore.h"
#include "screens/screens.h"

namespace {

int game_w() { return EngineConfig.ScreenWidth; }
int game_h() { return EngineConfig.ScreenHeight; }

// x + 0.5 truncated.
int nearest(double x) { return static_cast<int>(x + 0.5); }

// Aspects that differ by at least 0.05 (in whole hundredths, truncated) get bars.
bool aspects_differ(double a, double b) { return std::abs(static_cast<int>((a - b) * 100.0)) >= 5; }

// The graphics mode at 32 bits per pixel, else at 16. 0 done.
int set_graphics(int w, int h) {
  if (set_graphics_mode(w, h, 32, 60) == 0) return 0;
  return set_graphics_mode(w, h, 16, 60) == 0 ? 0 : -1;
}

void set_display_to_game_size() {
  DisplayWidth = game_w();
  DisplayHeight = game_h();
}

// The back buffer at the game size when it is not.
void restore_game_size() {
  int w = 0, h = 0;
  get_graphics_mode(&w, &h);
  if (w != game_w() || h != game_h()) set_graphics(game_w(), game_h());
  set_display_to_game_size();
}

// The state of a window after a switch that could not be made (or that returned to it).
int settle_windowed(int result) {
  ScreenMode = 0;
  ScreenOffsetX = ScreenOffsetY = 0;
  restore_game_size();
  RestoreAllGraphics(1);
  BuildWindowMenu(1);
  DetectRefreshRate();
  WriteGameRegistryInt("CFG_SCR", 0);
  UpdateLetterboxFlags();
  return result;
}

int enter_window() {
  set_window_style_mode(0);
  if (ScreenMode == 2)
    LeavePseudoFullScreen();
  else
    LeaveExclusiveFullScreen();
  return settle_windowed(0);
}

int enter_pseudo_full_screen() {
  const bool from_exclusive = ScreenMode != 0;
  if (from_exclusive) LeaveExclusiveFullScreen();
  int dw = 0, dh = 0;
  get_display_size(&dw, &dh);
  const PseudoFullScreenGeometry g = ComputePseudoFullScreen(game_w(), game_h(), dw, dh);
  if (set_graphics(g.display_width, g.display_height) != 0) {
    // The window stays as it was; out of exclusive full screen it is a window now.
    if (from_exclusive) return settle_windowed(1);
    UpdateLetterboxFlags();
    return 1;
  }
  DisplayWidth = g.display_width;
  DisplayHeight = g.display_height;
  ScreenOffsetX = g.offset_x;
  ScreenOffsetY = g.offset_y;
  set_window_style_mode(2);
  set_window_position(0, 0);
  BuildWindowMenu(0);
  set_mouse_cursor_visible(1);
  ScreenMode = 2;
  RestoreAllGraphics(1);
  WindowScale = g.scale;
  set_window_extend_rate(WindowScale, -1.0);
  DetectRefreshRate();
  WriteGameRegistryInt("CFG_SCR", 2);
  UpdateLetterboxFlags();
  return 0;
}

// Back to the game size and the windowed mode after a failed step of exclusive full screen.
void undo_full_screen() {
  set_graphics(game_w(), game_h());
  ChangeWindowMode(1);
}

int enter_exclusive_full_screen() {
  int want_w = 0, want_h = 0, dw = 0, dh = 0;
  get_display_size(&dw, &dh);
  std::vector<DisplayModeInfo> modes;
  const int count = std::min(get_display_mode_count(), 1000);
  for (int i = 0; i < count; ++i) {
    DisplayModeInfo m;
    if (get_display_mode(i, &m) != 0) break;
    modes.push_back(m);
  }
  // The choice comes first: without a mode nothing is switched, also not out of pseudo full
  // screen.
  if (!ChooseFullScreenResolution(game_w(), game_h(), FullScreenResolution[0], FullScreenResolution[1], dw, dh,
                                  std::move(modes), &want_w, &want_h))
    return 1;
  if (ScreenMode == 2) {
    LeavePseudoFullScreen();
    restore_game_size();
    ScreenOffsetX = ScreenOffsetY = 0;
    WindowScale = 1.0;
    set_window_extend_rate(1.0, -1.0);
  }
  bool ok = true;
  if (ChangeWindowMode(0) == 0) {
    if (set_graphics(want_w, want_h) != 0) {
      undo_full_screen();
      ok = false;
    }
  } else {
    ChangeWindowMode(1);
    if (!(dw == want_w && dh == want_h) && set_graphics(want_w, want_h) != 0) {
      undo_full_screen();
      ok = false;
    } else if (ChangeWindowMode(0) != 0) {
      undo_full_screen();
      ok = false;
    }
  }
  if (!ok) return settle_windowed(1);
  DisplayWidth = want_w;
  DisplayHeight = want_h;
  BuildWindowMenu(0);
  set_mouse_cursor_visible(1);
  ScreenMode = 1;
  RestoreAllGraphics(1);
  ScreenOffsetX = DisplayWidth > game_w() ? (DisplayWidth - game_w()) / 2 : 0;
  ScreenOffsetY = DisplayHeight > game_h() ? (DisplayHeight - game_h()) / 2 : 0;
  DetectRefreshRate();
  WriteGameRegistryInt("CFG_SCR", 1);
  UpdateLetterboxFlags();
  return 0;
}

}  // namespace

PseudoFullScreenGeometry ComputePseudoFullScreen(int gw, int gh, int desktop_w, int desktop_h) {
  PseudoFullScreenGeometry g;
  g.display_width = gw;
  g.display_height = gh;
  if (gw < 1 || gh < 1 || desktop_w < 1 || desktop_h < 1) return g;
  const double d = static_cast<double>(desktop_w) / desktop_h, a = static_cast<double>(gw) / gh;
  if (aspects_differ(d, a)) {
    if (d > a) {
      g.display_width = nearest(gw * d / a);
      g.offset_x = (g.display_width - gw) / 2;
      g.scale = static_cast<double>(desktop_h) / g.display_height;
    } else {
      g.display_height = nearest(gh * a / d);
      g.offset_y = (g.display_height - gh) / 2;
      g.scale = static_cast<double>(desktop_w) / g.display_width;
    }
  } else {
    // Nearly the same aspect, no bars: the smaller scale, so that the whole picture shows.
    g.scale = std::min(static_cast<double>(desktop_w) / gw, static_cast<double>(desktop_h) / gh);
  }
  return g;
}

bool ChooseFullScreenResolution(int gw, int gh, int fs_x, int fs_y, int desktop_w, int desktop_h,
                                std::vector<DisplayModeInfo> modes, int* width, int* height) {
  // An explicit resolution holds when it can show the whole game.
  if (fs_x != 0 && fs_x >= gw && fs_y >= gh) {
    *width = fs_x;
    *height = fs_y;
    return true;
  }
  if (gw == 800 && gh == 600) {
    *width = 800;
    *height = 600;
    return true;
  }
  // The engine reads the mode list in one order whatever the display reports: ascending by
  // width, height and bits per pixel.
  if (modes.size() > 1000) modes.resize(1000);
  std::stable_sort(modes.begin(), modes.end(), [](const DisplayModeInfo& a, const DisplayModeInfo& b) {
    return std::tie(a.width, a.height, a.bits_per_pixel) < std::tie(b.width, b.height, b.bits_per_pixel);
  });
  if (gw == 1024 && gh == 768 && desktop_w == 1920 && desktop_h == 1080) {
    for (auto it = modes.rbegin(); it != modes.rend(); ++it)
      if (it->height == 768 && it->bits_per_pixel == 32 &&
          (it->width == 1366 || it->width == 1360 || it->width == 1280)) {
        *width = it->width;
        *height = 768;
        return true;
      }
    // None of them: the rule for every other game below.
  }
  int w = gw, h = gh;
  const double target = 1920.0 / 1080.0, a = static_cast<double>(gw) / gh;
  if (aspects_differ(target, a)) {
    if (target > a)
      w = nearest(gw * target / a);
    else
      h = nearest(gh * a / target);
  }
  for (int bits : {32, 16})
    for (const DisplayModeInfo& m : modes)
      if (m.width == w && m.height == h && m.bits_per_pixel == bits) {
        *width = w;
        *height = h;
        return true;
      }
  int bw = 2 * w, bh = 2 * h;
  bool found = false;
  for (const DisplayModeInfo& m : modes)
    if (m.width >= w && m.height >= h && m.width < bw && m.height < bh) {
      bw = m.width;
      bh = m.height;
      found = true;
    }
  if (!found) return false;
  *width = bw;
  *height = bh;
  return true;
}

void UpdateLetterboxFlags() { LetterboxBits = (ScreenOffsetX != 0 ? 1 : 0) | (ScreenOffsetY != 0 ? 2 : 0); }

void LeaveExclusiveFullScreen() {
  set_window_style_mode(0);
  const int r = ChangeWindowMode(1);
  if (r == 0) {
    set_graphics(game_w(), game_h());
  } else if (r == -1 || r == -2) {
    set_graphics(game_w(), game_h());
    ChangeWindowMode(1);
  }
  set_display_to_game_size();
}

void LeavePseudoFullScreen() {
  if (ScreenMode != 2) return;
  restore_game_size();
  ScreenOffsetX = ScreenOffsetY = 0;
  LetterboxBits = 0;
  WindowScale = 1.0;
  int wx = 0, wy = 0, ww = 0, wh = 0;
  if (EngineConfig.WindowResizePolicy == 0 && get_work_area(&wx, &wy, &ww, &wh) == 0 && wh > 0 &&
      wh < game_h() + 64)
    WindowScale = static_cast<double>(wh) / (game_h() + 64);
  set_window_extend_rate(WindowScale, -1.0);
}

int SetScreenMode(int mode) {
  // Only three modes exist: every other number asks for exclusive full screen.
  if (mode != 0 && mode != 2) mode = 1;
  const int now = (ScreenMode == 0 || ScreenMode == 2) ? ScreenMode : 1;
  if (mode == now) {
    ScreenMode = now;
    return 0;
  }
  ScreenMode = now;
  switch (mode) {
    case 0: return enter_window();
    case 2: return enter_pseudo_full_screen();
    default: return enter_exclusive_full_screen();
  }
}
