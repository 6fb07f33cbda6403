// The kit in the SDL2 host, on a private virtual X server: the window shows the picture (read back
// from the screen with Xlib), the menu strip sits above it, real pointer and key events arrive in
// the engine's codes, and a close request from the window system ends the pump.
// gtest first: Xlib's macros (None, Bool, Status) would break its templates.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "engine/engine_reset.h"
#include "platform/compositor.h"
#include "platform/graph.h"
#include "platform/host_internal.h"
#include "platform/kit.h"
#include "support/private_x.h"
#include "support/test_support.h"

extern char** environ;

// The frames the SDL host hands to the window: every SDL_RenderPresent of the program is counted
// on its way to SDL's own.
int g_render_presents = 0;
extern "C" void SDL_RenderPresent(SDL_Renderer* renderer) {
  ++g_render_presents;
  using Present = void (*)(SDL_Renderer*);
  static const Present real = reinterpret_cast<Present>(dlsym(RTLD_NEXT, "SDL_RenderPresent"));
  if (real) real(renderer);
}

namespace {


// The few Xlib functions the tests use, loaded at run time.
struct Xlib {
  void* lib = nullptr;
  Display* (*open)(const char*) = nullptr;
  int (*close)(Display*) = nullptr;
  XImage* (*get_image)(Display*, Drawable, int, int, unsigned, unsigned, unsigned long, int) = nullptr;
  int (*sync)(Display*, Bool) = nullptr;
  Atom (*intern_atom)(Display*, const char*, Bool) = nullptr;
  Status (*send_event)(Display*, Window, Bool, long, XEvent*) = nullptr;
  int (*get_property)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*,
                      unsigned long*, unsigned char**) = nullptr;
  int (*free)(void*) = nullptr;
  GC (*create_gc)(Display*, Drawable, unsigned long, XGCValues*) = nullptr;
  int (*free_gc)(Display*, GC) = nullptr;
  int (*set_foreground)(Display*, GC, unsigned long) = nullptr;
  int (*fill_rectangle)(Display*, Drawable, GC, int, int, unsigned, unsigned) = nullptr;
  int (*clear_area)(Display*, Window, int, int, unsigned, unsigned, Bool) = nullptr;
  int (*unmap_window)(Display*, Window) = nullptr;
  int (*map_window)(Display*, Window) = nullptr;
  int (*select_input)(Display*, Window, long) = nullptr;
  int (*pending)(Display*) = nullptr;
  int (*next_event)(Display*, XEvent*) = nullptr;
  Status (*get_window_attributes)(Display*, Window, XWindowAttributes*) = nullptr;
  Bool (*translate_coordinates)(Display*, Window, Window, int, int, int*, int*, Window*) = nullptr;
  Display* dpy = nullptr;

  bool load() {
    lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return false;
    open = reinterpret_cast<decltype(open)>(dlsym(lib, "XOpenDisplay"));
    close = reinterpret_cast<decltype(close)>(dlsym(lib, "XCloseDisplay"));
    get_image = reinterpret_cast<decltype(get_image)>(dlsym(lib, "XGetImage"));
    sync = reinterpret_cast<decltype(sync)>(dlsym(lib, "XSync"));
    intern_atom = reinterpret_cast<decltype(intern_atom)>(dlsym(lib, "XInternAtom"));
    send_event = reinterpret_cast<decltype(send_event)>(dlsym(lib, "XSendEvent"));
    get_property = reinterpret_cast<decltype(get_property)>(dlsym(lib, "XGetWindowProperty"));
    free = reinterpret_cast<decltype(free)>(dlsym(lib, "XFree"));
    create_gc = reinterpret_cast<decltype(create_gc)>(dlsym(lib, "XCreateGC"));
    free_gc = reinterpret_cast<decltype(free_gc)>(dlsym(lib, "XFreeGC"));
    set_foreground = reinterpret_cast<decltype(set_foreground)>(dlsym(lib, "XSetForeground"));
    fill_rectangle = reinterpret_cast<decltype(fill_rectangle)>(dlsym(lib, "XFillRectangle"));
    clear_area = reinterpret_cast<decltype(clear_area)>(dlsym(lib, "XClearArea"));
    unmap_window = reinterpret_cast<decltype(unmap_window)>(dlsym(lib, "XUnmapWindow"));
    map_window = reinterpret_cast<decltype(map_window)>(dlsym(lib, "XMapWindow"));
    select_input = reinterpret_cast<decltype(select_input)>(dlsym(lib, "XSelectInput"));
    pending = reinterpret_cast<decltype(pending)>(dlsym(lib, "XPending"));
    next_event = reinterpret_cast<decltype(next_event)>(dlsym(lib, "XNextEvent"));
    get_window_attributes = reinterpret_cast<decltype(get_window_attributes)>(dlsym(lib, "XGetWindowAttributes"));
    translate_coordinates = reinterpret_cast<decltype(translate_coordinates)>(dlsym(lib, "XTranslateCoordinates"));
    if (!open || !close || !get_image || !sync || !intern_atom || !send_event || !get_property || !free ||
        !create_gc || !free_gc || !set_foreground || !fill_rectangle || !clear_area || !unmap_window || !map_window ||
        !select_input || !pending || !next_event || !get_window_attributes || !translate_coordinates)
      return false;
    dpy = open(nullptr);
    return dpy != nullptr;
  }
  ~Xlib() {
    if (dpy) close(dpy);
    if (lib) dlclose(lib);
  }
  // Paints a rectangle into a window as another program of the display could (the 24-bit
  // server's pixel values are 0xRRGGBB).
  void paint(Window w, int x, int y, int width, int height, uint32_t rgb) {
    GC gc = create_gc(dpy, w, 0, nullptr);
    set_foreground(dpy, gc, rgb);
    fill_rectangle(dpy, w, gc, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
    free_gc(dpy, gc);
    sync(dpy, False);
  }
  // Plays a window manager that keeps every window at the size it has (as a tiling one does, or
  // one keeping a window maximised): from now on the windows' requests for another size or
  // place come to this connection instead of being carried out.
  void keep_window_sizes() {
    select_input(dpy, DefaultRootWindow(dpy), SubstructureRedirectMask);
    sync(dpy, False);
  }
  // Answers the requests that came: each is refused, and the window is told the size and place
  // it keeps (the ConfigureNotify a window manager sends when it changes nothing). The number of
  // requests.
  int refuse_requests() {
    int requests = 0;
    while (pending(dpy)) {
      XEvent e;
      next_event(dpy, &e);
      if (e.type != ConfigureRequest) continue;
      ++requests;
      const Window w = e.xconfigurerequest.window;
      XWindowAttributes a;
      if (!get_window_attributes(dpy, w, &a)) continue;
      XEvent n;
      std::memset(&n, 0, sizeof n);
      n.xconfigure.type = ConfigureNotify;
      n.xconfigure.event = w;
      n.xconfigure.window = w;
      Window child = 0;
      translate_coordinates(dpy, w, DefaultRootWindow(dpy), 0, 0, &n.xconfigure.x, &n.xconfigure.y, &child);
      n.xconfigure.width = a.width;
      n.xconfigure.height = a.height;
      n.xconfigure.border_width = a.border_width;
      send_event(dpy, w, False, StructureNotifyMask, &n);
    }
    sync(dpy, False);
    return requests;
  }
  // A screenshot of a screen rectangle as 0xRRGGBB values.
  std::vector<uint32_t> grab(int x, int y, int w, int h) {
    std::vector<uint32_t> out;
    sync(dpy, False);
    XImage* img = get_image(dpy, DefaultRootWindow(dpy), x, y, w, h, AllPlanes, ZPixmap);
    if (!img) return out;
    out.resize(static_cast<size_t>(w) * h);
    for (int yy = 0; yy < h; ++yy)
      for (int xx = 0; xx < w; ++xx) out[yy * w + xx] = static_cast<uint32_t>(XGetPixel(img, xx, yy)) & 0xFFFFFF;
    XDestroyImage(img);
    return out;
  }
};

void fill_rect(int x0, int y0, int x1, int y1, uint32_t rgb) {
  BackBufferView v = get_back_buffer();
  for (int y = y0; y < y1 && y < v.height; ++y)
    for (int x = x0; x < x1 && x < v.width; ++x) {
      uint8_t* p = v.pixels + y * v.pitch + x * 4;
      p[0] = rgb & 0xFF;
      p[1] = (rgb >> 8) & 0xFF;
      p[2] = (rgb >> 16) & 0xFF;
      p[3] = 255;
    }
}

// Presents and pumps for a while (the window system needs a moment to map and draw).
void settle(int frames) {
  for (int i = 0; i < frames; ++i) {
    process_messages();
    present_frame();
  }
}

// Runs frames until done() holds or 20 s of real time have passed: on a loaded machine the X
// server may take a while to pass events on.
template <class Done>
void settle_until(Done done) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done() && std::chrono::steady_clock::now() < give_up) settle(1);
}

bool near_colour(uint32_t a, uint32_t b) {
  for (int sh = 0; sh < 24; sh += 8) {
    int d = static_cast<int>((a >> sh) & 0xFF) - static_cast<int>((b >> sh) & 0xFF);
    if (d < -8 || d > 8) return false;
  }
  return true;
}

class HostSdl : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!x_.start("1024x768x24")) GTEST_SKIP() << "no Xvfb";
    setenv("DISPLAY", x_.display().c_str(), 1);
    testsupport::ignore_system_library_leaks();
    setenv("SDL_VIDEODRIVER", "x11", 1);
    ASSERT_TRUE(xlib_.load());
    kit_select_host(KitHost::sdl);
  }
  // The window system's connection closes before the private X server stops.
  void TearDown() override { ResetEngineState(); }

  void window_origin(int* x, int* y) {
    SDL_Window* w = static_cast<SDL_Window*>(host::sdl_window());
    ASSERT_NE(w, nullptr);
    SDL_GetWindowPosition(w, x, y);
  }

  // Reads single pixels of the window as the X server shows them, from where the window stands
  // now (all ones when the pixel cannot be read).
  auto window_pixel_reader() {
    int ox = 0, oy = 0;
    window_origin(&ox, &oy);
    return [this, ox, oy](int x, int y) {
      std::vector<uint32_t> p = xlib_.grab(ox + x, oy + y, 1, 1);
      return p.empty() ? 0xFFFFFFFFu : p[0];
    };
  }

  testsupport::PrivateXServer x_;
  Xlib xlib_;
};

TEST_F(HostSdl, WindowShowsThePresentedPicture) {
  set_main_window_text("\x83\x65\x83\x58\x83\x67");  // テスト
  ASSERT_EQ(set_graphics_mode(320, 240, 32, 60), 0);
  set_window_position(40, 30);
  ASSERT_EQ(kit_init(), 0);
  SDL_Window* win = static_cast<SDL_Window*>(host::sdl_window());
  EXPECT_STREQ(SDL_GetWindowTitle(win), "\xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88");
  fill_rect(0, 0, 160, 240, 0xFF0000);
  fill_rect(160, 0, 320, 240, 0x0000FF);
  fill_rect(100, 60, 140, 100, 0x00FF00);
  settle(20);
  int ox = 0, oy = 0;
  window_origin(&ox, &oy);
  std::vector<uint32_t> shot = xlib_.grab(ox, oy, 320, 240);
  ASSERT_EQ(shot.size(), 320u * 240u);
  EXPECT_TRUE(near_colour(shot[10 * 320 + 10], 0xFF0000)) << std::hex << shot[10 * 320 + 10];
  EXPECT_TRUE(near_colour(shot[200 * 320 + 300], 0x0000FF)) << std::hex << shot[200 * 320 + 300];
  EXPECT_TRUE(near_colour(shot[80 * 320 + 120], 0x00FF00)) << std::hex << shot[80 * 320 + 120];
  EXPECT_TRUE(near_colour(shot[239 * 320 + 0], 0xFF0000));

  // The window carries the engine's own icon: 32 x 32 pixels in the window manager's property.
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  ASSERT_TRUE(SDL_GetWindowWMInfo(win, &info));
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  xlib_.get_property(xlib_.dpy, info.info.x11.window, xlib_.intern_atom(xlib_.dpy, "_NET_WM_ICON", False), 0,
                     4096, False, AnyPropertyType, &type, &format, &count, &after, &data);
  ASSERT_NE(data, nullptr);
  ASSERT_GE(count, 2u + 32u * 32u);
  const long* icon = reinterpret_cast<const long*>(data);
  EXPECT_EQ(icon[0], 32);
  EXPECT_EQ(icon[1], 32);
  int w_icon = 0, h_icon = 0;
  const uint32_t* ours = host::window_icon_pixels(&w_icon, &h_icon);
  EXPECT_EQ(static_cast<uint32_t>(icon[2 + 16 * 32 + 16]), ours[16 * 32 + 16]);
  xlib_.free(data);

  // Twice the size: the picture is scaled into the larger client area.
  ASSERT_EQ(set_window_extend_rate(2.0, -1.0), 0);
  settle(20);
  int cw = 0, ch = 0;
  SDL_GetWindowSize(win, &cw, &ch);
  EXPECT_EQ(cw, 640);
  EXPECT_EQ(ch, 480);
  EXPECT_EQ(get_window_extend_rate(), 2.0);
  window_origin(&ox, &oy);
  shot = xlib_.grab(ox, oy, 640, 480);
  EXPECT_TRUE(near_colour(shot[160 * 640 + 240], 0x00FF00)) << std::hex << shot[160 * 640 + 240];
  EXPECT_TRUE(near_colour(shot[400 * 640 + 600], 0x0000FF));

  // A menu item brings the strip above the picture.
  set_window_extend_rate(1.0, -1.0);
  add_menu_item("\x83\x5a\x81\x5b\x83\x75");  // セーブ
  settle(20);
  SDL_GetWindowSize(win, &cw, &ch);
  EXPECT_EQ(ch, 240 + host::kMenuStripHeight);
  window_origin(&ox, &oy);
  shot = xlib_.grab(ox, oy, 320, 240 + host::kMenuStripHeight);
  EXPECT_TRUE(near_colour(shot[2 * 320 + 300], 0xF0F0F0)) << std::hex << shot[2 * 320 + 300];
  EXPECT_TRUE(near_colour(shot[(host::kMenuStripHeight + 80) * 320 + 120], 0x00FF00));
  bool text = false;
  for (int y = 0; y < host::kMenuStripHeight; ++y)
    for (int x = 0; x < 60; ++x)
      if ((shot[y * 320 + x] & 0xFF) < 0x60) text = true;
  EXPECT_TRUE(text);
}

// The window is sent a frame only when its picture changed: another program's paint over the
// window stays while the back buffer stays the same, a single changed pixel brings the whole
// picture back, and so does an expose (the window system asking for the contents again).
TEST_F(HostSdl, PresentsAChangedPictureAtOnceAndAStillOneNotAgain) {
  ASSERT_EQ(set_graphics_mode(320, 240, 32, 60), 0);
  set_window_position(40, 30);
  ASSERT_EQ(kit_init(), 0);
  fill_rect(0, 0, 320, 240, 0xFF0000);
  settle(60);  // the window is mapped, exposed and focused meanwhile
  auto pixel = window_pixel_reader();
  ASSERT_TRUE(near_colour(pixel(160, 120), 0xFF0000)) << std::hex << pixel(160, 120);
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  ASSERT_TRUE(SDL_GetWindowWMInfo(static_cast<SDL_Window*>(host::sdl_window()), &info));
  const Window xw = info.info.x11.window;

  // Frames with the same picture leave the window alone, at the display's pace.
  xlib_.paint(xw, 0, 0, 320, 240, 0x00FF00);
  settle(1);
  auto t0 = std::chrono::steady_clock::now();
  settle(10);
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  // Ten skipped presents still wait out about ten periods (the pacer keeps absolute deadlines, so
  // the first one may end early by however late this thread got here: allow one period).
  EXPECT_GE(ms, 9 * 1000.0 / get_refresh_rate());
  EXPECT_TRUE(near_colour(pixel(160, 120), 0x00FF00)) << std::hex << pixel(160, 120);

  // One pixel changes: the next frame shows the whole picture.
  fill_rect(319, 239, 320, 240, 0x0000FF);
  settle_until([&] { return near_colour(pixel(319, 239), 0x0000FF); });
  EXPECT_TRUE(near_colour(pixel(319, 239), 0x0000FF)) << std::hex << pixel(319, 239);
  EXPECT_TRUE(near_colour(pixel(160, 120), 0xFF0000)) << std::hex << pixel(160, 120);
  EXPECT_TRUE(near_colour(pixel(0, 0), 0xFF0000)) << std::hex << pixel(0, 0);

  // The window system asks for the contents again (an expose): drawn anew, picture unchanged.
  settle(40);
  xlib_.paint(xw, 0, 0, 320, 240, 0x00FF00);
  settle(5);
  ASSERT_TRUE(near_colour(pixel(160, 120), 0x00FF00)) << std::hex << pixel(160, 120);
  xlib_.clear_area(xlib_.dpy, xw, 0, 0, 0, 0, True);
  xlib_.sync(xlib_.dpy, False);
  settle_until([&] { return near_colour(pixel(160, 120), 0xFF0000); });
  EXPECT_TRUE(near_colour(pixel(160, 120), 0xFF0000)) << std::hex << pixel(160, 120);
  EXPECT_TRUE(near_colour(pixel(319, 239), 0x0000FF)) << std::hex << pixel(319, 239);
}

// Minimised, the window shows nothing: the compositor's draws leave the back buffer as it was
// and no frame goes to the window, while the frames keep the display's pace. Back on the screen,
// the next frame is drawn and shown. (A window manager minimises a window by unmapping it; the
// private server has none, so the check unmaps the window itself.)
TEST_F(HostSdl, MinimisedWindowDrawsAndShowsNothingAtTheSamePace) {
  ASSERT_EQ(set_graphics_mode(320, 240, 32, 60), 0);
  set_window_position(40, 30);
  ASSERT_EQ(kit_init(), 0);
  SDL_Window* win = static_cast<SDL_Window*>(host::sdl_window());
  set_blend_mode(1, 255);
  ASSERT_EQ(draw_box(0, 0, 320, 240, 0xFF0000, 1), 0);
  settle(30);
  auto pixel = window_pixel_reader();
  ASSERT_TRUE(near_colour(pixel(160, 120), 0xFF0000)) << std::hex << pixel(160, 120);
  auto back = [] {
    BackBufferView v = get_back_buffer();
    const uint8_t* p = v.pixels + 120 * v.pitch + 160 * 4;
    return static_cast<uint32_t>(p[2]) << 16 | p[1] << 8 | p[0];
  };
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  ASSERT_TRUE(SDL_GetWindowWMInfo(win, &info));
  const Window xw = info.info.x11.window;

  xlib_.unmap_window(xlib_.dpy, xw);
  xlib_.sync(xlib_.dpy, False);
  settle_until([&] { return (SDL_GetWindowFlags(win) & SDL_WINDOW_MINIMIZED) != 0; });
  ASSERT_NE(SDL_GetWindowFlags(win) & SDL_WINDOW_MINIMIZED, 0u) << "the window was not minimised";
  const int presents = g_render_presents;
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < 10; ++i) {
    process_messages();
    clear_draw_target();
    draw_box(0, 0, 320, 240, i % 2 ? 0x00FF00 : 0x0000FF, 1);  // a picture that moves
    present_frame();
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_EQ(back(), 0xFF0000u) << "the draws of a minimised window went into the back buffer";
  EXPECT_EQ(g_render_presents, presents) << "frames of a minimised window went to the window";
  EXPECT_GE(ms, 9 * 1000.0 / get_refresh_rate()) << "the frames of a minimised window ran faster than the display";

  xlib_.map_window(xlib_.dpy, xw);
  xlib_.sync(xlib_.dpy, False);
  settle_until([&] { return (SDL_GetWindowFlags(win) & SDL_WINDOW_MINIMIZED) == 0; });
  draw_box(0, 0, 320, 240, 0x0000FF, 1);
  EXPECT_EQ(back(), 0x0000FFu);
  settle_until([&] { return near_colour(pixel(160, 120), 0x0000FF); });
  EXPECT_TRUE(near_colour(pixel(160, 120), 0x0000FF)) << std::hex << pixel(160, 120);
  EXPECT_GT(g_render_presents, presents);
}

TEST_F(HostSdl, StartsAgainAfterEnd) {
  ASSERT_EQ(set_graphics_mode(64, 48, 32, 60), 0);
  ASSERT_EQ(kit_init(), 0);
  ASSERT_NE(host::sdl_window(), nullptr);
  EXPECT_EQ(kit_end(), 0);
  EXPECT_EQ(host::sdl_window(), nullptr);
  EXPECT_EQ(process_messages(), -1);
  ASSERT_EQ(kit_init(), 0);
  ASSERT_NE(host::sdl_window(), nullptr);
  EXPECT_EQ(process_messages(), 0);
  EXPECT_EQ(present_frame(), 0);
}

TEST_F(HostSdl, PresentsNoFasterThanTheDisplay) {
  ASSERT_EQ(set_graphics_mode(64, 48, 32, 60), 0);
  ASSERT_EQ(kit_init(), 0);
  int rate = get_refresh_rate();
  ASSERT_GT(rate, 0);
  present_frame();
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < 10; ++i) present_frame();
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  // Ten presents take at least ten refresh periods (less a little for timer rounding).
  EXPECT_GE(ms, 10 * 1000.0 / rate - 2.0);
}

TEST_F(HostSdl, PointerKeysAndCloseArriveFromTheWindowSystem) {
  ASSERT_EQ(set_graphics_mode(320, 240, 32, 60), 0);
  set_window_position(50, 50);
  ASSERT_EQ(kit_init(), 0);
  add_menu_item("\x83\x5a\x81\x5b\x83\x75");
  settle(10);
  EXPECT_EQ(is_window_active(), 1);
  int ox = 0, oy = 0;
  window_origin(&ox, &oy);
  std::string cmd = "DISPLAY=" + x_.display() + " xdotool mousemove " + std::to_string(ox + 100) + " " +
                    std::to_string(oy + host::kMenuStripHeight + 70) + " click 1 keydown shift keyup shift";
  if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  bool saw_button = false, saw_shift = false;
  settle_until([&] {
    if (get_mouse_buttons() & 1) saw_button = true;
    // The frame's poll reads every key first, as the engine does; the single key's reader still
    // gets the tap.
    uint8_t keys[256];
    get_all_key_states(keys);
    if (is_key_down(42)) saw_shift = true;
    return saw_button && saw_shift;
  });
  int x = 0, y = 0;
  get_mouse_position(&x, &y);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 70);
  EXPECT_TRUE(saw_button);  // pressed and released between polls, still seen
  EXPECT_TRUE(saw_shift);

  // The wheel: away from the player is positive.
  cmd = "DISPLAY=" + x_.display() + " xdotool click 4 click 4 click 5";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  int wheel = 0;
  settle_until([&] {
    wheel += get_mouse_wheel(1);
    return wheel != 0;
  });
  for (int i = 0; i < 5; ++i) {
    settle(1);
    wheel += get_mouse_wheel(1);
  }
  EXPECT_EQ(wheel, 1);

  // The pointer over the strip reports a negative y; a click there chooses the item.
  cmd = "DISPLAY=" + x_.display() + " xdotool mousemove " + std::to_string(ox + 10) + " " +
        std::to_string(oy + 5) + " click 1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  bool chosen = false;
  settle_until([&] {
    chosen = menu_item_selected("\x83\x5a\x81\x5b\x83\x75") != 0;
    return chosen;
  });
  EXPECT_TRUE(chosen);
  get_mouse_position(&x, &y);
  EXPECT_LT(y, 0);

  // The window manager's close request.
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  SDL_Window* win = static_cast<SDL_Window*>(host::sdl_window());
  ASSERT_TRUE(SDL_GetWindowWMInfo(win, &info));
  XEvent ev;
  std::memset(&ev, 0, sizeof ev);
  ev.xclient.type = ClientMessage;
  ev.xclient.window = info.info.x11.window;
  ev.xclient.message_type = xlib_.intern_atom(xlib_.dpy, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = static_cast<long>(xlib_.intern_atom(xlib_.dpy, "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  xlib_.send_event(xlib_.dpy, info.info.x11.window, False, NoEventMask, &ev);
  xlib_.sync(xlib_.dpy, False);
  // The request comes through the X server; a loaded machine may take a while to pass it on.
  int r = 0;
  for (auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
       r == 0 && std::chrono::steady_clock::now() < give_up;) {
    r = process_messages();
    if (r == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(r, -1);
  EXPECT_EQ(wait_any_input(), -1);
}

TEST_F(HostSdl, FullScreenModesLetterboxThePicture) {
  // Exclusive full screen: a 16:9 picture on the 4:3 virtual display gets bars above and below.
  ASSERT_EQ(set_graphics_mode(640, 360, 32, 60), 0);
  ASSERT_EQ(kit_init(), 0);
  add_menu_item("\x83\x5a\x81\x5b\x83\x75");
  fill_rect(0, 0, 640, 360, 0xFF0000);
  fill_rect(0, 0, 2, 2, 0x00FF00);
  ASSERT_EQ(change_window_mode(0), 0);
  EXPECT_EQ(get_menu_strip_height(), 0);  // no strip in full screen
  settle(20);
  int dw = 0, dh = 0;
  get_display_size(&dw, &dh);
  ASSERT_EQ(dw, 1024);
  ASSERT_EQ(dh, 768);
  std::vector<uint32_t> shot = xlib_.grab(0, 0, 1024, 768);
  EXPECT_TRUE(near_colour(shot[10 * 1024 + 512], 0x000000)) << std::hex << shot[10 * 1024 + 512];
  EXPECT_TRUE(near_colour(shot[384 * 1024 + 512], 0xFF0000)) << std::hex << shot[384 * 1024 + 512];
  EXPECT_TRUE(near_colour(shot[760 * 1024 + 512], 0x000000));
  // The picture is 1024 x 576 from y = 96: its top-left pixel is there.
  EXPECT_TRUE(near_colour(shot[97 * 1024 + 1], 0x00FF00)) << std::hex << shot[97 * 1024 + 1];
  // The pointer maps into the back buffer through the bars.
  set_mouse_position(320, 180);
  settle(2);
  int x = 0, y = 0;
  get_mouse_position(&x, &y);
  EXPECT_EQ(x, 320);
  EXPECT_EQ(y, 180);

  // Back to the window: the strip returns, the window has its size again.
  ASSERT_EQ(change_window_mode(1), 0);
  settle(10);
  EXPECT_EQ(get_menu_strip_height(), host::kMenuStripHeight);
  int cw = 0, ch = 0;
  SDL_GetWindowSize(static_cast<SDL_Window*>(host::sdl_window()), &cw, &ch);
  EXPECT_EQ(cw, 640);
  EXPECT_EQ(ch, 360 + host::kMenuStripHeight);

  // Pseudo full screen: borderless at (0, 0), scaled to the desktop: 640 x 480 x 1.6 = 1024 x 768.
  clear_menu();
  ASSERT_EQ(set_graphics_mode(640, 480, 32, 60), 0);
  fill_rect(0, 0, 640, 480, 0x0000FF);
  set_window_style_mode(2);
  set_window_position(0, 0);
  set_window_extend_rate(768.0 / 480.0, -1.0);
  settle(20);
  SDL_GetWindowSize(static_cast<SDL_Window*>(host::sdl_window()), &cw, &ch);
  EXPECT_EQ(cw, 1024);
  EXPECT_EQ(ch, 768);
  shot = xlib_.grab(0, 0, 1024, 768);
  EXPECT_TRUE(near_colour(shot[0], 0x0000FF)) << std::hex << shot[0];
  EXPECT_TRUE(near_colour(shot[767 * 1024 + 1023], 0x0000FF));
  EXPECT_EQ(get_window_extend_rate(), 768.0 / 480.0);
}

TEST_F(HostSdl, PlayerResizeChangesTheExtendRate) {
  if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool";
  ASSERT_EQ(set_graphics_mode(320, 240, 32, 60), 0);
  set_window_position(10, 10);
  ASSERT_EQ(kit_init(), 0);
  settle(5);
  EXPECT_EQ(get_window_extend_rate(), 1.0);
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  ASSERT_TRUE(SDL_GetWindowWMInfo(static_cast<SDL_Window*>(host::sdl_window()), &info));
  std::string cmd = "DISPLAY=" + x_.display() + " xdotool windowsize " +
                    std::to_string(info.info.x11.window) + " 800 480";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  double rate = 1.0;
  settle_until([&] {
    rate = get_window_extend_rate();
    return rate != 1.0;
  });
  EXPECT_DOUBLE_EQ(rate, 2.0);  // min(800 / 320, 480 / 240)
  // The picture is 640 x 480, centred: bars of 80 pixels at the sides.
  host::Rect r = host::picture_rect();
  EXPECT_EQ(r.x, 80);
  EXPECT_EQ(r.w, 640);
}

// A window manager that refuses the size the kit asks for (a tiling one, or one that keeps the
// window maximised) and says so: the window keeps its size, the picture fills that size under the
// strip, the extend rate is the one that size shows, and the pointer maps onto what is drawn.
TEST_F(HostSdl, SizeTheWindowManagerRefusesLeavesThePictureFittedToTheWindow) {
  if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool";
  ASSERT_EQ(set_graphics_mode(320, 240, 32, 60), 0);
  ASSERT_EQ(kit_init(), 0);
  add_menu_item("\x83\x5a\x81\x5b\x83\x75");  // セーブ: the strip
  fill_rect(0, 0, 160, 240, 0xFF0000);
  fill_rect(160, 0, 320, 240, 0x0000FF);
  fill_rect(100, 60, 140, 100, 0x00FF00);
  settle(10);
  SDL_Window* win = static_cast<SDL_Window*>(host::sdl_window());
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  ASSERT_TRUE(SDL_GetWindowWMInfo(win, &info));
  const Window xwin = info.info.x11.window;
  const int strip = host::kMenuStripHeight;

  xlib_.keep_window_sizes();
  ASSERT_EQ(set_window_extend_rate(2.0, -1.0), 0);
  int cw = 0, ch = 0;
  XWindowAttributes real{};
  settle_until([&] {
    xlib_.refuse_requests();
    SDL_GetWindowSize(win, &cw, &ch);
    xlib_.get_window_attributes(xlib_.dpy, xwin, &real);
    return cw == real.width && ch == real.height && get_window_extend_rate() == 1.0;
  });
  // The window kept its size: SDL and the kit take it as the window's.
  ASSERT_EQ(real.width, 320);
  ASSERT_EQ(real.height, 240 + strip);
  EXPECT_EQ(cw, 320) << "SDL takes the refused size as the window's";
  EXPECT_EQ(ch, 240 + strip) << "SDL takes the refused size as the window's";
  EXPECT_EQ(get_window_extend_rate(), 1.0);
  host::Rect r = host::picture_rect();
  EXPECT_EQ(r.x, 0);
  EXPECT_EQ(r.y, strip);
  EXPECT_EQ(r.w, 320);
  EXPECT_EQ(r.h, 240);
  // What the window shows: the strip, then the picture 1:1.
  settle(10);
  auto pixel = window_pixel_reader();
  EXPECT_TRUE(near_colour(pixel(300, 5), 0xF0F0F0)) << std::hex << pixel(300, 5);
  EXPECT_TRUE(near_colour(pixel(10, strip + 10), 0xFF0000)) << std::hex << pixel(10, strip + 10);
  EXPECT_TRUE(near_colour(pixel(120, strip + 80), 0x00FF00)) << std::hex << pixel(120, strip + 80);
  EXPECT_TRUE(near_colour(pixel(310, strip + 230), 0x0000FF)) << std::hex << pixel(310, strip + 230);
  // The pointer on the green square where it is drawn is on it in the back buffer.
  int ox = 0, oy = 0;
  window_origin(&ox, &oy);
  std::string cmd = "DISPLAY=" + x_.display() + " xdotool mousemove " + std::to_string(ox + 120) + " " +
                    std::to_string(oy + strip + 80);
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  int x = 0, y = 0;
  settle_until([&] {
    xlib_.refuse_requests();
    get_mouse_position(&x, &y);
    return x == 120 && y == 80;
  });
  EXPECT_EQ(x, 120);
  EXPECT_EQ(y, 80);

  // The refused size asked for again (as the engine puts back a scale the player may not
  // change): the window manager is not asked again, and the window keeps its picture.
  ASSERT_EQ(set_window_extend_rate(2.0, -1.0), 0);
  settle(5);
  EXPECT_EQ(xlib_.refuse_requests(), 0) << "the refused size was asked for again";
  SDL_GetWindowSize(win, &cw, &ch);
  EXPECT_EQ(cw, 320);
  EXPECT_EQ(ch, 240 + strip);
  r = host::picture_rect();
  EXPECT_EQ(r.w, 320);
  EXPECT_EQ(r.h, 240);
}

TEST_F(HostSdl, LeavingBorderlessOrFullScreenPutsTheWindowBack) {
  if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool";
  ASSERT_EQ(set_graphics_mode(320, 240, 32, 60), 0);
  set_window_position(10, 10);
  ASSERT_EQ(kit_init(), 0);
  settle(5);
  // The player moves the window.
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  ASSERT_TRUE(SDL_GetWindowWMInfo(static_cast<SDL_Window*>(host::sdl_window()), &info));
  std::string cmd = "DISPLAY=" + x_.display() + " xdotool windowmove " + std::to_string(info.info.x11.window) + " 200 150";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  int x = 0, y = 0;
  auto at = [&](int wx, int wy) {
    settle_until([&] {
      window_origin(&x, &y);
      return x == wx && y == wy;
    });
    return x == wx && y == wy;
  };
  ASSERT_TRUE(at(200, 150)) << x << ", " << y;
  // Borderless over the screen, as the pseudo full screen asks, then framed again.
  set_window_style_mode(2);
  set_window_position(0, 0);
  EXPECT_TRUE(at(0, 0)) << x << ", " << y;
  set_window_style_mode(0);
  EXPECT_TRUE(at(200, 150)) << "not back where the player left it: " << x << ", " << y;
  // Exclusive full screen and back.
  ASSERT_EQ(change_window_mode(0), 0);
  settle(10);
  ASSERT_EQ(change_window_mode(1), 0);
  EXPECT_TRUE(at(200, 150)) << "not back after full screen: " << x << ", " << y;
}

// Under a window manager, which frames the window and puts the frame back a little after the
// window asks for it: leaving the borderless window (as the pseudo full screen and its menu and
// top-bar items do) and leaving full screen put the picture back where it stood, not moved by
// the frame's edges. The round trips are made twice: nothing drifts.
TEST_F(HostSdl, LeavingBorderlessOrFullScreenUnderAWindowManagerPutsTheWindowBack) {
  if (!x_.start_window_manager()) GTEST_SKIP() << "no window manager (scripts/install-packages installs openbox)";
  ASSERT_EQ(set_graphics_mode(320, 240, 32, 60), 0);
  set_window_position(200, 150);
  ASSERT_EQ(kit_init(), 0);
  add_menu_item("\x83\x5a\x81\x5b\x83\x75");  // セーブ: the strip, as the engine's window has
  settle(30);
  int x = 0, y = 0, x0 = 0, y0 = 0;
  window_origin(&x0, &y0);
  auto at = [&](int wx, int wy) {
    settle_until([&] {
      window_origin(&x, &y);
      return x == wx && y == wy;
    });
    // A late move of the window manager's shows in the next frames.
    settle(20);
    window_origin(&x, &y);
    return x == wx && y == wy;
  };
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    set_window_style_mode(2);
    set_window_position(0, 0);
    clear_menu();
    EXPECT_TRUE(at(0, 0)) << x << ", " << y;
    set_window_style_mode(0);
    add_menu_item("\x83\x5a\x81\x5b\x83\x75");
    EXPECT_TRUE(at(x0, y0)) << "not back where it stood (" << x0 << ", " << y0 << "): " << x << ", " << y;
  }
  ASSERT_EQ(change_window_mode(0), 0);
  settle(20);
  ASSERT_EQ(change_window_mode(1), 0);
  EXPECT_TRUE(at(x0, y0)) << "not back after full screen (" << x0 << ", " << y0 << "): " << x << ", " << y;
}

TEST_F(HostSdl, ShiftHeldBeforeTheWindowOpensIsReported) {
  if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool";
  std::string cmd = "DISPLAY=" + x_.display() + " xdotool mousemove 100 100 keydown Shift_L";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  ASSERT_EQ(set_graphics_mode(320, 240, 32, 60), 0);
  set_window_position(0, 0);
  ASSERT_EQ(kit_init(), 0);
  // Asked twice, as the start-up check does; either answer counts.
  int held = is_key_down(42);
  if (!held) held = is_key_down(42);
  EXPECT_EQ(held, 1);
  cmd = "DISPLAY=" + x_.display() + " xdotool keyup Shift_L";
  std::system(cmd.c_str());
}

}  // namespace
