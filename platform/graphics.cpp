// Opening and closing the screen, and the key read: the device that shows
// the screen, and what the run writes beside it (frame files, the GIF
// recording, the log), all told once per key.
#include "graphics.h"

#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "atomic_file.h"
#include "device/device.h"
#include "draw.h"
#include "frames.h"
#include "gif_record.h"
#include "options.h"
#include "screen.h"
#include "settings.h"

namespace {

std::unique_ptr<platform::Device> g_device;
// The same device, for the fault path, which may not touch the unique_ptr.
std::atomic<platform::Device*> g_emergency_device{nullptr};

// Empty when no frames are written.
std::string g_frame_dir;
int g_frames_written = 0;
platform::GifRecording g_recording;
platform::AtomicFile g_log;
bool g_log_started = false;
// What the fault path removes: the unfinished files' temporary names.
char g_emergency_unlink[2][4096];

// 0: pauses wait for a key.
int g_auto_ms = 0;
// The run's key reads: a pending second half of an extended key, and the
// last whole key (-1 before the first).
bool g_second_half = false;
int g_last_key = -1;

// Kept for a device opened after it is given.
std::string g_caption;

void remember_for_emergency(int slot, const std::string& temp) {
  std::snprintf(g_emergency_unlink[slot], sizeof g_emergency_unlink[slot], "%s", temp.c_str());
}

void forget_for_emergency() {
  g_emergency_unlink[0][0] = '\0';
  g_emergency_unlink[1][0] = '\0';
}

void release_device() {
  g_emergency_device.store(nullptr);
  g_device.reset();
}

// A failure the program's units have no way to see (a file of the run that
// cannot be written, the display lost while a key is awaited) ends the run
// here as the failures they do see end it: the console given back, the
// error line on standard output, status 1. What was recorded up to then is
// kept where it still can be.
[[noreturn]] void end_run(const std::string& reason) {
  forget_for_emergency();
  std::string ignored;
  if (g_recording.is_open()) g_recording.finish(&ignored);
  if (g_log.is_open()) g_log.commit(&ignored);
  g_frame_dir.clear();
  release_device();
  std::printf(" Graphics System Error: %s\n", reason.c_str());
  std::exit(1);
}

// One picture of the run: a frame file and a frame of the recording.
void write_frame() {
  std::string error;
  if (!g_frame_dir.empty() &&
      !platform::write_png(platform::frame_path(g_frame_dir, ++g_frames_written),
                           platform::framebuffer(), &error))
    end_run(error);
  if (g_recording.is_open() && !g_recording.add(platform::framebuffer(), &error)) end_run(error);
}

// The files of a run that did not end: left as they were.
void drop_outputs() {
  forget_for_emergency();
  g_recording.discard();
  g_log.discard();
  g_frame_dir.clear();
}

void finish_outputs() {
  forget_for_emergency();
  std::string error;
  if (g_recording.is_open() && !g_recording.finish(&error)) end_run(error);
  if (g_log.is_open() && !g_log.commit(&error)) end_run(error);
  g_frame_dir.clear();
}

// Error lines go to standard output, which may be a pipe whose reader has
// gone: writing them must fail quietly, not end the program by SIGPIPE
// before its status is set. The action found at start is kept for a device
// that gives the console back on every signal.
struct sigaction g_pipe_found;
bool g_pipe_saved = false;

void ignore_pipe() {
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  if (sigaction(SIGPIPE, &ignore, g_pipe_saved ? nullptr : &g_pipe_found) == 0) g_pipe_saved = true;
}

// Opens the device with SIGPIPE as found; a device that takes it keeps it,
// otherwise it is ignored again.
std::unique_ptr<platform::Device> open_device_with_pipe(std::string* error) {
  sigaction(SIGPIPE, &g_pipe_found, nullptr);
  std::unique_ptr<platform::Device> device = platform::open_device(error);
  struct sigaction now;
  if (sigaction(SIGPIPE, nullptr, &now) != 0 || now.sa_handler == g_pipe_found.sa_handler)
    ignore_pipe();
  return device;
}

// A timed blocking wait; signals do not cut it short.
void wait_ms(int ms) {
  timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long spent =
        (now.tv_sec - start.tv_sec) * 1000L + (now.tv_nsec - start.tv_nsec) / 1000000L;
    if (spent >= ms) return;
    if (::poll(nullptr, 0, static_cast<int>(ms - spent)) == 0) return;
  }
}

// Sets up what the run writes; false with the reason set as the result.
bool open_outputs() {
  std::string error;
  const char* frames = platform::setting("PERCEPT_FRAMES");
  g_frame_dir = frames ? frames : "";
  g_frames_written = 0;
  if (!g_frame_dir.empty() && !platform::prepare_frame_dir(g_frame_dir, &error)) {
    platform::set_error(grIOerror, error);
    return false;
  }

  const char* seconds = platform::setting("PERCEPT_AUTO");
  if (!platform::parse_auto_seconds(seconds ? seconds : "", &g_auto_ms)) {
    platform::set_error(grError, "Bad PERCEPT_AUTO value \"" + platform::printable(seconds) +
                                     "\": a number of seconds from 0.05 to 3600");
    return false;
  }

  const char* record = platform::setting("PERCEPT_RECORD");
  if (record && *record) {
    // Each frame stands for one pause.
    const int delay_cs = g_auto_ms > 0 ? (g_auto_ms + 5) / 10 : 100;
    if (!g_recording.open(record, delay_cs < 65535 ? delay_cs : 65535, &error)) {
      platform::set_error(grIOerror, error);
      return false;
    }
    remember_for_emergency(0, g_recording.temp_path());
  }

  const char* trace = platform::setting("PERCEPT_TRACE");
  g_log_started = false;
  if (trace && *trace) {
    if (!g_log.open(trace, &error)) {
      platform::set_error(grIOerror, error);
      return false;
    }
    remember_for_emergency(1, g_log.temp_path());
  }
  return true;
}

}  // namespace

void initgraph(int* graphdriver, int* graphmode, const char*) {
  ignore_pipe();
  release_device();
  drop_outputs();
  graphresult();
  g_second_half = false;
  g_last_key = -1;

  if (!open_outputs()) {
    drop_outputs();
    *graphdriver = grIOerror;
    return;
  }

  std::string error;
  std::unique_ptr<platform::Device> device = open_device_with_pipe(&error);
  if (!device) {
    drop_outputs();
    platform::set_error(grNotDetected, error);
    *graphdriver = grNotDetected;
    return;
  }
  // Earlier runs' frames would read as part of this one; they go only once
  // this run is sure to start.
  if (!g_frame_dir.empty() && !platform::remove_frames(g_frame_dir, &error)) {
    drop_outputs();
    platform::set_error(grIOerror, error);
    *graphdriver = grIOerror;
    return;
  }
  g_device = std::move(device);
  g_emergency_device.store(g_device.get());
  if (!g_caption.empty()) g_device->set_caption(g_caption);

  std::memset(platform::framebuffer(), 0, platform::kScreenWidth * platform::kScreenHeight);
  setviewport(0, 0, getmaxx(), getmaxy(), 1);
  setcolor(getmaxcolor());
  setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
  setfillstyle(SOLID_FILL, getmaxcolor());
  platform::reset_text_state();
  graphresult();
  *graphdriver = VGA;
  *graphmode = VGAHI;
}

void closegraph(void) {
  if (!g_device) return;
  write_frame();
  finish_outputs();
  // A run that continued by itself ends on its last picture until someone
  // has seen it; not after Esc, and not where nothing is shown.
  if (g_auto_ms > 0 && g_last_key >= 0 && g_last_key != 27 && g_device->visible()) {
    g_device->show(platform::framebuffer());
    g_device->read_key(-1);
  }
  release_device();
}

int getmaxx(void) {
  return platform::kScreenWidth - 1;
}
int getmaxy(void) {
  return platform::kScreenHeight - 1;
}
int getmaxcolor(void) {
  return platform::kColors - 1;
}

int getch(void) {
  if (!g_device) return 27;
  // The second half of an extended key is the same key press: no new frame.
  const bool second_half = g_second_half;
  if (!second_half) write_frame();
  g_device->show(platform::framebuffer());
  int key = g_device->read_key(g_auto_ms > 0 ? g_auto_ms : -1);
  if (key == platform::kKeysEnded) {
    const std::string failure = g_device->failure();
    if (!failure.empty()) end_run(failure);
  }
  if (key < 0) {
    if (g_auto_ms == 0) {
      key = 27;  // the keys have ended: nothing could ever continue the run
    } else {
      // The pause ends by itself, also once the keys have ended.
      if (key == platform::kKeysEnded && !second_half) wait_ms(g_auto_ms);
      key = ' ';
    }
  }
  g_second_half = key == 0 && !second_half;
  if (!second_half) g_last_key = key;
  return key;
}

void setcaption(const char* caption) {
  g_caption = caption ? caption : "";
  if (g_device) g_device->set_caption(g_caption);
}

void graph_log(const char* header, const char* line) {
  if (!g_log.is_open()) return;
  std::string text;
  if (!g_log_started) text = std::string(header) + "\n";
  text += line;
  text += "\n";
  std::string error;
  // Unbuffered: each line is in the file as soon as it is made.
  if (!g_log.write(text.data(), text.size(), &error)) {
    g_log.discard();
    end_run(error);
  }
  g_log_started = true;
}

void graph_emergency_release(void) {
  if (platform::Device* device = g_emergency_device.load()) device->emergency_restore();
  for (const char* temp : g_emergency_unlink)
    if (temp[0] != '\0') ::unlink(temp);
}
