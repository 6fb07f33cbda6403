#pragma once
// The window checks' look-up of the engine's window on their private X server.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <sys/types.h>

namespace demotest {

// The window of process pid below w (SDL sets _NET_WM_PID), with viewable: only a mapped one;
// or 0.
inline Window window_of(Display* d, Window w, pid_t pid, bool viewable = false) {
  Atom pid_atom = XInternAtom(d, "_NET_WM_PID", True);
  if (pid_atom != None) {
    Atom type;
    int format;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after, &data) == Success &&
        data) {
      bool mine = n == 1 && format == 32 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid;
      XFree(data);
      XWindowAttributes a;
      if (mine && viewable) mine = XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
      if (mine) return w;
    }
  }
  Window root, parent, *kids = nullptr;
  unsigned int count = 0;
  Window found = 0;
  if (XQueryTree(d, w, &root, &parent, &kids, &count)) {
    for (unsigned int i = 0; i < count && !found; ++i) found = window_of(d, kids[i], pid, viewable);
    if (kids) XFree(kids);
  }
  return found;
}

// An X error (a window not yet mapped, or already gone) makes a read fail, not the test program.
inline int ignore_x_error(Display*, XErrorEvent*) { return 0; }

}  // namespace demotest
