// Opening and closing the screen, and the key read: the device that shows
// the screen, the run's outputs told once per picture, and the rules that
// turn device reads into the console's keys.
#include "graphics.h"

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "clock.h"
#include "device/device.h"
#include "device/keys.h"
#include "draw.h"
#include "exit.h"
#include "outputs.h"
#include "screen.h"
#include "settings.h"
#include "stroke_font.h"
#include "text_records.h"

namespace platform {
namespace {

Settings g_settings;

std::unique_ptr<Device> g_device;
// The same device, for the fault path, which may not touch the unique_ptr.
std::atomic<Device*> g_emergency_device{nullptr};

// The run's key reads: a pending second half of an extended key, and the
// last whole key (-1 before the first).
bool g_second_half = false;
int g_last_key = -1;
int g_pictures = 0;  // since initgraph: the run has started once there is one

// Kept for a device opened after it is given.
std::string g_caption;

// What draws the lesson's layer before each picture, if anything.
void (*g_before_picture)(int moment) = nullptr;
// The frame as it stands. Without a lesson what is seen is the screen itself.
Frame current_frame() {
  Frame frame;
  frame.screen = framebuffer();
  frame.seen = frame.screen;
  if (g_settings.lesson) {
    frame.layer = layer_pixels();
    frame.seen = screen_over_layer();
  }
  frame.texts = &texts_shown(frame.seen);
  return frame;
}

// The layer brought up to date for the picture about to be taken.
void before_picture(int moment) {
  if (g_pictures++ == 0 && moment == PICTURE_PAUSE) moment = PICTURE_START;
  if (!g_before_picture) return;
  const int surface = drawing_on();
  g_before_picture(moment);
  draw_on(surface);
}

void release_device() {
  g_emergency_device.store(nullptr);
  g_device.reset();
  put_back_ending_handlers();
}

// A failure the program's units have no way to see (a file of the run that
// cannot be written, the display lost while a key is awaited) ends the run
// here as the failures they do see end it: the console given back, the
// error line on standard output, status 1. What was recorded up to then is
// kept where it still can be.
[[noreturn]] void end_run(const std::string& reason) {
  outputs::keep_what_can_be_kept();
  release_device();
  exit_with_graphics_error(reason);
}

// One picture of the run, for each of its outputs.
void add_picture(const Frame& frame) {
  std::string error;
  if (!outputs::add_picture(frame.seen, &error)) end_run(error);
}

// A timed blocking wait; signals do not cut it short.
void wait_ms(int ms) {
  const long start = monotonic_ms();
  for (;;) {
    const long spent = monotonic_ms() - start;
    if (spent >= ms) return;
    if (::poll(nullptr, 0, static_cast<int>(ms - spent)) == 0) return;
  }
}

// initgraph failed: nothing of the run is left open, and graphresult tells.
void fail_to_open(int code, const std::string& error, int* graphdriver) {
  outputs::drop();
  put_back_ending_handlers();
  set_error(code, error);
  *graphdriver = code;
}

std::unique_ptr<Device> open_the_device(std::string* error) {
  std::unique_ptr<Device> device;
  with_found_pipe_action(
      [&] { device = open_device(g_settings.video, g_settings.terminal, error); });
  return device;
}

}  // namespace

void use_settings(const Settings& settings) {
  g_settings = settings;
}

}  // namespace platform

using platform::g_device;
using platform::g_settings;

void initgraph(int* graphdriver, int* graphmode, const char*) {
  platform::ignore_broken_pipes();
  platform::release_device();
  platform::outputs::drop();
  graphresult();
  platform::g_second_half = false;
  platform::g_last_key = -1;
  platform::g_pictures = 0;
  platform::set_font_path(g_settings.font_path);

  // Before anything is shown: nothing of the run's outputs is touched yet.
  std::string error;
  platform::install_ending_handlers();
  if (!platform::outputs::open(g_settings, &error))
    return platform::fail_to_open(grIOerror, error, graphdriver);
  std::unique_ptr<platform::Device> device = platform::open_the_device(&error);
  if (!device) return platform::fail_to_open(grNotDetected, error, graphdriver);
  if (device->draws_on_standard_output() && platform::outputs::streams_into(STDOUT_FILENO)) {
    device.reset();
    return platform::fail_to_open(
        grIOerror,
        "Cannot write the GIF or the log where the terminal draws the picture: name a file, or "
        "use --video=headless",
        graphdriver);
  }
  g_device = std::move(device);
  platform::g_emergency_device.store(g_device.get());
  if (!platform::g_caption.empty()) g_device->set_caption(platform::g_caption);

  platform::reset_drawing_state();
  std::memset(platform::framebuffer(), 0, platform::kScreenWidth * platform::kScreenHeight);
  std::memset(platform::layer_pixels(), 0, platform::kScreenWidth * platform::kScreenHeight);
  setviewport(0, 0, getmaxx(), getmaxy(), 1);
  setcolor(getmaxcolor());
  setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
  setfillstyle(SOLID_FILL, getmaxcolor());
  platform::record_texts(g_device->takes_texts());
  graphresult();
  *graphdriver = VGA;
  *graphmode = VGAHI;
}

void closegraph(void) {
  if (!g_device) return;
  // A run closed before its first picture (a font that fails at the start)
  // leaves the outputs of the run before as they were.
  const bool started = platform::g_pictures > 0;
  const bool whole_run = platform::g_last_key >= 0 && platform::g_last_key != platform::keys::kEsc;
  if (started) platform::before_picture(whole_run ? PICTURE_END : PICTURE_STOPPED);
  const platform::Frame frame = platform::current_frame();
  if (started) platform::add_picture(frame);
  std::string error;
  if (!platform::outputs::finish(&error)) platform::end_run(error);
  // The device may keep the last picture (the web page does). A run that
  // continued by itself, or that teaches, ends on it until someone has seen
  // it; not after Esc, and not where nothing is shown.
  g_device->show_frame(frame);
  if ((g_settings.auto_ms > 0 || g_settings.lesson) && whole_run && g_device->visible())
    g_device->read_key(-1);
  platform::release_device();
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
  if (!g_device) return platform::keys::kEsc;
  const int auto_ms = g_settings.auto_ms;
  // The second half of an extended key is the same key press: no new picture.
  const bool second_half = platform::g_second_half;
  if (!second_half) platform::before_picture(PICTURE_PAUSE);
  const platform::Frame frame = platform::current_frame();
  if (!second_half) platform::add_picture(frame);
  g_device->show_frame(frame);
  int key = g_device->read_key(auto_ms > 0 ? auto_ms : -1);
  if (key == platform::kKeysEnded) {
    const std::string failure = g_device->failure();
    if (!failure.empty()) platform::end_run(failure);
  }
  if (key < 0) {
    if (auto_ms == 0) {
      key = platform::keys::kEsc;  // the keys have ended: nothing could ever continue the run
    } else {
      // The pause ends by itself, also once the keys have ended.
      if (key == platform::kKeysEnded && !second_half) platform::wait_ms(auto_ms);
      key = ' ';
    }
  }
  platform::g_second_half = key == 0 && !second_half;
  if (!second_half) platform::g_last_key = key;
  return key;
}

void setcaption(const char* caption) {
  platform::g_caption = caption ? caption : "";
  if (g_device) g_device->set_caption(platform::g_caption);
}

int graph_corrections_used(void) {
  return platform::outputs::keeps_log() || g_settings.lesson || graph_notes_shown();
}

int graph_lesson_shown(void) {
  return g_settings.lesson ? 1 : 0;
}

void setlayer(int layer) {
  platform::draw_on(layer == LESSON_LAYER ? platform::kLessonSurface : platform::kScreenSurface);
}

void graph_before_picture(void (*draw)(int moment)) {
  platform::g_before_picture = draw;
}

int graph_notes_shown(void) {
  return g_device && g_device->takes_notes() ? 1 : 0;
}

void graph_note(const char* kind, const char* text) {
  if (g_device && g_device->takes_notes()) g_device->note(kind, text);
}

int graph_log_kept(void) {
  return platform::outputs::keeps_log() ? 1 : 0;
}

void graph_log(const char* header, const char* line) {
  std::string error;
  if (!platform::outputs::add_correction(header, line, &error)) platform::end_run(error);
}

void graph_emergency_release(void) {
  if (platform::Device* device = platform::g_emergency_device.load()) device->emergency_restore();
  platform::outputs::emergency();
}

int graph_points(int16_t (*rows)[3], int most) {
  const std::vector<platform::TrainingPoint>& points = g_settings.experiment.points;
  const int n = static_cast<int>(points.size()) < most ? static_cast<int>(points.size()) : most;
  for (int i = 0; i < n; ++i) {
    rows[i][0] = static_cast<int16_t>(points[i].x);
    rows[i][1] = static_cast<int16_t>(points[i].y);
    rows[i][2] = static_cast<int16_t>(points[i].cls);
  }
  return n;
}

float graph_rate(void) {
  return g_settings.experiment.rate;
}

int graph_start(float weights[3]) {
  if (!g_settings.experiment.start_given) return 0;
  for (int i = 0; i < 3; ++i) weights[i] = g_settings.experiment.start[i];
  return 1;
}

int graph_passes(void) {
  return g_settings.experiment.passes;
}
