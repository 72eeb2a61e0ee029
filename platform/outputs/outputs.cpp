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
namespace {

FrameDir g_frames;
GifRecording g_recording;
AtomicFile g_log;
bool g_started = false;

bool records() {
  return g_recording.file()->in_use();
}

}  // namespace

bool open(const Settings& settings, std::string* error, AtomicFile::Temporary temporary) {
  drop();
  if (!settings.frames.empty() && !g_frames.lock(settings.frames, settings.scale, error)) {
    drop();
    return false;
  }
  if (!settings.record.empty()) {
    // Each frame stands for one pause.
    const int delay_cs = gif_delay_cs(settings.auto_ms);
    if (!g_recording.prepare(settings.record,
                             delay_cs < kGifLongestDelayCs ? delay_cs : kGifLongestDelayCs,
                             settings.scale, error, temporary)) {
      drop();
      return false;
    }
    if (g_recording.to_terminal()) {
      *error = "Cannot write the GIF to a terminal: name a file, or send it through a pipe";
      drop();
      return false;
    }
  }
  if (!settings.trace.empty() &&
      !g_log.prepare(settings.trace, AtomicFile::kAsWritten, error, temporary)) {
    drop();
    return false;
  }
  return true;
}

bool start(std::string* error) {
  if (g_started) return true;
  // The temporary files first: until the earlier frames go, a failure here
  // still leaves everything as it was.
  if ((records() && !g_recording.open(error)) || (keeps_log() && !g_log.begin(error)) ||
      (g_frames.locked() && !g_frames.start(error))) {
    drop();
    return false;
  }
  g_started = true;
  return true;
}

bool streams_into(int fd) {
  return streams_into(fd, {&g_log, g_recording.file()});
}

bool keeps_log() {
  return g_log.in_use();
}

bool takes_pictures() {
  return g_frames.locked() || records();
}

bool add_picture(const uint8_t* pixels, std::string* error) {
  if (!start(error)) return false;
  if (g_frames.locked() && !g_frames.add(pixels, error)) return false;
  return !g_recording.is_open() || g_recording.add(pixels, error);
}

bool add_correction(const char* header, const char* line, std::string* error) {
  if (!keeps_log()) return true;
  if (!start(error)) return false;
  std::string text;
  if (g_log.size() == 0) text = std::string(header) + "\n";
  text += line;
  text += "\n";
  if (!g_log.write(text.data(), text.size(), error)) {
    g_log.discard();
    return false;
  }
  return true;
}

bool finish(std::string* error) {
  if (!g_started) {
    drop();
    return true;
  }
  g_started = false;
  g_frames.release();
  // A GIF that fails still leaves the log kept; the first failure is told.
  std::string later;
  bool ok = !g_recording.is_open() || g_recording.finish(error);
  if (g_log.is_open() && !g_log.commit(ok ? error : &later)) ok = false;
  return ok;
}

void keep_what_can_be_kept() {
  if (!g_started) {
    drop();
    return;
  }
  g_started = false;
  // Only what holds something of this run replaces the last run's.
  std::string ignored;
  if (g_recording.is_open() && g_recording.has_pictures())
    g_recording.finish(&ignored);
  else
    g_recording.discard();
  if (g_log.is_open() && g_log.size() > 0)
    g_log.commit(&ignored);
  else
    g_log.discard();
  g_frames.release();
}

void drop() {
  g_started = false;
  g_recording.discard();
  g_log.discard();
  g_frames.release();
}

namespace {

char g_out_buffer[BUFSIZ];

void say_unwritten() {
  const size_t pending = __fpending(stdout);
  if (pending == 0 || std::fflush(stdout) == 0) return;
  write_all(STDERR_FILENO, g_out_buffer, std::min(pending, sizeof g_out_buffer));
  __fpurge(stdout);
}

}  // namespace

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
  AtomicFile::remove_temporaries();
  FrameDir::remove_made_directories();
}

}  // namespace outputs
}  // namespace platform
