// The modifier keys the X server has down right now. The window system tells a new window about
// keys only as they change, and the engine asks for Left Shift right after the window opens: the
// SDL host asks the X server itself then (and when the focus returns).
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <dlfcn.h>

#include <vector>

#include "platform/host_internal.h"

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#include <X11/keysym.h>
#endif

namespace host {

std::vector<int> sdl_held_modifier_keys(void* sdl_window) {
  std::vector<int> codes;
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!sdl_window || !SDL_GetWindowWMInfo(static_cast<SDL_Window*>(sdl_window), &info) ||
      info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display)
    return codes;
  using QueryKeymap = int (*)(Display*, char*);
  using KeysymToKeycode = KeyCode (*)(Display*, KeySym);
  static QueryKeymap query = nullptr;
  static KeysymToKeycode to_keycode = nullptr;
  static bool loaded = false;
  if (!loaded) {
    loaded = true;
    // SDL has loaded the library already; this only finds it.
    void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (lib) {
      query = reinterpret_cast<QueryKeymap>(dlsym(lib, "XQueryKeymap"));
      to_keycode = reinterpret_cast<KeysymToKeycode>(dlsym(lib, "XKeysymToKeycode"));
    }
  }
  if (!query || !to_keycode) return codes;
  char keys[32] = {};
  query(info.info.x11.display, keys);
  static const struct {
    KeySym sym;
    int code;
  } mods[] = {{XK_Shift_L, 42}, {XK_Shift_R, 54}, {XK_Control_L, 29},
              {XK_Control_R, 157}, {XK_Alt_L, 56}, {XK_Alt_R, 184}};
  for (const auto& m : mods) {
    KeyCode kc = to_keycode(info.info.x11.display, m.sym);
    if (kc != 0 && (keys[kc / 8] & (1 << (kc % 8)))) codes.push_back(m.code);
  }
#else
  (void)sdl_window;
#endif
  return codes;
}

}  // namespace host
