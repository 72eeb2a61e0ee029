// X's errors, handled by the window rather than by Xlib's defaults, which
// print and end the process from inside whatever call met them.
#include <dlfcn.h>
#include <setjmp.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "exit.h"
#include "printable.h"
#include "window_x.h"

namespace platform {
namespace {

// When the connection to the X display breaks (the server is gone, the window
// was killed), Xlib calls its I/O error handler from inside whatever call
// found out, and by default ends the process there; SDL used on the broken
// connection afterwards, as a destructor at exit would, can spin for ever.
// So every SDL call runs under a jump point, and the handler jumps back to
// it: whoever made the call then never touches SDL again.
struct _XDisplay;
using XIOErrorHandler = int (*)(_XDisplay*);

jmp_buf g_lost_jump;
bool g_jump_armed = false;
// What a loss outside any call under a jump point prints (there should be
// none); made beforehand, as the handler may not.
char g_lost_line[300] = "";

int on_x_io_error(_XDisplay*) {
  if (g_jump_armed) {
    g_jump_armed = false;
    longjmp(g_lost_jump, 1);
  }
  (void)!::write(STDOUT_FILENO, g_lost_line, std::strlen(g_lost_line));
  _exit(kExitEnded);
}

}  // namespace

std::string catch_x_errors() {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return {};
  static void* xlib = dlopen("libX11.so.6", RTLD_LAZY);  // kept: the handlers live in it
  if (!xlib) return {};
  using Setter = XIOErrorHandler (*)(XIOErrorHandler);
  if (auto set = reinterpret_cast<Setter>(dlsym(xlib, "XSetIOErrorHandler"))) set(on_x_io_error);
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

}  // namespace platform
