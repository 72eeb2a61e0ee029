// Opening and closing the screen, and the key read: the device that shows
// the screen, the run's outputs told once per picture, and the rules that
// turn device reads into the console's keys.
#include "run.h"

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "api/graphics.h"
#include "device/device.h"
#include "device/keys.h"
#include "outputs/outputs.h"
#include "screen/draw.h"
#include "screen/screen.h"
#include "screen/stroke_font.h"
#include "screen/text_records.h"
#include "settings/settings.h"
#include "system/clock.h"
#include "system/exit.h"

namespace platform {
namespace {

// One run, from initgraph to closegraph. initgraph makes it fresh; what the
// program gives before the screen opens (the settings, the caption, what
// draws the layer, and what tests give instead of what the settings name)
// is carried into the new one.
struct Run {
  Settings settings;
  std::unique_ptr<Device> device;
  outputs::RunOutputs outputs;
  // Tests: the device the next run shows the screen on, and how its
  // temporary files are made.
  std::unique_ptr<Device> given_device;
  AtomicFile::Temporary temporaries = AtomicFile::kUnnamedWhereAllowed;
  // Kept for a device opened after it is given.
  std::string caption;
  // What draws the lesson's layer before each picture, if anything.
  void (*before_picture)(int moment) = nullptr;
  // The key reads: a pending second half of an extended key, and the last
  // whole key (-1 before the first).
  bool second_half = false;
  int last_key = -1;
  int pictures = 0;  // the run has started once there is one
  // The pause at which the key source ended, with no auto-advance; 0 while
  // it lasts.
  int input_ended_at = 0;
  // End was pressed (where settings.end_key lets it): the pauses left pass
  // at once.
  bool to_end = false;
};

// The run: the drawing interface is stateful by its contract (initgraph to
// closegraph, no handle between).
Run g_run;
// The run's device, for the fault path (a signal handler), which may not
// touch the run.
std::atomic<Device*> g_emergency_device{nullptr};

// The frame as it stands. Without a lesson what is seen is the screen itself.
Frame current_frame() {
  Frame frame;
  frame.screen = framebuffer();
  frame.seen = frame.screen;
  if (g_run.settings.lesson) {
    frame.layer = layer_pixels();
    frame.seen = screen_over_layer();
  }
  frame.texts = &texts_shown(frame.seen);
  return frame;
}

// The layer brought up to date for the picture about to be taken.
void before_picture(int moment) {
  if (g_run.pictures++ == 0 && moment == PICTURE_PAUSE) moment = PICTURE_START;
  if (!g_run.before_picture) return;
  const int surface = drawing_on();
  g_run.before_picture(moment);
  draw_on(surface);
}

void release_device() {
  g_emergency_device.store(nullptr);
  g_run.device.reset();
  forget_texts(false);
  put_back_ending_handlers();
}

// A failure the program's units have no way to see (a file of the run that
// cannot be written, the display lost while a key is awaited) ends the run
// here as the failures they do see end it: the console given back, the
// error line on standard output, status 1. What was recorded up to then is
// kept where it still can be.
[[noreturn]] void end_run(const std::string& reason) {
  g_run.outputs.keep_what_can_be_kept();
  release_device();
  exit_with_graphics_error(reason);
}

// One picture of the run, for each of its outputs.
void add_picture(const Frame& frame) {
  std::string error;
  if (!g_run.outputs.add_picture(frame.seen, &error)) end_run(error);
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
  g_run.outputs.drop();
  put_back_ending_handlers();
  set_error(code, error);
  *graphdriver = code;
}

std::unique_ptr<Device> open_the_device(const Settings& settings, std::string* error) {
  if (g_run.given_device) return std::move(g_run.given_device);
  std::unique_ptr<Device> device;
  with_found_pipe_action([&] { device = open_device(settings.video, settings.terminal, error); });
  return device;
}

// Fault path: the console given back (terminal modes, alternate screen)
// without closing graphics, and the run's unfinished files removed.
// Async-signal-safe.
void emergency_release() {
  if (Device* device = g_emergency_device.load()) device->emergency_restore();
  outputs::emergency();
}

// The key source ended at a pause of a run that waits for keys, which ends
// there: why, on standard error once the console is given back.
void say_where_the_input_ended(int pause) {
  if (pause == 0) return;
  std::fprintf(stderr,
               "percept: the input ended at pause %d; --auto=SECONDS plays the run by itself\n",
               pause);
}

// A pause on the way to the end, its picture taken: it passes at once,
// unseen, and only an Esc waiting to be read stops the run there.
int pass_to_the_end() {
  int key = g_run.device->read_key(0);
  if (key == kKeysEnded) {
    const std::string failure = g_run.device->failure();
    if (!failure.empty()) end_run(failure);
  }
  key = key == keys::kEsc ? keys::kEsc : ' ';
  g_run.last_key = key;
  return key;
}

}  // namespace

void use_settings(const Settings& settings) {
  g_run.settings = settings;
  use_font_path(settings.font_path);
}

const Settings& run_settings() {
  return g_run.settings;
}

void use_temporaries(AtomicFile::Temporary temporary) {
  g_run.temporaries = temporary;
}

void use_device(std::unique_ptr<Device> device) {
  g_run.given_device = std::move(device);
}

}  // namespace platform

using platform::g_run;

void initgraph(int* graphdriver, int* graphmode, const char*) {
  platform::ignore_broken_pipes();
  platform::release_device();
  graphresult();
  {
    // The last run's outputs, if any were left open, are dropped with it.
    platform::Run fresh;
    fresh.settings = g_run.settings;
    fresh.caption = g_run.caption;
    fresh.before_picture = g_run.before_picture;
    fresh.given_device = std::move(g_run.given_device);
    fresh.temporaries = g_run.temporaries;
    g_run = std::move(fresh);
  }

  // Before anything is shown: nothing of the run's outputs is touched yet.
  std::string error;
  platform::hand_exit_release(platform::emergency_release);
  platform::install_ending_handlers();
  // Where standard output is the GIF or the log, a failure's line goes
  // apart from it, on standard error.
  if (!g_run.outputs.open(g_run.settings, &error, g_run.temporaries)) {
    if (platform::outputs::names_standard_output(g_run.settings))
      platform::say_failures_on_standard_error();
    return platform::fail_to_open(grIOerror, error, graphdriver);
  }
  const bool into_standard_output = g_run.outputs.streams_into(STDOUT_FILENO);
  std::unique_ptr<platform::Device> device = platform::open_the_device(g_run.settings, &error);
  if (!device) {
    if (into_standard_output) platform::say_failures_on_standard_error();
    return platform::fail_to_open(grNotDetected, error, graphdriver);
  }
  if (device->draws_on_standard_output() && into_standard_output) {
    device.reset();
    return platform::fail_to_open(
        grIOerror,
        "Cannot write the GIF or the log where the terminal draws the picture: name a file, or "
        "use --video=headless",
        graphdriver);
  }
  if (into_standard_output) platform::say_failures_on_standard_error();
  g_run.device = std::move(device);
  platform::g_emergency_device.store(g_run.device.get());
  if (!g_run.caption.empty()) g_run.device->set_caption(g_run.caption);

  platform::reset_drawing_state();
  std::memset(platform::framebuffer(), 0, platform::kScreenWidth * platform::kScreenHeight);
  std::memset(platform::layer_pixels(), 0, platform::kScreenWidth * platform::kScreenHeight);
  setviewport(0, 0, getmaxx(), getmaxy(), 1);
  setcolor(getmaxcolor());
  setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
  setfillstyle(SOLID_FILL, getmaxcolor());
  platform::forget_texts(g_run.device->takes_texts());
  graphresult();
  *graphdriver = VGA;
  *graphmode = VGAHI;
}

void closegraph(void) {
  if (!g_run.device) return;
  // A run closed before its first picture (a font that fails at the start)
  // leaves the outputs of the run before as they were.
  const bool started = g_run.pictures > 0;
  const bool whole_run = g_run.last_key >= 0 && g_run.last_key != platform::keys::kEsc;
  if (started) platform::before_picture(whole_run ? PICTURE_END : PICTURE_STOPPED);
  const platform::Frame frame = platform::current_frame();
  if (started) platform::add_picture(frame);
  std::string error;
  if (!g_run.outputs.finish(&error)) platform::end_run(error);
  // The device may keep the last picture (the web page does). A run that
  // continued by itself, or that teaches, ends on it until someone has seen
  // it; not after Esc, and not where nothing is shown.
  g_run.device->show_frame(frame);
  if ((g_run.settings.auto_ms > 0 || g_run.settings.lesson) && whole_run && g_run.device->visible())
    g_run.device->read_key(-1);
  platform::release_device();
  platform::say_where_the_input_ended(g_run.input_ended_at);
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
  if (!g_run.device) return platform::keys::kEsc;
  const int auto_ms = g_run.settings.auto_ms;
  // The second half of an extended key is the same key press: no new picture.
  const bool second_half = g_run.second_half;
  if (!second_half) platform::before_picture(PICTURE_PAUSE);
  // On the way to the end a pause passes at once, its picture taken unseen.
  const bool to_end = g_run.to_end && !second_half;
  const bool shown = !to_end && g_run.device->wants_picture();
  if (shown || g_run.outputs.takes_pictures()) {
    const platform::Frame frame = platform::current_frame();
    if (!second_half) platform::add_picture(frame);
    if (shown) g_run.device->show_frame(frame);
  }
  if (to_end) return platform::pass_to_the_end();
  int key = g_run.device->read_key(auto_ms > 0 ? auto_ms : -1);
  if (key == platform::kKeysEnded) {
    const std::string failure = g_run.device->failure();
    if (!failure.empty()) platform::end_run(failure);
  }
  if (key < 0) {
    if (auto_ms == 0) {
      // The keys have ended: nothing could ever continue the run.
      if (key == platform::kKeysEnded && !g_run.input_ended_at)
        g_run.input_ended_at = g_run.pictures;
      key = platform::keys::kEsc;
    } else {
      // The pause ends by itself, also once the keys have ended.
      if (key == platform::kKeysEnded && !second_half) platform::wait_ms(auto_ms);
      key = ' ';
    }
  }
  g_run.second_half = key == 0 && !second_half;
  if (!second_half) g_run.last_key = key;
  if (second_half && key == platform::keys::kEnd && g_run.settings.end_key) g_run.to_end = true;
  return key;
}

void setcaption(const char* caption) {
  g_run.caption = caption ? caption : "";
  if (g_run.device) g_run.device->set_caption(g_run.caption);
}

int graph_corrections_used(void) {
  return g_run.outputs.keeps_log() || g_run.settings.lesson || graph_notes_shown();
}

int graph_lesson_shown(void) {
  return g_run.settings.lesson ? 1 : 0;
}

void setlayer(int layer) {
  platform::draw_on(layer == LESSON_LAYER ? platform::kLessonSurface : platform::kScreenSurface);
}

void graph_before_picture(void (*draw)(int moment)) {
  g_run.before_picture = draw;
}

int graph_notes_shown(void) {
  return g_run.device && g_run.device->takes_notes() ? 1 : 0;
}

void graph_note(const char* kind, const char* text) {
  if (g_run.device && g_run.device->takes_notes()) g_run.device->note(kind, text);
}

int graph_log_kept(void) {
  return g_run.outputs.keeps_log() ? 1 : 0;
}

void graph_log(const char* header, const char* line) {
  std::string error;
  if (!g_run.outputs.add_correction(header, line, &error)) platform::end_run(error);
}
