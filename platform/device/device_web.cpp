// The web page's one device: its canvas and keys, for web and auto alike.
#include "device.h"

namespace platform {

std::unique_ptr<Device> open_device(Video video, TerminalMode, std::string* error) {
  if (video == Video::kAuto || video == Video::kWeb) return open_web(error);
  // The door offers each build only its own devices.
  *error = "That device is not in this build";
  return nullptr;
}

}  // namespace platform
