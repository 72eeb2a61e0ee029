// The run's GIF as a file (see gif_encode.h for what it holds): written
// under a temporary name and renamed when finished; to a stream (standard
// output, a FIFO) it goes whole when finished.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "gif_encode.h"
#include "system/atomic_file.h"

namespace platform {

class GifRecording {
 public:
  GifRecording() = default;
  // An unfinished recording is removed.
  ~GifRecording();
  GifRecording(const GifRecording&) = delete;
  GifRecording& operator=(const GifRecording&) = delete;

  // Finds where path leads and checks it can be written, creating nothing
  // (see AtomicFile::prepare). The GIF is scale times the screen's size;
  // every frame but the last is shown for delay_cs hundredths of a second;
  // the animation loops for ever.
  bool prepare(const std::string& path, int delay_cs, int scale, std::string* error,
               AtomicFile::Temporary temporary = AtomicFile::kUnnamedWhereAllowed);
  // After prepare: the file is started.
  bool open(std::string* error);
  bool is_open() const { return gif_ != nullptr; }
  // Whether a picture has been added since open.
  bool has_pictures() const { return gif_ && gif_->has_pictures(); }
  // A terminal would show the GIF's bytes as text.
  bool to_terminal() const;
  // Where it is written.
  const AtomicFile* file() const { return &file_; }

  // One more frame: kScreenWidth * kScreenHeight palette indices.
  bool add(const uint8_t* pixels, std::string* error);

  // The last frame, held GifEncoder::kLastDelayCs, the trailer, and the
  // file renamed over path.
  bool finish(std::string* error);

  // Drops the recording; path is left as it was.
  void discard();

 private:
  bool fail(std::string* error);

  AtomicFile file_;
  std::unique_ptr<GifEncoder> gif_;
  int delay_cs_ = 100;
  int scale_ = 1;
  std::string write_error_;  // why the file took no more
};

}  // namespace platform
