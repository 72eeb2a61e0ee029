#include "gif_record.h"

#include <unistd.h>

namespace platform {

GifRecording::~GifRecording() {
  discard();
}

bool GifRecording::fail(std::string* error) {
  *error = write_error_;
  // The GIF up to the picture before, where it can still be ended so (the
  // coder holds the bytes that end it).
  std::string ignored;
  if (!file_.commit_as_kept(&ignored)) file_.discard();
  gif_.reset();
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
  if (!gif_->add(pixels)) return fail(error);
  // Whatever ends the run now, the GIF so far ends with this picture.
  const std::vector<uint8_t>& ending = gif_->ending();
  file_.keep_at_fault(file_.size(), ending.data(), ending.size());
  return true;
}

bool GifRecording::finish(std::string* error) {
  if (!gif_) return true;
  if (!gif_->finish()) return fail(error);
  // The file first: until it is committed, a fault would end it with the
  // coder's bytes.
  const bool committed = file_.commit(error);
  gif_.reset();
  return committed;
}

void GifRecording::discard() {
  file_.discard();
  gif_.reset();
}

}  // namespace platform
