// Opening and closing the screen, and the key read: the device that shows
// the screen and the frame files written before each key.
#include "graphics.h"

#include <signal.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "device/device.h"
#include "draw.h"
#include "frames.h"
#include "screen.h"
#include "settings.h"

namespace {

std::unique_ptr<platform::Device> g_device;
// The same device, for the fault path, which may not touch the unique_ptr.
std::atomic<platform::Device*> g_emergency_device{nullptr};

// Empty when no frames are written.
std::string g_frame_dir;
int g_frames_written = 0;
// Kept for a device opened after it is given.
std::string g_caption;

void release_device() {
  g_emergency_device.store(nullptr);
  g_device.reset();
}

// A failure the program's units have no way to see (a frame that cannot be
// written, the display lost while a key is awaited) ends the run here as the
// failures they do see end it: the console given back, the error line on
// standard output, status 1.
[[noreturn]] void end_run(const std::string& reason) {
  g_frame_dir.clear();
  release_device();
  std::printf(" Graphics System Error: %s\n", reason.c_str());
  std::exit(1);
}

void write_frame() {
  if (g_frame_dir.empty()) return;
  std::string error;
  if (!platform::write_png(platform::frame_path(g_frame_dir, ++g_frames_written),
                           platform::framebuffer(), &error))
    end_run(error);
}

}  // namespace

void initgraph(int* graphdriver, int* graphmode, const char*) {
  // Error lines go to standard output, which may be a pipe whose reader has
  // gone: writing them must fail quietly, not end the program by SIGPIPE
  // before its status is set.
  signal(SIGPIPE, SIG_IGN);
  release_device();
  graphresult();

  std::string error;
  const char* frames = platform::setting("PERCEPT_FRAMES");
  g_frame_dir = frames ? frames : "";
  g_frames_written = 0;
  if (!g_frame_dir.empty() && !platform::prepare_frame_dir(g_frame_dir, &error)) {
    g_frame_dir.clear();
    platform::set_error(grIOerror, error);
    *graphdriver = grIOerror;
    return;
  }

  std::unique_ptr<platform::Device> device = platform::open_device(&error);
  if (!device) {
    g_frame_dir.clear();
    platform::set_error(grNotDetected, error);
    *graphdriver = grNotDetected;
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
  g_frame_dir.clear();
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
  write_frame();
  g_device->show(platform::framebuffer());
  const int key = g_device->read_key(-1);
  if (key == platform::kKeysEnded) {
    const std::string failure = g_device->failure();
    if (!failure.empty()) end_run(failure);
  }
  return key < 0 ? 27 : key;
}

void setcaption(const char* caption) {
  g_caption = caption ? caption : "";
  if (g_device) g_device->set_caption(g_caption);
}

void graph_emergency_release(void) {
  if (platform::Device* device = g_emergency_device.load()) device->emergency_restore();
}
