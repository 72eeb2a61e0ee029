// Which device shows the screen: the one asked for, or for auto the best
// one this session can reach.
#include "device.h"

#include <unistd.h>

namespace platform {

std::unique_ptr<Device> open_device(Video video, TerminalMode mode, std::string* error) {
  switch (video) {
    case Video::kWindow:
      return open_window(error);
    case Video::kTerminal:
      return open_terminal(mode, error);
    case Video::kHeadless:
      return open_headless(error);
    case Video::kAuto:
      if (desktop_display_reachable()) return open_window(error);
      if (::isatty(0) && ::isatty(1)) return open_terminal(mode, error);
      *error =
          "No display found: no desktop display is reachable and standard input and output are "
          "not a terminal. Without a display, try: percept --video=headless --auto=1 "
          "--record=run.gif";
      return nullptr;
    case Video::kWeb:
      break;
  }
  // The door offers each build only its own devices.
  *error = "That device is not in this build";
  return nullptr;
}

}  // namespace platform
