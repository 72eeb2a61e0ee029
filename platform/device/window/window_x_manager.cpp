// Whether a window manager looks after the X display: full screen is its to
// give, and without one SDL's request for it goes unanswered.
#include <SDL_syswm.h>  // and with it Xlib.h
#include <X11/Xatom.h>
#include <dlfcn.h>

#include <cstdio>

#include "window_x.h"

namespace platform {

bool x_window_manager_here(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  // Elsewhere full screen is the desktop's own, always there.
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
  // Loaded once for the process (already SDL's: only counted).
  static void* xlib = dlopen("libX11.so.6", RTLD_LAZY);
  if (!xlib) return true;
  using Intern = Atom (*)(Display*, const char*, Bool);
  using Owner = Window (*)(Display*, Atom);
  using Property = int (*)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*,
                           unsigned long*, unsigned long*, unsigned char**);
  using Free = int (*)(void*);
  const auto intern = reinterpret_cast<Intern>(dlsym(xlib, "XInternAtom"));
  const auto owner = reinterpret_cast<Owner>(dlsym(xlib, "XGetSelectionOwner"));
  const auto property = reinterpret_cast<Property>(dlsym(xlib, "XGetWindowProperty"));
  const auto free = reinterpret_cast<Free>(dlsym(xlib, "XFree"));
  if (!intern || !owner || !property || !free) return true;

  Display* display = info.info.x11.display;
  const int screen = DefaultScreen(display);
  // A manager owns the screen's WM_Sn selection (and the server drops it
  // when the manager goes) ...
  char selection[32];
  std::snprintf(selection, sizeof selection, "WM_S%d", screen);
  if (owner(display, intern(display, selection, False)) != None) return true;
  // ... or, for some that follow only the newer conventions, names its
  // window on the root window.
  const Atom check = intern(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const bool named = property(display, RootWindow(display, screen), check, 0, 1, False, XA_WINDOW,
                              &type, &format, &count, &after, &data) == Success &&
                     type == XA_WINDOW && count == 1;
  if (data) free(data);
  return named;
}

}  // namespace platform
