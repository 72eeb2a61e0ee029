// Which device shows the screen: PERCEPT_VIDEO names it, or auto picks the
// best one this session can reach.
#include "device.h"

#include <unistd.h>

#include <cstdlib>
#include <utility>

#include "settings.h"

namespace platform {
namespace {

std::unique_ptr<Device> g_next_device;

}  // namespace

void set_next_device(std::unique_ptr<Device> device) {
  g_next_device = std::move(device);
}

std::unique_ptr<Device> open_device(std::string* error) {
  if (g_next_device) return std::move(g_next_device);

  const char* env = setting("PERCEPT_VIDEO");
  const std::string name = env ? env : "";
#ifdef __EMSCRIPTEN__
  if (name.empty() || name == "auto" || name == "web") return open_web(error);
  *error = "Unknown PERCEPT_VIDEO value \"" + printable(name) + "\"; valid values are web and auto";
  return nullptr;
#else
  if (name == "window") return open_window(error);
  if (name == "terminal") return open_terminal(error);
  if (name == "headless") return open_headless(error);
  if (name.empty() || name == "auto") {
    if (desktop_display_reachable()) return open_window(error);
    if (::isatty(0) && ::isatty(1)) return open_terminal(error);
    *error =
        "No display found: no desktop display is reachable and standard input and output are "
        "not a terminal; PERCEPT_VIDEO=headless draws without one";
    return nullptr;
  }
  *error = "Unknown PERCEPT_VIDEO value \"" + printable(name) +
           "\"; valid values are window, terminal, headless and auto";
  return nullptr;
#endif
}

}  // namespace platform
