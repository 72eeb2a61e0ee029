// The run as an animated GIF: one frame per picture given, in the screen's
// 16-colour palette, each frame only the rectangle that changed since the
// one before, its unchanged pixels transparent where that is smaller. Each
// pixel may be written as a square of scale x scale. Written under a
// temporary name and renamed when finished; to a stream (standard output, a
// FIFO) it goes whole when finished.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "system/atomic_file.h"

struct GifFileType;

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
  bool has_pictures() const { return !shown_.empty(); }
  // A terminal would show the GIF's bytes as text.
  bool to_terminal() const;
  // Where it is written.
  const AtomicFile* file() const { return &file_; }

  // One more frame: kScreenWidth * kScreenHeight palette indices. A frame
  // goes to the file once the next one (or finish) tells its delay.
  bool add(const uint8_t* pixels, std::string* error);

  // The last frame, held kLastDelayCs, the trailer, and the file renamed
  // over path.
  bool finish(std::string* error);

  // Drops the recording; path is left as it was.
  void discard();

  static constexpr int kLastDelayCs = 400;

 private:
  bool put_frame(int delay_cs);
  int unused_colour() const;
  bool fail(std::string* error);
  static int write_out(GifFileType* gif, const uint8_t* data, int size);

  AtomicFile file_;
  GifFileType* gif_ = nullptr;
  int delay_cs_ = 100;
  int scale_ = 1;
  std::string write_error_;
  // The latest picture given and the one before it, and whether the latest
  // (and which part of it) still waits to be written.
  std::vector<uint8_t> shown_, before_;
  bool pending_ = false;
  int left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
  // The image to code and which of its pixels are as they were; the same
  // with the unchanged pixels outside one-colour gaps transparent, and
  // which pixels are outside them.
  std::vector<uint8_t> pixels_, loose_, gaps_, outside_;
};

}  // namespace platform
