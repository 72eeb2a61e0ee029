// X's errors, handled by the window rather than by Xlib's defaults, which
// print and end the process from inside whatever call met them.
#include <SDL_syswm.h>  // and with it Xlib.h
#include <dlfcn.h>
#include <setjmp.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "system/exit.h"
#include "system/printable.h"
#include "window_x.h"

namespace platform {
namespace {

// When the connection to the X display breaks (the server is gone, the window
// was killed), Xlib calls its I/O error handler from inside whatever call
// found out, and by default ends the process there; SDL used on the broken
// connection afterwards, as a destructor at exit would, can spin for ever.
// So every SDL call runs under a jump point, and the handler jumps back to
// it: whoever made the call then never touches SDL again. Xlib's handlers
// take no data of ours: what they read is here.
jmp_buf g_lost_jump;
bool g_jump_armed = false;
// What a loss outside any call under a jump point prints (there should be
// none) as the exit path ends the program at once; made beforehand, as the
// handler may not.
char g_lost_line[300] = "";

int on_x_io_error(Display*) {
  if (g_jump_armed) {
    g_jump_armed = false;
    longjmp(g_lost_jump, 1);
  }
  exit_at_once(g_lost_line);
}

// Another client may destroy the window (a desktop's tools can). X tells us
// with an event, but SDL may use the window before that event is read, and
// each such request comes back as an error, which Xlib's handler ends the
// process on. Errors about the watched window that say it is gone mark it
// so, and once gone every error about it is expected; other errors are
// Xlib's as before.
std::atomic<Window> g_watched{0};
std::atomic<bool> g_gone{false};
XErrorHandler g_xlib_error_handler = nullptr;

int on_x_error(Display* display, XErrorEvent* error) {
  const Window watched = g_watched.load();
  if (watched != 0 && error->resourceid == watched &&
      (g_gone.load() || error->error_code == BadWindow || error->error_code == BadDrawable)) {
    g_gone.store(true);
    return 0;
  }
  return g_xlib_error_handler ? g_xlib_error_handler(display, error) : 0;
}

}  // namespace

std::string catch_x_errors() {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return {};
  // Once, before SDL starts: SDL puts its own error handler in front of the
  // one it finds, and hands the errors on to it.
  static void* xlib = [] {
    void* lib = dlopen("libX11.so.6", RTLD_LAZY);  // kept: the handlers live in it
    if (!lib) return lib;
    using SetIO = XIOErrorHandler (*)(XIOErrorHandler);
    using Set = XErrorHandler (*)(XErrorHandler);
    if (auto set = reinterpret_cast<SetIO>(dlsym(lib, "XSetIOErrorHandler"))) set(on_x_io_error);
    if (auto set = reinterpret_cast<Set>(dlsym(lib, "XSetErrorHandler")))
      g_xlib_error_handler = set(on_x_error);
    return lib;
  }();
  if (!xlib) return {};
  const std::string reason = "Lost the connection to display " + printable(display);
  std::snprintf(g_lost_line, sizeof g_lost_line, "%s", graphics_error_line(reason).c_str());
  return reason;
}

bool x_call(bool* lost, void (*fn)(void*), void* context) {
  if (*lost) return false;
  if (g_jump_armed) {
    fn(context);
    return true;
  }
  if (setjmp(g_lost_jump) != 0) {
    *lost = true;
    return false;
  }
  g_jump_armed = true;
  fn(context);
  g_jump_armed = false;
  return true;
}

void x_watch_window(SDL_Window* window) {
  g_gone.store(false);
  g_watched.store(0);
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  g_watched.store(info.info.x11.window);
  // X's own events, to see its DestroyNotify: SDL makes nothing of it.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void x_see_event(const SDL_Event& event) {
  if (event.type != SDL_SYSWMEVENT || event.syswm.msg->subsystem != SDL_SYSWM_X11) return;
  const XEvent& x = event.syswm.msg->msg.x11.event;
  const Window watched = g_watched.load();
  if (watched != 0 && x.type == DestroyNotify && x.xdestroywindow.window == watched)
    g_gone.store(true);
}

bool x_window_gone() {
  return g_gone.load();
}

}  // namespace platform
