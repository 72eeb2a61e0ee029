// The run's outputs, told once per picture and once per correction. They
// are found and checked when graphics opens, and touched only once the run
// has shown its first picture: a run that fails to start leaves the files
// of the one before as they were.
#include "outputs.h"

#include <cstdio>

#include "atomic_file.h"
#include "frames.h"
#include "gif_record.h"
#include "output_paths.h"

namespace platform {
namespace outputs {
namespace {

FrameDir g_frame_dir;
int g_frames_written = 0;
bool g_record = false, g_trace = false;
// Frames and the GIF, each pixel a square this wide.
int g_scale = 1;
GifRecording g_recording;
AtomicFile g_log;
bool g_log_started = false;
bool g_started = false;

}  // namespace

bool open(const Settings& settings, std::string* error) {
  drop();
  g_scale = settings.scale;
  g_frames_written = 0;
  g_log_started = false;
  if (!settings.frames.empty() && !g_frame_dir.take(settings.frames, error)) {
    drop();
    return false;
  }
  g_record = !settings.record.empty();
  if (g_record) {
    // Each frame stands for one pause.
    const int delay_cs = settings.auto_ms > 0 ? (settings.auto_ms + 5) / 10 : 100;
    if (!g_recording.prepare(settings.record, delay_cs < 65535 ? delay_cs : 65535, g_scale,
                             error)) {
      drop();
      return false;
    }
    if (g_recording.to_terminal()) {
      *error = "Cannot write the GIF to a terminal: name a file, or send it through a pipe";
      drop();
      return false;
    }
  }
  g_trace = !settings.trace.empty();
  if (g_trace && !g_log.prepare(settings.trace, AtomicFile::kAsWritten, error)) {
    drop();
    return false;
  }
  return true;
}

bool start(std::string* error) {
  if (g_started) return true;
  // The temporary files first: until the earlier frames go, a failure here
  // still leaves everything as it was.
  if ((g_record && !g_recording.open(error)) || (g_trace && !g_log.begin(error)) ||
      (g_frame_dir.taken() && !remove_frames(g_frame_dir.path(), error))) {
    drop();
    return false;
  }
  g_frame_dir.keep();
  g_started = true;
  return true;
}

bool streams_into(int fd) {
  return streams_into(fd, {&g_log, g_recording.file()});
}

bool keeps_log() {
  return g_trace;
}

bool add_picture(const uint8_t* pixels, std::string* error) {
  if (!start(error)) return false;
  if (g_frame_dir.taken() &&
      !write_png(frame_path(g_frame_dir.path(), ++g_frames_written), pixels, g_scale, error))
    return false;
  return !g_recording.is_open() || g_recording.add(pixels, error);
}

bool add_correction(const char* header, const char* line, std::string* error) {
  if (!g_trace) return true;
  if (!start(error)) return false;
  std::string text;
  if (!g_log_started) text = std::string(header) + "\n";
  text += line;
  text += "\n";
  if (!g_log.write(text.data(), text.size(), error)) {
    g_log.discard();
    return false;
  }
  g_log_started = true;
  return true;
}

bool finish(std::string* error) {
  if (!g_started) {
    drop();
    return true;
  }
  g_started = false;
  g_frame_dir.release();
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
  std::string ignored;
  if (g_recording.is_open()) g_recording.finish(&ignored);
  if (g_log.is_open()) g_log.commit(&ignored);
  g_frame_dir.release();
}

void drop() {
  g_started = false;
  g_record = g_trace = false;
  g_recording.discard();
  g_log.discard();
  g_frame_dir.release();
}

void emergency() {
  AtomicFile::remove_temporaries();
}

}  // namespace outputs
}  // namespace platform
