// The web page writes no files: there would be no one to take them away,
// and the page's settings offer none.
#include "outputs.h"

namespace platform {
namespace outputs {

bool open(const Settings& settings, std::string* error, AtomicFile::Temporary) {
  if (settings.frames.empty() && settings.record.empty() && settings.trace.empty()) return true;
  *error = "Files are not written in the web page";
  return false;
}
bool start(std::string*) {
  return true;
}
bool streams_into(int) {
  return false;
}
bool keeps_log() {
  return false;
}
bool takes_pictures() {
  return false;
}
bool add_picture(const uint8_t*, std::string*) {
  return true;
}
bool add_correction(const char*, const char*, std::string*) {
  return true;
}
bool finish(std::string*) {
  return true;
}
void keep_what_can_be_kept() {}
void drop() {}
void keep_standard_output() {}
void emergency() {}

}  // namespace outputs
}  // namespace platform
