// varo on the demo in a real window of a private 1280 x 1024 Xvfb: the W key switches to pseudo
// full screen (a borderless window covering the screen, the 1024 x 768 picture scaled 1.25 times
// with black bars above and below) and back to the framed window, at its old place. The picture
// is read back from the X server after each switch.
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
#include "support/private_x.h"
#include "support/test_support.h"

namespace {

using demotest::window_of;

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

bool exited(pid_t pid, int* status) {
  int st = 0;
  if (waitpid(pid, &st, WNOHANG) != pid) return false;
  *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return true;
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

  void start() {
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) {
      skip = "no xdotool (scripts/install-packages installs it)";
      return;
    }
    if (!x.start("1280x1024x24")) {
      skip = "Xvfb does not start (scripts/install-packages installs it)";
      return;
    }
    d = XOpenDisplay(x.display().c_str());
    ASSERT_NE(d, nullptr) << "the private X server " << x.display() << " does not open";
    // A window the engine is still making or has just replaced must fail a read, not end the check.
    XSetErrorHandler(demotest::ignore_x_error);
    const std::string& game = copy.dir;
    pid = fork();
    if (pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (chdir(game.c_str()) != 0) _exit(127);
      setenv("VARO_SETTINGS_FILE", (game + "/registry.ini").c_str(), 1);
      setenv("VARO_LOCK_DIR", game.c_str(), 1);
      setenv("XDG_CONFIG_HOME", game.c_str(), 1);
      setenv("DISPLAY", x.display().c_str(), 1);
      if (!freopen((game + "/.varo-stderr").c_str(), "w", stderr)) _exit(127);
      execl(demotest::WindowProgram().c_str(), "varo", static_cast<char*>(nullptr));
      _exit(127);
    }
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
