// varo on the demo in a real window of a private Xvfb: it shows the first scene, a window close
// ends it with exit status 0, and it writes the system save file on the way out. A window closed
// while minimised, in a save folder where the system file cannot be written, comes back with the
// message that says so, which a second close ends.
#include <gtest/gtest.h>
// Xlib after gtest: its macros (None, Bool, Status) would break gtest's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "demo_palette.h"
#include "integration/demo_support.h"
#include "integration/x_windows.h"
#include "support/private_x.h"

namespace {

using demotest::ignore_x_error;
using demotest::window_of;
using demotest::exited;
using demotest::send_close;

int mask_shift(unsigned long m) {
  int s = 0;
  while (m && !(m & 1)) m >>= 1, ++s;
  return s;
}

// Pixels of the window's contents within tol of colour, or -1 when the display cannot tell
// colours apart (a depth below 24, as in xvfb-run's default screen).
long count_colour_in_window(Display* d, Window w, demo::Rgb c, int tol) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, w, &a)) return -1;
  if (a.depth < 24 || (a.visual->c_class != TrueColor && a.visual->c_class != DirectColor)) return -1;
  XImage* img = XGetImage(d, w, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
  if (!img) return -1;
  const int rs = mask_shift(img->red_mask), gs = mask_shift(img->green_mask), bs = mask_shift(img->blue_mask);
  long n = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      unsigned long p = XGetPixel(img, x, y);
      int r = static_cast<int>((p & img->red_mask) >> rs), g = static_cast<int>((p & img->green_mask) >> gs),
          b = static_cast<int>((p & img->blue_mask) >> bs);
      if (std::abs(r - c.r) <= tol && std::abs(g - c.g) <= tol && std::abs(b - c.b) <= tol) ++n;
    }
  XDestroyImage(img);
  return n;
}

}  // namespace

TEST(DemoWindow, RunsAndEndsCleanlyWhenTheWindowIsClosed) {
  testsupport::PrivateXServer x;
  if (!x.start()) GTEST_SKIP() << "Xvfb does not start (the window check needs it; scripts/install-packages installs it)";
  Display* d = XOpenDisplay(x.display().c_str());
  ASSERT_NE(d, nullptr) << "the private X server " << x.display() << " does not open";
  // A window the engine is still making or has just closed must fail a read, not end the check.
  XSetErrorHandler(ignore_x_error);

  const demotest::GameCopy copy;
  const std::string& game = copy.dir;
  // Settings, the instance lock and the glyph atlas stay inside this test's folder.
  pid_t pid = demotest::start_window_program(game, x.display());
  ASSERT_GT(pid, 0);

  // Wait for the window (the engine boots, builds its glyph atlas and opens it).
  using clock = std::chrono::steady_clock;
  Window w = 0;
  int status = -1;
  bool ended = false;
  auto give_up = clock::now() + std::chrono::seconds(30);
  while (!w && clock::now() < give_up) {
    if ((ended = exited(pid, &status))) break;
    w = window_of(d, DefaultRootWindow(d), pid);
    if (!w) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (ended) {
    XCloseDisplay(d);
    if (status == 0) FAIL() << "varo ended at once with status 0 without opening a window";
    FAIL() << "varo ended with status " << status << " before opening a window";
  }
  if (!w) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    XCloseDisplay(d);
    FAIL() << "varo opened no window in 30 s";
  }

  // Let the game play for a few seconds, then close the window. The first scene shows BG_SORA:
  // its sun (a disc of radius 60 at scale 1) is in the window. A loaded machine (or a sanitizer
  // build) may take far longer than the few seconds to boot and draw it, so the window is looked
  // at until the sun shows or a generous time has passed. The window found first may be gone by
  // then (the window system's first window is made anew when the renderer is set up): a window
  // that cannot be read is looked up again, and the close goes to the one that shows.
  auto play_until = clock::now() + std::chrono::seconds(3);
  auto sun_until = clock::now() + std::chrono::seconds(50);
  long sun = -1;
  while (!(ended = exited(pid, &status))) {
    const auto now = clock::now();
    if (now >= play_until) {
      sun = count_colour_in_window(d, w, demo::kSun, 3);
      if (sun < 0)
        if (const Window again = window_of(d, DefaultRootWindow(d), pid, true); again && again != w) {
          w = again;
          continue;
        }
      if (sun < 0 || sun > 2000 || now >= sun_until) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_FALSE(ended) << "varo ended by itself with status " << status << " while the game was playing";
  if (sun >= 0) {
    EXPECT_GT(sun, 2000) << "the window does not show the demo's first background (" << sun << " sun pixels)";
  }
  send_close(d, w);
  ended = demotest::exits_within(pid, &status, std::chrono::seconds(20));
  XCloseDisplay(d);
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    FAIL() << "varo did not end within 20 s of the window close";
  }
  EXPECT_EQ(status, 0);

  // The exit path writes the system save file "save\save00.sav".
  ASSERT_TRUE(std::filesystem::exists(game + "/save/save00.sav")) << "no system save file after the exit";
  EXPECT_EQ(std::filesystem::file_size(game + "/save/save00.sav"), 78629u);
}

TEST(DemoWindow, AWindowClosedWhileMinimisedComesBackToTellAFailedSystemFileAndASecondCloseEndsIt) {
  testsupport::PrivateXServer x;
  if (!x.start()) GTEST_SKIP() << "Xvfb does not start (the window check needs it; scripts/install-packages installs it)";
  if (!x.start_window_manager()) GTEST_SKIP() << "no window manager (scripts/install-packages installs openbox)";
  Display* d = XOpenDisplay(x.display().c_str());
  ASSERT_NE(d, nullptr) << "the private X server " << x.display() << " does not open";
  XSetErrorHandler(ignore_x_error);

  const demotest::GameCopy copy;
  const std::string& game = copy.dir;
  // No file of more than 60000 bytes: the system file (78629) cannot be written, as on a full disk.
  pid_t pid = demotest::start_window_program(game, x.display(), [] {
    const rlimit limit{60000, 60000};
    if (signal(SIGXFSZ, SIG_IGN) == SIG_ERR || setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
  });
  ASSERT_GT(pid, 0);
  struct Ender {
    pid_t pid;
    Display* d;
    ~Ender() {
      if (pid > 0 && kill(pid, 0) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
      }
      XCloseDisplay(d);
    }
  } ender{pid, d};

  // The game plays (its first scene shows the sun); the window that shows it is the one to close.
  using clock = std::chrono::steady_clock;
  int status = -1;
  Window w = 0;
  for (auto give_up = clock::now() + std::chrono::seconds(60); clock::now() < give_up;) {
    ASSERT_FALSE(exited(pid, &status)) << "varo ended with status " << status << " before showing the game";
    w = window_of(d, DefaultRootWindow(d), pid, true);
    if (w && count_colour_in_window(d, w, demo::kSun, 3) > 2000) break;
    w = 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_NE(w, 0u) << "varo showed no game in 60 s";
  auto viewable = [&] {
    XWindowAttributes a;
    return XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
  };

  // Minimised by the window manager, then closed (as from a task bar).
  XIconifyWindow(d, w, DefaultScreen(d));
  XFlush(d);
  for (auto give_up = clock::now() + std::chrono::seconds(10); viewable() && clock::now() < give_up;)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_FALSE(viewable()) << "the window manager did not minimise the window";
  send_close(d, w);

  // The window comes back with the message (a grey box) and waits.
  const demo::Rgb grey{128, 128, 128};
  long box = 0;
  bool ended = false;
  for (auto give_up = clock::now() + std::chrono::seconds(20); clock::now() < give_up;) {
    if ((ended = exited(pid, &status))) break;
    box = viewable() ? count_colour_in_window(d, w, grey, 2) : 0;
    if (box > 20000) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_FALSE(ended) << "varo ended at the close (status " << status << ") without telling the system file";
  EXPECT_GT(box, 20000) << (viewable() ? "the window shows no message" : "the window stays minimised");
  std::this_thread::sleep_for(std::chrono::seconds(1));
  ASSERT_FALSE(exited(pid, &status)) << "the message did not wait";

  // A second close ends it.
  send_close(d, w);
  for (auto give_up = clock::now() + std::chrono::seconds(20); !(ended = exited(pid, &status)) && clock::now() < give_up;)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(ended) << "varo did not end within 20 s of the second close";
  EXPECT_EQ(status, 0);
  ender.pid = -1;
}
