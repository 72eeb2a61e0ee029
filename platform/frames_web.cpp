// The web page has no files to look at afterwards: frames are refused with
// a reason rather than written where no one can reach them.
#include "frames.h"

namespace platform {

bool prepare_frame_dir(const std::string&, std::string* error) {
  *error = "Frames are not written in the web page";
  return false;
}

std::string frame_path(const std::string& dir, int number) {
  return dir + "/frame-" + std::to_string(number) + ".png";
}

bool remove_frames(const std::string&, std::string*) {
  return true;
}

bool write_png(const std::string&, const uint8_t*, std::string* error) {
  *error = "Frames are not written in the web page";
  return false;
}

}  // namespace platform
