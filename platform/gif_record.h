// The run as an animated GIF: one frame per picture given, in the screen's
// 16-colour palette, each frame only the rectangle that changed since the
// one before. Written under a temporary name and renamed when finished; to
// a stream (standard output, a FIFO) it goes whole when finished.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "atomic_file.h"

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
  // (see AtomicFile::prepare). Every frame but the last is shown for
  // delay_cs hundredths of a second; the animation loops for ever.
  bool prepare(const std::string& path, int delay_cs, std::string* error);
  // After prepare: the file is started.
  bool open(std::string* error);
  bool is_open() const { return gif_ != nullptr; }
  // A terminal would show the GIF's bytes as text.
  bool to_terminal() const;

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
  bool fail(std::string* error);
  static int write_out(GifFileType* gif, const uint8_t* data, int size);

  AtomicFile file_;
  GifFileType* gif_ = nullptr;
  int delay_cs_ = 100;
  std::string write_error_;
  // The latest picture given, and whether it (and which part of it) still
  // waits to be written.
  std::vector<uint8_t> shown_;
  bool pending_ = false;
  int left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
  std::vector<uint8_t> row_;
};

}  // namespace platform
