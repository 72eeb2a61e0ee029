// The web page has no files to take away: a recording is refused with a
// reason rather than written where no one can reach it.
#include "gif_record.h"

namespace platform {

GifRecording::~GifRecording() = default;

bool GifRecording::open(const std::string&, int, std::string* error) {
  *error = "The GIF is not recorded in the web page";
  return false;
}

bool GifRecording::add(const uint8_t*, std::string*) {
  return true;
}

bool GifRecording::finish(std::string*) {
  return true;
}

void GifRecording::discard() {}

}  // namespace platform
