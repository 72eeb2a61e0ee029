// The web page writes no files: there would be no one to take them away,
// and the page's settings offer none.
#include "outputs.h"

namespace platform {
namespace outputs {

struct RunOutputs::Files {};

RunOutputs::RunOutputs() : files_(std::make_unique<Files>()) {}
RunOutputs::~RunOutputs() = default;
RunOutputs::RunOutputs(RunOutputs&&) noexcept = default;
RunOutputs& RunOutputs::operator=(RunOutputs&&) noexcept = default;

bool RunOutputs::open(const Settings& settings, std::string* error, AtomicFile::Temporary) {
  if (settings.frames.empty() && settings.record.empty() && settings.trace.empty()) return true;
  *error = "Files are not written in the web page";
  return false;
}
bool RunOutputs::start(std::string*) {
  return true;
}
bool RunOutputs::streams_into(int) const {
  return false;
}
bool RunOutputs::keeps_log() const {
  return false;
}
bool RunOutputs::takes_pictures() const {
  return false;
}
bool RunOutputs::add_picture(const uint8_t*, std::string*) {
  return true;
}
bool RunOutputs::add_correction(const char*, const char*, std::string*) {
  return true;
}
bool RunOutputs::finish(std::string*) {
  return true;
}
void RunOutputs::keep_what_can_be_kept() {}
void RunOutputs::drop() {}
bool names_standard_output(const Settings&) {
  return false;
}
void keep_standard_output() {}
void emergency() {}

}  // namespace outputs
}  // namespace platform
