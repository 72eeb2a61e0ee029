// The run's outputs, told once per picture and once per correction. They
// are found and checked when graphics opens, and touched only once the run
// has shown its first picture: a run that fails to start leaves the files
// of the one before as they were.
#include "outputs.h"

#include <fcntl.h>
#include <stdio_ext.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "frames.h"
#include "gif_record.h"
#include "settings/output_paths.h"
#include "system/atomic_file.h"
#include "system/write_all.h"

namespace platform {
namespace outputs {

struct RunOutputs::Files {
  FrameDir frames;
  GifRecording recording;
  AtomicFile log;
  bool started = false;
  // The run's first picture is in every output: from then on the GIF and
  // the log are this run's, whatever ends it.
  bool shown = false;

  bool records() const { return recording.file()->in_use(); }
};

RunOutputs::RunOutputs() : files_(std::make_unique<Files>()) {}
RunOutputs::~RunOutputs() = default;
RunOutputs::RunOutputs(RunOutputs&&) noexcept = default;
RunOutputs& RunOutputs::operator=(RunOutputs&&) noexcept = default;

bool RunOutputs::open(const Settings& settings, std::string* error,
                      AtomicFile::Temporary temporary) {
  drop();
  Files& f = *files_;
  if (!settings.frames.empty() &&
      !f.frames.lock(settings.frames, settings.scale, settings.frame_digits, error)) {
    drop();
    return false;
  }
  if (!settings.record.empty()) {
    // Each frame stands for one pause.
    const int delay_cs = gif_delay_cs(settings.auto_ms);
    if (!f.recording.prepare(settings.record,
                             delay_cs < kGifLongestDelayCs ? delay_cs : kGifLongestDelayCs,
                             settings.scale, error, temporary)) {
      drop();
      return false;
    }
    if (f.recording.to_terminal()) {
      *error = "Cannot write the GIF to a terminal: name a file, or send it through a pipe";
      drop();
      return false;
    }
  }
  if (!settings.trace.empty() &&
      !f.log.prepare(settings.trace, AtomicFile::kAsWritten, error, temporary)) {
    drop();
    return false;
  }
  return true;
}

bool RunOutputs::start(std::string* error) {
  Files& f = *files_;
  if (f.started) return true;
  // The temporary files first: until the earlier frames go, a failure here
  // still leaves everything as it was.
  if ((f.records() && !f.recording.open(error)) || (keeps_log() && !f.log.begin(error)) ||
      (f.frames.locked() && !f.frames.start(error))) {
    drop();
    return false;
  }
  f.started = true;
  return true;
}

bool RunOutputs::streams_into(int fd) const {
  return outputs::streams_into(fd, {&files_->log, files_->recording.file()});
}

bool RunOutputs::keeps_log() const {
  return files_->log.in_use();
}

bool RunOutputs::takes_pictures() const {
  return files_->frames.locked() || files_->records();
}

bool RunOutputs::add_picture(const uint8_t* pixels, std::string* error) {
  if (!start(error)) return false;
  Files& f = *files_;
  if (f.frames.locked() && !f.frames.add(pixels, error)) return false;
  if (f.recording.is_open() && !f.recording.add(pixels, error)) return false;
  if (!f.shown) {
    f.shown = true;
    // Even without a line yet: an earlier run's log would not go with this
    // run's frames and GIF.
    if (f.log.is_open()) f.log.keep_at_fault(0);
  }
  return true;
}

bool RunOutputs::add_correction(const char* header, const char* line, std::string* error) {
  if (!keeps_log()) return true;
  if (!start(error)) return false;
  AtomicFile& log = files_->log;
  std::string text;
  if (log.size() == 0) text = std::string(header) + "\n";
  text += line;
  text += "\n";
  if (!log.write(text.data(), text.size(), error)) {
    log.discard();
    return false;
  }
  if (files_->shown) log.keep_at_fault(log.size());
  return true;
}

bool RunOutputs::finish(std::string* error) {
  Files& f = *files_;
  if (!f.started) {
    drop();
    return true;
  }
  f.started = f.shown = false;
  f.frames.release();
  // A GIF that fails still leaves the log kept; the first failure is told.
  std::string later;
  bool ok = !f.recording.is_open() || f.recording.finish(error);
  if (f.log.is_open() && !f.log.commit(ok ? error : &later)) ok = false;
  return ok;
}

void RunOutputs::keep_what_can_be_kept() {
  Files& f = *files_;
  // Before the first picture nothing is this run's.
  if (!f.shown) {
    drop();
    return;
  }
  f.started = f.shown = false;
  // The GIF of the pictures so far and the log of the corrections so far
  // (none, maybe): the earlier run's would not go with this run's frames.
  std::string ignored;
  if (f.recording.is_open()) f.recording.finish(&ignored);
  if (f.log.is_open()) f.log.commit(&ignored);
  f.frames.release();
}

void RunOutputs::drop() {
  Files& f = *files_;
  f.started = f.shown = false;
  f.recording.discard();
  f.log.discard();
  f.frames.release();
}

namespace {

// Standard output's buffer: the process's, not a run's, and read at exit.
char g_out_buffer[BUFSIZ];

void say_unwritten() {
  const size_t pending = __fpending(stdout);
  if (pending == 0 || std::fflush(stdout) == 0) return;
  write_all(STDERR_FILENO, g_out_buffer, std::min(pending, sizeof g_out_buffer));
  __fpurge(stdout);
}

}  // namespace

bool names_standard_output(const Settings& settings) {
  int fd = -1;
  for (const std::string* path : {&settings.record, &settings.trace})
    if (!path->empty() && names_a_descriptor(*path, &fd) && fd == STDOUT_FILENO) return true;
  return false;
}

void keep_standard_output() {
  // Reads and writes there fail as on a closed descriptor.
  const int no_access[] = {O_WRONLY, O_RDONLY, O_RDONLY};
  for (int fd = 0; fd < 3; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    const int held = ::open("/dev/null", no_access[fd]);
    if (held >= 0 && held != fd) {
      ::dup2(held, fd);
      ::close(held);
    }
  }
  std::setvbuf(stdout, g_out_buffer, ::isatty(STDOUT_FILENO) ? _IOLBF : _IOFBF,
               sizeof g_out_buffer);
  std::atexit(say_unwritten);
}

void emergency() {
  AtomicFile::at_fault();
  FrameDir::remove_made_directories();
}

}  // namespace outputs
}  // namespace platform
