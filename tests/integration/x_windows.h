#pragma once
// The window checks' look-up of the engine's window on their private X server.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "integration/demo_support.h"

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

// Asks the window to close the way a window manager does: a WM_DELETE_WINDOW message.
inline void send_close(Display* d, Window w) {
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = w;
  ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, w, False, NoEventMask, &ev);
  XFlush(d);
}

// Whether process pid has ended; its exit status (-1 for a signal) then.
inline bool exited(pid_t pid, int* status) {
  int st = 0;
  if (waitpid(pid, &st, WNOHANG) != pid) return false;
  *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return true;
}

// Whether process pid ends within limit, looked at every 50 ms; its exit status then.
inline bool exits_within(pid_t pid, int* status, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (exited(pid, status)) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// Starts varo in the game folder on the X display: its settings, instance lock and glyph atlas
// stay inside that folder, its standard error goes to game/.varo-stderr, and it dies with the
// test. in_child, when given, runs in the new process just before (a limit on file sizes, ...).
// The process id, or -1.
inline pid_t start_window_program(const std::string& game, const std::string& display,
                                  void (*in_child)() = nullptr) {
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (chdir(game.c_str()) != 0) _exit(127);
    setenv("VARO_SETTINGS_FILE", (game + "/registry.ini").c_str(), 1);
    setenv("VARO_LOCK_DIR", game.c_str(), 1);
    setenv("XDG_CONFIG_HOME", game.c_str(), 1);
    setenv("DISPLAY", display.c_str(), 1);
    if (in_child) in_child();
    if (!freopen((game + "/.varo-stderr").c_str(), "w", stderr)) _exit(127);
    execl(WindowProgram().c_str(), "varo", static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

}  // namespace demotest
