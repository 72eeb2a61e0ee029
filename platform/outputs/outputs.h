// What a run writes beside the screen: a PNG per picture, the GIF of the
// run, the correction log; and the temporary files the fault path removes.
// Nothing is touched until the run shows its first picture.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "settings/settings.h"
#include "system/atomic_file.h"

namespace platform {
namespace outputs {

// The outputs of one run, from initgraph to closegraph; a run that ends
// without finish (or keep_what_can_be_kept) leaves the files as they were.
class RunOutputs {
 public:
  RunOutputs();
  ~RunOutputs();
  RunOutputs(RunOutputs&&) noexcept;
  RunOutputs& operator=(RunOutputs&&) noexcept;

  // Finds and checks what the settings ask for (frames, record, trace,
  // auto_ms for the GIF's delays), takes the frames directory for this run,
  // opens the streams, and writes nothing. False with *error, nothing left
  // open, on failure. The temporary files are made as `temporary` says.
  bool open(const Settings& settings, std::string* error,
            AtomicFile::Temporary temporary = AtomicFile::kUnnamedWhereAllowed);

  // The run is under way: the temporary files are made, and earlier runs'
  // frames, which would read as part of this one, go. Done by the first
  // picture or correction; false with *error, all dropped, on failure.
  bool start(std::string* error);

  // Whether the log or the GIF goes to what descriptor fd is (a terminal the
  // picture is drawn on, say).
  bool streams_into(int fd) const;

  // Whether a log is kept (--trace).
  bool keeps_log() const;

  // Whether pictures are written (frames or a GIF).
  bool takes_pictures() const;

  // One picture of the run: kScreenWidth * kScreenHeight palette indices, as
  // a frame file and a frame of the GIF.
  bool add_picture(const uint8_t* pixels, std::string* error);

  // One correction's line, after the header when it is the log's first;
  // written at once, unbuffered.
  bool add_correction(const char* header, const char* line, std::string* error);

  // The GIF and the log renamed into place. On failure, what could still be
  // kept is kept. A run that never started is dropped.
  bool finish(std::string* error);

  // After a failure: whatever can still be kept is, the rest is removed.
  void keep_what_can_be_kept();

  // The files of a run that did not end: left as they were before it.
  void drop();

 private:
  struct Files;
  std::unique_ptr<Files> files_;
};

// Whether the settings name standard output for the GIF or the log ("-",
// /dev/stdout, /dev/fd/1 and the like).
bool names_standard_output(const Settings& settings);

// Before anything is written on standard output: what it cannot take when
// the program ends (a failure's line, when standard output is closed, full
// or its reader gone; often the very failure told) is said on standard
// error instead. A standard descriptor found closed is held by one that
// takes nothing, so that no file the run opens becomes standard output.
void keep_standard_output();

// Async-signal-safe: removes the unfinished files' temporary names, and
// the directories made for a run that has not started.
void emergency();

}  // namespace outputs
}  // namespace platform
