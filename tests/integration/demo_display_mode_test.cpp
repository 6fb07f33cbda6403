// varo on the demo in a real window of a private 1280 x 1024 Xvfb: the W key switches to pseudo
// full screen (a borderless window covering the screen, the 1024 x 768 picture scaled 1.25 times
// with black bars above and below) and back to the framed window, at its old place; under a
// window manager, a window the manager maximised shows the picture scaled to it, and
// "標準サイズ" brings it out of the maximised state to the game's size. The picture is read back
// from the X server after each change, and the pointer is put on a button where it is drawn.
#include <gtest/gtest.h>
// Xlib after gtest: its macros (None, Bool, Status) would break gtest's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "demo_palette.h"
#include "integration/demo_support.h"
#include "integration/x_windows.h"
#include "platform/host_internal.h"
#include "platform/sjis.h"
#include "support/private_x.h"
#include "support/test_support.h"

namespace {

using demotest::window_of;
using demotest::exited;

using Clock = std::chrono::steady_clock;

// The window's contents as read from the X server (24-bit TrueColor only).
struct Capture {
  int x = 0, y = 0, width = 0, height = 0;  // position on the screen, size
  std::vector<uint32_t> rgb;
  bool ok() const { return width > 0; }
  uint32_t at(int px, int py) const { return rgb[static_cast<size_t>(py) * width + px]; }
  long count(demo::Rgb c, int tol, int x0, int y0, int x1, int y1) const {
    long n = 0;
    for (int py = std::max(0, y0); py < std::min(height, y1); ++py)
      for (int px = std::max(0, x0); px < std::min(width, x1); ++px) {
        const uint32_t v = at(px, py);
        if (std::abs(int(v >> 16) - c.r) <= tol && std::abs(int((v >> 8) & 255) - c.g) <= tol &&
            std::abs(int(v & 255) - c.b) <= tol)
          ++n;
      }
    return n;
  }
};

int shift_of(unsigned long m) {
  int s = 0;
  while (m && !(m & 1)) m >>= 1, ++s;
  return s;
}

Capture capture(Display* d, Window w) {
  Capture c;
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, w, &a) || a.depth < 24 || a.map_state != IsViewable) return c;
  Window child;
  XTranslateCoordinates(d, w, a.root, 0, 0, &c.x, &c.y, &child);
  XImage* img = XGetImage(d, w, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
  if (!img) return c;
  const int rs = shift_of(img->red_mask), gs = shift_of(img->green_mask), bs = shift_of(img->blue_mask);
  c.rgb.resize(static_cast<size_t>(a.width) * a.height);
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      const unsigned long p = XGetPixel(img, x, y);
      c.rgb[static_cast<size_t>(y) * a.width + x] = static_cast<uint32_t>(((p & img->red_mask) >> rs) << 16 |
                                                                          ((p & img->green_mask) >> gs) << 8 |
                                                                          ((p & img->blue_mask) >> bs));
    }
  XDestroyImage(img);
  c.width = a.width;
  c.height = a.height;
  return c;
}

// Reads the engine's window until done(capture) holds or the time runs out; the last capture.
// A window the engine replaced (its graphics set-up may make a new one) is looked up again.
Capture wait_for(Display* d, Window& w, pid_t pid, int seconds, const std::function<bool(const Capture&)>& done) {
  Capture c;
  const auto until = Clock::now() + std::chrono::seconds(seconds);
  do {
    c = capture(d, w);
    if (c.ok() && done(c)) break;
    if (!c.ok())
      if (Window again = window_of(d, DefaultRootWindow(d), pid, true)) w = again;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  } while (Clock::now() < until);
  return c;
}

// The sun of the first scene (BG_SORA: a disc of radius 60 at (600, 150) of the 1024 x 768 game).
constexpr long kSunArea = 3 * demo::kSunR * demo::kSunR;  // pi r^2 is about 3.14 r^2

long sun_pixels(const Capture& c) { return c.count(demo::kSun, 3, 0, 0, c.width, c.height); }

// varo on a copy of the demo in a private X server, until the end of the test.
struct VaroInX {
  testsupport::PrivateXServer x;
  Display* d = nullptr;
  demotest::GameCopy copy;
  pid_t pid = -1;
  Window w = 0;
  std::string skip;  // why the test cannot run here

  // With window_manager, openbox frames the window as a desktop's manager does.
  void start(bool window_manager = false) {
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) {
      skip = "no xdotool (scripts/install-packages installs it)";
      return;
    }
    if (!x.start("1280x1024x24")) {
      skip = "Xvfb does not start (scripts/install-packages installs it)";
      return;
    }
    if (window_manager && !x.start_window_manager()) {
      skip = "no window manager (scripts/install-packages installs openbox)";
      return;
    }
    d = XOpenDisplay(x.display().c_str());
    ASSERT_NE(d, nullptr) << "the private X server " << x.display() << " does not open";
    // A window the engine is still making or has just replaced must fail a read, not end the check.
    XSetErrorHandler(demotest::ignore_x_error);
    const std::string& game = copy.dir;
    pid = demotest::start_window_program(game, x.display());
    ASSERT_GT(pid, 0);
    int status = -1;
    const auto give_up = Clock::now() + std::chrono::seconds(30);
    while (!w && Clock::now() < give_up) {
      ASSERT_FALSE(exited(pid, &status)) << "varo ended with status " << status << " before opening a window";
      w = window_of(d, DefaultRootWindow(d), pid);
      if (!w) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_NE(w, 0u) << "varo opened no window in 30 s";
  }
  void press_w() {
    const std::string cmd = "DISPLAY=" + x.display() + " xdotool windowfocus --sync " + std::to_string(w) + " key w";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }
  // The pointer to a place of the window (window pixels), then a left click when click.
  void point(int px, int py, bool click = false) {
    const std::string cmd = "DISPLAY=" + x.display() + " xdotool windowfocus --sync " + std::to_string(w) +
                            " mousemove --window " + std::to_string(w) + " " + std::to_string(px) + " " +
                            std::to_string(py) + (click ? " sleep 0.2 click 1" : "");
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }
  // What the maximise button of the window manager's frame asks for (or its restore button, with
  // on false): the EWMH request on the root window, both directions.
  void ask_maximised(bool on) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "_NET_WM_STATE", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = on ? 1 : 0;
    e.xclient.data.l[1] = static_cast<long>(XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_VERT", False));
    e.xclient.data.l[2] = static_cast<long>(XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
    e.xclient.data.l[3] = 2;  // from the user (a pager or the frame's button)
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XSync(d, False);
  }
  // The window manager keeps the window maximised (in either direction).
  bool maximised() {
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    bool on = false;
    if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_STATE", False), 0, 64, False, XA_ATOM, &type, &format, &n,
                           &after, &data) == Success &&
        data) {
      const Atom vert = XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_VERT", False);
      const Atom horz = XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
      for (unsigned long i = 0; i < n; ++i) {
        const Atom a = reinterpret_cast<const Atom*>(data)[i];
        if (a == vert || a == horz) on = true;
      }
      XFree(data);
    }
    return on;
  }
  std::string messages() {
    std::string err;
    testsupport::read_file(copy.dir + "/.varo-stderr", err);
    return err;
  }
  ~VaroInX() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (d) XCloseDisplay(d);
  }
};

// The whole 1280 x 1024 screen with the game scaled 1.25 times: bars of about 32 rows above and
// below.
bool covers_the_screen(const Capture& c) {
  return c.x == 0 && c.y == 0 && c.width == 1280 && c.height == 1024 && sun_pixels(c) > 2 * kSunArea;
}

void expect_scaled_picture(const Capture& full) {
  EXPECT_EQ(full.x, 0);
  EXPECT_EQ(full.y, 0);
  ASSERT_EQ(full.width, 1280);
  ASSERT_EQ(full.height, 1024);
  // The sun at 1.25 times its place and size: (600, 150) of the game is (750, 218) here.
  const int sx = demo::kSunX * 5 / 4, sy = (25 + demo::kSunY) * 5 / 4;
  EXPECT_EQ(full.count(demo::kSun, 3, sx - 8, sy - 8, sx + 8, sy + 8), 256) << "the sun is not at its scaled place";
  const long scaled_sun = sun_pixels(full);
  EXPECT_GT(scaled_sun, kSunArea * 25 / 16 * 9 / 10);
  EXPECT_LT(scaled_sun, kSunArea * 25 / 16 * 12 / 10);
  // Black bars above and below (rows 0..31 and 992..1023), the sky right below the top bar.
  EXPECT_EQ(full.count({0, 0, 0}, 0, 0, 0, 1280, 30), 1280 * 30) << "no black bar at the top";
  EXPECT_EQ(full.count({0, 0, 0}, 0, 0, 994, 1280, 1024), 1280 * 30) << "no black bar at the bottom";
  EXPECT_NE(full.at(640, 40), 0u) << "the game picture does not start below the bar";
}

// The framed window of the game size with the sun at its own size.
bool windowed(const Capture& c) {
  return c.width == demo::kScreenW && sun_pixels(c) > kSunArea * 9 / 10 && sun_pixels(c) < kSunArea * 12 / 10;
}

// Where the window's picture lies, as the window display mode puts it: the 1024 x 768 game below
// the menu strip, scaled to fit whole with its aspect, centred with black bars.
struct Fit {
  double scale = 0;
  int x = 0, y = 0, w = 0, h = 0;
};
Fit fit_below_strip(const Capture& c) {
  Fit f;
  const int strip = host::kMenuStripHeight;
  const int aw = c.width, ah = c.height - strip;
  f.scale = std::min(double(aw) / demo::kScreenW, double(ah) / demo::kScreenH);
  f.w = int(demo::kScreenW * f.scale + 0.5);
  f.h = int(demo::kScreenH * f.scale + 0.5);
  f.x = (aw - f.w) / 2;
  f.y = strip + (ah - f.h) / 2;
  return f;
}

// The picture fills the window as the window mode says: the strip on top, the sun at its place
// and size in the fitted picture, black bars where the picture leaves room.
void expect_fitted_picture(const Capture& c) {
  const Fit f = fit_below_strip(c);
  SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " window, picture expected at (" +
               std::to_string(f.x) + ", " + std::to_string(f.y) + ") " + std::to_string(f.w) + " x " +
               std::to_string(f.h));
  const demo::Rgb strip_colour{0xF0, 0xF0, 0xF0};
  EXPECT_EQ(c.count(strip_colour, 2, c.width - 40, 3, c.width, 8), 40 * 5) << "no menu strip at the top";
  const int sx = f.x + int(demo::kSunX * f.scale), sy = f.y + int(demo::kSunY * f.scale);
  EXPECT_EQ(c.count(demo::kSun, 3, sx - 8, sy - 8, sx + 8, sy + 8), 256)
      << "the sun is not at its place (" << sx << ", " << sy << ")";
  const long sun = sun_pixels(c), area = long(kSunArea * f.scale * f.scale);
  EXPECT_GT(sun, area * 9 / 10) << "the picture is not scaled " << f.scale << " times";
  EXPECT_LT(sun, area * 12 / 10) << "the picture is not scaled " << f.scale << " times";
  const int mid = c.width / 2;
  const int strip = host::kMenuStripHeight;
  if (f.y > strip) {
    EXPECT_EQ(c.count({0, 0, 0}, 0, mid - 20, strip, mid + 20, f.y), 40 * (f.y - strip)) << "no black bar above the picture";
  }
  EXPECT_NE(c.at(mid, f.y), 0u) << "the picture does not start at row " << f.y;
  EXPECT_NE(c.at(mid, f.y + f.h - 1), 0u) << "the picture does not reach row " << f.y + f.h - 1;
}

// The quick buttons where the window shows them: in the lower quarter (the text window's strip of
// buttons), the rows that hold at least two buttons' width of their normal colour, and the box
// around those pixels. scale: the width of the three buttons against the game's.
struct Buttons {
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
  bool found() const { return x1 >= x0; }
  double scale() const { return double(x1 - x0 + 1) / (2 * demo::kQuickPitch + demo::kQuickW); }
};
Buttons drawn_quick_buttons(const Capture& c) {
  Buttons b;
  for (int y = c.height * 3 / 4; y < c.height; ++y) {
    if (c.count(demo::kQuickNormal, 3, 0, y, c.width, y + 1) < 2 * demo::kQuickW) continue;
    for (int x = 0; x < c.width; ++x)
      if (c.count(demo::kQuickNormal, 3, x, y, x + 1, y + 1)) {
        b.x0 = std::min(b.x0, x);
        b.x1 = std::max(b.x1, x);
      }
    b.y0 = std::min(b.y0, y);
    b.y1 = std::max(b.y1, y);
  }
  return b;
}
// The quick buttons stand at the scale s.
bool buttons_at(const Capture& c, double s) {
  const Buttons b = drawn_quick_buttons(c);
  return b.found() && std::abs(b.scale() - s) < 0.05;
}

}  // namespace

TEST(DemoWindow, WKeySwitchesToPseudoFullScreenAndBackKeepingThePicture) {
  VaroInX v;
  v.start();
  if (!v.skip.empty()) GTEST_SKIP() << v.skip;
  ASSERT_FALSE(HasFatalFailure());
  Capture win = wait_for(v.d, v.w, v.pid, 50, windowed);
  ASSERT_TRUE(win.ok()) << "the window cannot be read at 24 bits";
  ASSERT_TRUE(windowed(win)) << "no first scene in a 1024-wide window: " << win.width << " wide, " << sun_pixels(win)
                             << " sun pixels";
  // W: pseudo full screen. The 1280 x 1024 screen is 1.25 wide for the game's 1.33: the back buffer
  // is 1024 x 819 with the game 25 rows down, scaled by 1.25 to cover the screen.
  v.press_w();
  Capture full = wait_for(v.d, v.w, v.pid, 20, covers_the_screen);
  ASSERT_TRUE(full.ok());
  expect_scaled_picture(full);
  // W again: back to the framed window.
  v.press_w();
  Capture back = wait_for(v.d, v.w, v.pid, 20, windowed);
  EXPECT_TRUE(windowed(back)) << back.width << " wide, " << sun_pixels(back) << " sun pixels";
  // Where it stood before.
  EXPECT_EQ(back.x, win.x);
  EXPECT_EQ(back.y, win.y);
  int status = -1;
  EXPECT_FALSE(exited(v.pid, &status)) << "varo ended with status " << status;
  if (HasFailure()) ADD_FAILURE() << "the engine's messages: " << v.messages();
}

// The window manager maximises the framed window (its frame's button): the picture is scaled to
// the maximised size and "標準サイズ" comes into the strip. Choosing it brings the window out of the
// maximised state to the game's size with the picture 1:1 under the strip. In both sizes the
// pointer put on a quick button where the window shows it lights that button.
TEST(DemoWindow, StandardSizeLeavesTheWindowManagersMaximisedState) {
  VaroInX v;
  v.start(true);
  if (!v.skip.empty()) GTEST_SKIP() << v.skip;
  ASSERT_FALSE(HasFatalFailure());
  // The first page with its quick buttons.
  Capture win = wait_for(v.d, v.w, v.pid, 50, [](const Capture& c) { return windowed(c) && buttons_at(c, 1.0); });
  ASSERT_TRUE(win.ok()) << "the window cannot be read at 24 bits";
  ASSERT_TRUE(windowed(win) && buttons_at(win, 1.0))
      << "no first page in a 1024-wide window: " << win.width << " wide";
  ASSERT_FALSE(v.maximised());

  // The pointer on the second quick button (hide the window; the first, skip, takes the pointer
  // only on a page read before), where it is drawn, lights that button.
  auto lights_the_button_where_drawn = [&](const Capture& c) {
    const Buttons b = drawn_quick_buttons(c);
    ASSERT_TRUE(b.found()) << "no quick buttons shown";
    const int bx = b.x0 + int(demo::kQuickPitch * b.scale()), bw = int(demo::kQuickW * b.scale());
    const int bh = b.y1 - b.y0 + 1;
    const int px = bx + bw / 2, py = (b.y0 + b.y1) / 2;
    v.point(px, py);
    auto lit = [&](const Capture& l) { return l.count(demo::kQuickHover, 3, bx, b.y0, bx + bw, b.y1 + 1); };
    const Capture after = wait_for(v.d, v.w, v.pid, 10, [&](const Capture& l) { return lit(l) > bw * bh / 2; });
    EXPECT_GT(lit(after), bw * bh / 2) << "the pointer at (" << px << ", " << py
                                       << ") over the button drawn there does not light it";
    v.point(c.width / 2, c.height / 3);  // away again
  };

  // Maximised by the window manager: larger than the game, the picture scaled to it.
  v.ask_maximised(true);
  Capture big = wait_for(v.d, v.w, v.pid, 20, [&](const Capture& c) {
    return v.maximised() && c.width == 1280 && buttons_at(c, fit_below_strip(c).scale);
  });
  ASSERT_TRUE(v.maximised()) << "the window manager did not maximise the window";
  ASSERT_EQ(big.width, 1280);
  {
    SCOPED_TRACE("maximised by the window manager");
    expect_fitted_picture(big);
    lights_the_button_where_drawn(big);
  }

  // "標準サイズ", the last item of the strip:
  // [ゲーム終了][タイトルへ戻る][セーブ][ロード][設定][最大化][標準サイズ].
  int item_x = 2;
  for (const char* t : {"ゲーム終了", "タイトルへ戻る", "セーブ", "ロード", "設定", "最大化"})
    item_x += host::menu_text_width(utf8_to_sjis(t)) + 16;
  item_x += (host::menu_text_width(utf8_to_sjis("標準サイズ")) + 16) / 2;
  v.point(item_x, host::kMenuStripHeight / 2, true);
  const int want_h = demo::kScreenH + host::kMenuStripHeight;
  Capture back = wait_for(v.d, v.w, v.pid, 20, [&](const Capture& c) {
    return !v.maximised() && c.width == demo::kScreenW && c.height == want_h && buttons_at(c, 1.0);
  });
  EXPECT_FALSE(v.maximised()) << "the window stays maximised";
  EXPECT_EQ(back.width, demo::kScreenW);
  EXPECT_EQ(back.height, want_h);
  {
    SCOPED_TRACE("after 標準サイズ");
    expect_fitted_picture(back);
    lights_the_button_where_drawn(back);
  }
  int status = -1;
  EXPECT_FALSE(exited(v.pid, &status)) << "varo ended with status " << status;
  if (HasFailure()) ADD_FAILURE() << "the engine's messages: " << v.messages();
}
