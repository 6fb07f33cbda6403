// What the SDL host asks the X server itself, where SDL does not say it or says it late:
// - The modifier keys the X server has down right now. The window system tells a new window about
//   keys only as they change, and the engine asks for Left Shift right after the window opens: the
//   SDL host asks the X server itself then (and when the focus returns).
// - Whether the window manager keeps the window maximised (in either direction; SDL knows only
//   both at once), and the request that ends it: a maximised window keeps the size its manager
//   gave it and refuses the sizes the engine asks for.
// - The size the window manager says the window has (its ConfigureNotify, also the one it sends
//   when it refuses a size), which SDL overlooks when it equals the size it saw last.
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <dlfcn.h>

#include <cstring>
#include <vector>

#include "platform/host_internal.h"

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#endif

namespace host {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

// The few Xlib functions used here. SDL has loaded the library already; this only finds it.
struct XCalls {
  int (*query_keymap)(Display*, char*) = nullptr;
  KeyCode (*keysym_to_keycode)(Display*, KeySym) = nullptr;
  Atom (*intern_atom)(Display*, const char*, Bool) = nullptr;
  int (*get_window_property)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*,
                             unsigned long*, unsigned char**) = nullptr;
  int (*free)(void*) = nullptr;
  Status (*send_event)(Display*, Window, Bool, long, XEvent*) = nullptr;
  int (*flush)(Display*) = nullptr;
  bool ok = false;
};

const XCalls& x_calls() {
  static XCalls c;
  static bool loaded = false;
  if (!loaded) {
    loaded = true;
    void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (lib) {
      c.query_keymap = reinterpret_cast<decltype(c.query_keymap)>(dlsym(lib, "XQueryKeymap"));
      c.keysym_to_keycode = reinterpret_cast<decltype(c.keysym_to_keycode)>(dlsym(lib, "XKeysymToKeycode"));
      c.intern_atom = reinterpret_cast<decltype(c.intern_atom)>(dlsym(lib, "XInternAtom"));
      c.get_window_property = reinterpret_cast<decltype(c.get_window_property)>(dlsym(lib, "XGetWindowProperty"));
      c.free = reinterpret_cast<decltype(c.free)>(dlsym(lib, "XFree"));
      c.send_event = reinterpret_cast<decltype(c.send_event)>(dlsym(lib, "XSendEvent"));
      c.flush = reinterpret_cast<decltype(c.flush)>(dlsym(lib, "XFlush"));
      c.ok = c.query_keymap && c.keysym_to_keycode && c.intern_atom && c.get_window_property && c.free &&
             c.send_event && c.flush;
    }
  }
  return c;
}

// The X display and window of an SDL window; false when it is not an X11 window.
bool x_window_of(void* sdl_window, Display** d, Window* w) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!sdl_window || !SDL_GetWindowWMInfo(static_cast<SDL_Window*>(sdl_window), &info) ||
      info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display || !x_calls().ok)
    return false;
  *d = info.info.x11.display;
  *w = info.info.x11.window;
  return true;
}

// The window manager's maximised states of the window: bit 0 vertical, bit 1 horizontal.
int x_maximised_bits(Display* d, Window w) {
  const XCalls& x = x_calls();
  const Atom state = x.intern_atom(d, "_NET_WM_STATE", False);
  const Atom vert = x.intern_atom(d, "_NET_WM_STATE_MAXIMIZED_VERT", False);
  const Atom horz = x.intern_atom(d, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  int bits = 0;
  if (x.get_window_property(d, w, state, 0, 64, False, XA_ATOM, &type, &format, &count, &after, &data) == Success &&
      data) {
    if (format == 32) {
      const Atom* atoms = reinterpret_cast<const Atom*>(data);
      for (unsigned long i = 0; i < count; ++i) {
        if (atoms[i] == vert) bits |= 1;
        if (atoms[i] == horz) bits |= 2;
      }
    }
    x.free(data);
  }
  return bits;
}

}  // namespace
#endif

std::vector<int> sdl_held_modifier_keys(void* sdl_window) {
  std::vector<int> codes;
#if defined(SDL_VIDEO_DRIVER_X11)
  Display* d = nullptr;
  Window w = 0;
  if (!x_window_of(sdl_window, &d, &w)) return codes;
  const XCalls& x = x_calls();
  char keys[32] = {};
  x.query_keymap(d, keys);
  static const struct {
    KeySym sym;
    int code;
  } mods[] = {{XK_Shift_L, 42}, {XK_Shift_R, 54}, {XK_Control_L, 29},
              {XK_Control_R, 157}, {XK_Alt_L, 56}, {XK_Alt_R, 184}};
  for (const auto& m : mods) {
    KeyCode kc = x.keysym_to_keycode(d, m.sym);
    if (kc != 0 && (keys[kc / 8] & (1 << (kc % 8)))) codes.push_back(m.code);
  }
#else
  (void)sdl_window;
#endif
  return codes;
}

bool sdl_window_maximised(void* sdl_window) {
  if (!sdl_window) return false;
#if defined(SDL_VIDEO_DRIVER_X11)
  Display* d = nullptr;
  Window w = 0;
  if (x_window_of(sdl_window, &d, &w)) return x_maximised_bits(d, w) != 0;
#endif
  return (SDL_GetWindowFlags(static_cast<SDL_Window*>(sdl_window)) & SDL_WINDOW_MAXIMIZED) != 0;
}

void sdl_leave_maximised(void* sdl_window) {
  if (!sdl_window) return;
#if defined(SDL_VIDEO_DRIVER_X11)
  Display* d = nullptr;
  Window w = 0;
  if (x_window_of(sdl_window, &d, &w)) {
    // The request a window manager's restore button makes (a mapped window asks its manager
    // through the root window), for both directions. Nothing else of the window changes: it
    // is neither raised nor given the focus.
    const XCalls& x = x_calls();
    XEvent e;
    std::memset(&e, 0, sizeof e);
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = x.intern_atom(d, "_NET_WM_STATE", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = 0;  // remove
    e.xclient.data.l[1] = static_cast<long>(x.intern_atom(d, "_NET_WM_STATE_MAXIMIZED_VERT", False));
    e.xclient.data.l[2] = static_cast<long>(x.intern_atom(d, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
    e.xclient.data.l[3] = 1;  // from an application
    x.send_event(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    x.flush(d);
    return;
  }
#endif
  SDL_RestoreWindow(static_cast<SDL_Window*>(sdl_window));
}

bool sdl_configured_size(const void* syswm_msg, void* sdl_window, int* w, int* h) {
#if defined(SDL_VIDEO_DRIVER_X11)
  const SDL_SysWMmsg* m = static_cast<const SDL_SysWMmsg*>(syswm_msg);
  if (!m || m->subsystem != SDL_SYSWM_X11 || m->msg.x11.event.type != ConfigureNotify) return false;
  Display* d = nullptr;
  Window win = 0;
  if (!x_window_of(sdl_window, &d, &win)) return false;
  const XConfigureEvent& c = m->msg.x11.event.xconfigure;
  if (c.window != win) return false;
  *w = c.width;
  *h = c.height;
  return true;
#else
  (void)syswm_msg;
  (void)sdl_window;
  (void)w;
  (void)h;
  return false;
#endif
}

}  // namespace host
