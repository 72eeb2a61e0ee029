// The run's outputs, told once per picture and once per correction.
#include "outputs.h"

#include <unistd.h>

#include <cstdio>

#include "atomic_file.h"
#include "frames.h"
#include "gif_record.h"

namespace platform {
namespace outputs {
namespace {

// Empty when no frames are written.
std::string g_frame_dir;
int g_frames_written = 0;
// Frames and the GIF, each pixel a square this wide.
int g_scale = 1;
GifRecording g_recording;
AtomicFile g_log;
bool g_log_started = false;

// What the fault path removes: the unfinished files' temporary names, kept
// where a signal handler can read them.
struct Emergency {
  char recording[4096];
  char log[4096];
};
Emergency g_emergency;

void remember(char (&slot)[4096], const std::string& temp) {
  std::snprintf(slot, sizeof slot, "%s", temp.c_str());
}

void forget_temporaries() {
  g_emergency.recording[0] = '\0';
  g_emergency.log[0] = '\0';
}

}  // namespace

bool open(const Settings& settings, std::string* error) {
  drop();
  g_frame_dir = settings.frames;
  g_scale = settings.scale;
  g_frames_written = 0;
  if (!g_frame_dir.empty() && !prepare_frame_dir(g_frame_dir, error)) {
    drop();
    return false;
  }
  if (!settings.record.empty()) {
    // Each frame stands for one pause.
    const int delay_cs = settings.auto_ms > 0 ? (settings.auto_ms + 5) / 10 : 100;
    if (!g_recording.open(settings.record, delay_cs < 65535 ? delay_cs : 65535, g_scale, error)) {
      drop();
      return false;
    }
    remember(g_emergency.recording, g_recording.temp_path());
  }
  g_log_started = false;
  if (!settings.trace.empty()) {
    if (!g_log.open(settings.trace, error)) {
      drop();
      return false;
    }
    remember(g_emergency.log, g_log.temp_path());
  }
  return true;
}

bool start(std::string* error) {
  return g_frame_dir.empty() || remove_frames(g_frame_dir, error);
}

bool takes_corrections() {
  return g_log.is_open();
}

bool add_picture(const uint8_t* pixels, std::string* error) {
  if (!g_frame_dir.empty() &&
      !write_png(frame_path(g_frame_dir, ++g_frames_written), pixels, g_scale, error))
    return false;
  return !g_recording.is_open() || g_recording.add(pixels, error);
}

bool add_correction(const char* header, const char* line, std::string* error) {
  if (!g_log.is_open()) return true;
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
  forget_temporaries();
  g_frame_dir.clear();
  if (g_recording.is_open() && !g_recording.finish(error)) {
    keep_what_can_be_kept();
    return false;
  }
  if (g_log.is_open() && !g_log.commit(error)) return false;
  return true;
}

void keep_what_can_be_kept() {
  forget_temporaries();
  std::string ignored;
  if (g_recording.is_open()) g_recording.finish(&ignored);
  if (g_log.is_open()) g_log.commit(&ignored);
  g_frame_dir.clear();
}

void drop() {
  forget_temporaries();
  g_recording.discard();
  g_log.discard();
  g_frame_dir.clear();
}

void emergency() {
  for (const char* temp : {g_emergency.recording, g_emergency.log})
    if (temp[0] != '\0') ::unlink(temp);
}

}  // namespace outputs
}  // namespace platform
