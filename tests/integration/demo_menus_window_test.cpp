// The menus in a real window (varo under a private Xvfb, driven by X events through xdotool and
// read back from the screen): a click on the menu strip's "タイトルへ戻る" opens the confirmation
// panel, a click on its yes runs the title script; with the pointer resting on the strip, Escape
// on the page opens the right-click menu inside the game and Escape and Return answer a question
// as its no and its yes; and a game folder without its scripts shows the engine's message in the
// window and waits until the player clicks.
#include <gtest/gtest.h>
// Xlib after gtest: its macros (None, Bool, Status) would break gtest's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "demo_palette.h"
#include "integration/demo_support.h"
#include "integration/x_windows.h"
#include "platform/host_internal.h"
#include "platform/sjis.h"
#include "support/private_x.h"

namespace {

using demotest::ignore_x_error;
using demotest::window_of;
using demotest::exited;

using Clock = std::chrono::steady_clock;

// Pixels of the window within tol of colour (the private server is 24-bit); -1 while the window
// cannot be read.
long count_colour(Display* d, Window w, demo::Rgb c, int tol) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable) return -1;
  XImage* img = XGetImage(d, w, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
  if (!img) return -1;
  long n = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      unsigned long p = XGetPixel(img, x, y);
      int r = static_cast<int>((p >> 16) & 0xFF), g = static_cast<int>((p >> 8) & 0xFF), b = static_cast<int>(p & 0xFF);
      if (std::abs(r - c.r) <= tol && std::abs(g - c.g) <= tol && std::abs(b - c.b) <= tol) ++n;
    }
  XDestroyImage(img);
  return n;
}

// The colour of one pixel of the window as 0xRRGGBB; -1 while the window cannot be read.
long pixel_at(Display* d, Window w, int x, int y) {
  XImage* img = XGetImage(d, w, x, y, 1, 1, AllPlanes, ZPixmap);
  if (!img) return -1;
  const long p = static_cast<long>(XGetPixel(img, 0, 0) & 0xFFFFFF);
  XDestroyImage(img);
  return p;
}

// varo in a game folder under the private server.
struct Engine {
  pid_t pid = -1;
  int status = -1;
  bool ended = false;
  Window window = 0;
  Engine(const std::string& game, const std::string& display) {
    pid = demotest::start_window_program(game, display);
  }
  ~Engine() {
    if (pid > 0 && !ended) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  bool find_window(Display* d) {
    auto give_up = Clock::now() + std::chrono::seconds(40);
    while (!window && Clock::now() < give_up) {
      if ((ended = exited(pid, &status))) return false;
      window = window_of(d, DefaultRootWindow(d), pid);
      if (!window) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return window != 0;
  }
  // Pixels of the engine's window near a colour. The window system may replace the window the
  // engine first showed (a mode or size change): an unreadable window is looked up again.
  long count(Display* d, demo::Rgb c, int tol) {
    long n = count_colour(d, window, c, tol);
    if (n < 0) {
      Window again = window_of(d, DefaultRootWindow(d), pid, true);
      if (again) window = again;
    }
    return n;
  }
  bool wait_end(int seconds) {
    auto give_up = Clock::now() + std::chrono::seconds(seconds);
    while (!(ended = exited(pid, &status)) && Clock::now() < give_up)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return ended;
  }
};

// Waits (a loaded machine may be slow) until done() or the time is up.
bool eventually(int seconds, const std::function<bool()>& done) {
  auto give_up = Clock::now() + std::chrono::seconds(seconds);
  while (Clock::now() < give_up) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return done();
}

int xdotool(const std::string& display, const std::string& args) {
  return std::system(("DISPLAY=" + display + " xdotool " + args + " >/dev/null 2>&1").c_str());
}

std::string click_at(Window w, int x, int y) {
  return "mousemove --window " + std::to_string(w) + " " + std::to_string(x) + " " + std::to_string(y) +
         " sleep 0.2 click 1";
}

}  // namespace

TEST(DemoMenusWindow, MenuStripTitleItemAsksThenGoesToTheTitle) {
  testsupport::PrivateXServer x;
  if (!x.start()) GTEST_SKIP() << "Xvfb does not start (scripts/install-packages installs it)";
  Display* d = XOpenDisplay(x.display().c_str());
  ASSERT_NE(d, nullptr);
  XSetErrorHandler(ignore_x_error);
  const demotest::GameCopy copy;
  Engine engine(copy.dir, x.display());
  ASSERT_TRUE(engine.find_window(d)) << "no window (status " << engine.status << ")";
  // The first scene shows; the script has set its save rules, so the strip's items work.
  ASSERT_TRUE(eventually(50, [&] { return engine.count(d, demo::kSun, 3) > 2000; }))
      << "the first scene did not show";
  xdotool(x.display(), "windowfocus " + std::to_string(engine.window));

  // "タイトルへ戻る" is the second item of the strip: [ゲーム終了][タイトルへ戻る]...
  const int first = host::menu_text_width(utf8_to_sjis("ゲーム終了")) + 16;
  const int second = host::menu_text_width(utf8_to_sjis("タイトルへ戻る")) + 16;
  const int item_x = 2 + first + second / 2, strip = host::kMenuStripHeight;
  ASSERT_EQ(xdotool(x.display(), click_at(engine.window, item_x, strip / 2)), 0);
  // The panel opens by unfolding over seven frames (a click then would only end the unfolding):
  // wait until it stands whole.
  EXPECT_TRUE(eventually(20, [&] { return engine.count(d, demo::kPanelFill, 2) > 60000; }))
      << "the strip's item opened no confirmation panel";
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  // Yes: the title script's colour fills the window.
  const int yes_x = demo::kPanelYesX + demo::kPanelButtonW / 2;
  const int yes_y = strip + demo::kPanelButtonY + demo::kPanelButtonH / 2;
  ASSERT_EQ(xdotool(x.display(), click_at(engine.window, yes_x, yes_y)), 0);
  EXPECT_TRUE(eventually(20, [&] { return engine.count(d, demo::kTitleColour, 3) > 200000; }))
      << "yes did not go to the title";
  EXPECT_FALSE(engine.ended) << "varo ended with status " << engine.status;
  XCloseDisplay(d);
}

TEST(DemoMenusWindow, MissingScriptsShowTheMessageUntilTheClick) {
  testsupport::PrivateXServer x;
  if (!x.start()) GTEST_SKIP() << "Xvfb does not start (scripts/install-packages installs it)";
  Display* d = XOpenDisplay(x.display().c_str());
  ASSERT_NE(d, nullptr);
  XSetErrorHandler(ignore_x_error);
  const demotest::GameCopy copy;
  ASSERT_EQ(unlink((copy.dir + "/vr_scr.vro").c_str()), 0);
  Engine engine(copy.dir, x.display());
  ASSERT_TRUE(engine.find_window(d)) << "varo ended with status " << engine.status << " without a window";
  const demo::Rgb grey{0x80, 0x80, 0x80}, white{0xFF, 0xFF, 0xFF};
  EXPECT_TRUE(eventually(20, [&] { return engine.count(d, grey, 1) > 20000; })) << "no message box";
  EXPECT_GT(engine.count(d, white, 40), 200) << "no message text";
  // It waits for the player.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  EXPECT_FALSE(engine.wait_end(0)) << "varo ended without waiting (status " << engine.status << ")";
  ASSERT_EQ(xdotool(x.display(), click_at(engine.window, 400, 300)), 0);
  ASSERT_TRUE(engine.wait_end(20)) << "the click did not end the message";
  EXPECT_EQ(engine.status, 1);  // the game could not start
  XCloseDisplay(d);
}

TEST(DemoMenusWindow, KeysActOnThePanelAndThePageWithThePointerOnTheStrip) {
  testsupport::PrivateXServer x;
  if (!x.start()) GTEST_SKIP() << "Xvfb does not start (scripts/install-packages installs it)";
  Display* d = XOpenDisplay(x.display().c_str());
  ASSERT_NE(d, nullptr);
  XSetErrorHandler(ignore_x_error);
  const demotest::GameCopy copy;
  Engine engine(copy.dir, x.display());
  ASSERT_TRUE(engine.find_window(d)) << "no window (status " << engine.status << ")";
  ASSERT_TRUE(eventually(50, [&] { return engine.count(d, demo::kSun, 3) > 2000; }))
      << "the first scene did not show";
  xdotool(x.display(), "windowfocus " + std::to_string(engine.window));
  const auto key = [&](const char* name) { return xdotool(x.display(), std::string("key ") + name); };

  // The pointer rests on the strip's first item, "ゲーム終了".
  const int strip = host::kMenuStripHeight;
  const int item_x = 2 + (host::menu_text_width(utf8_to_sjis("ゲーム終了")) + 16) / 2;
  ASSERT_EQ(xdotool(x.display(), "mousemove --window " + std::to_string(engine.window) + " " +
                                     std::to_string(item_x) + " " + std::to_string(strip / 2)),
            0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  // Escape on the page: the right-click menu (six rows, 122 pixels high) opens at the pointer's
  // x and inside the game: its last row stands just under the strip, in the grey of its rows.
  ASSERT_EQ(key("Escape"), 0);
  EXPECT_TRUE(eventually(10, [&] { return pixel_at(d, engine.window, item_x + 75, strip + 116) == 0xC0C0C0; }))
      << "the right-click menu is not inside the game: " << std::hex << pixel_at(d, engine.window, item_x + 75, strip + 116);
  ASSERT_EQ(key("Escape"), 0);  // only closes it
  EXPECT_TRUE(eventually(10, [&] { return pixel_at(d, engine.window, item_x + 75, strip + 116) != 0xC0C0C0; }))
      << "Escape did not close the right-click menu";

  // The question of "ゲーム終了" with the pointer left on the strip (its panel, less its words, is
  // some 59000 pixels of its fill): Escape is its no.
  ASSERT_EQ(xdotool(x.display(), click_at(engine.window, item_x, strip / 2)), 0);
  ASSERT_TRUE(eventually(20, [&] { return engine.count(d, demo::kPanelFill, 2) > 50000; })) << "no question";
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_EQ(key("Escape"), 0);
  EXPECT_TRUE(eventually(10, [&] { return engine.count(d, demo::kPanelFill, 2) < 1000; }))
      << "Escape with the pointer on the strip did not close the question";

  // Asked again: Return is its yes, and the game ends.
  ASSERT_EQ(xdotool(x.display(), click_at(engine.window, item_x, strip / 2)), 0);
  ASSERT_TRUE(eventually(20, [&] { return engine.count(d, demo::kPanelFill, 2) > 50000; })) << "no second question";
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_EQ(key("Return"), 0);
  ASSERT_TRUE(engine.wait_end(20)) << "Return with the pointer on the strip did not end the game";
  EXPECT_EQ(engine.status, 0);
  XCloseDisplay(d);
}
