#include "gif_record.h"

#include <unistd.h>

namespace platform {

GifRecording::~GifRecording() {
  discard();
}

bool GifRecording::fail(std::string* error) {
  *error = write_error_;
  discard();
  return false;
}

bool GifRecording::prepare(const std::string& path, int delay_cs, int scale, std::string* error,
                           AtomicFile::Temporary temporary) {
  discard();
  delay_cs_ = delay_cs;
  scale_ = scale;
  return file_.prepare(path, AtomicFile::kWholeAtCommit, error, temporary);
}

bool GifRecording::to_terminal() const {
  return file_.streams() && ::isatty(file_.fd());
}

bool GifRecording::open(std::string* error) {
  if (gif_) return true;
  if (!file_.begin(error)) return false;
  write_error_.clear();
  gif_ = std::make_unique<GifEncoder>(delay_cs_, scale_, [this](const uint8_t* data, size_t size) {
    return file_.write(data, size, &write_error_);
  });
  return gif_->start() || fail(error);
}

bool GifRecording::add(const uint8_t* pixels, std::string* error) {
  if (!gif_) return true;
  return gif_->add(pixels) || fail(error);
}

bool GifRecording::finish(std::string* error) {
  if (!gif_) return true;
  if (!gif_->finish()) return fail(error);
  gif_.reset();
  return file_.commit(error);
}

void GifRecording::discard() {
  gif_.reset();
  file_.discard();
}

}  // namespace platform
