// What shows the screen and where keys come from. A device knows the
// screen's pixels and nothing of the program that draws them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
constexpr int kColors = 16;

struct Rgb {
  uint8_t r, g, b;
};
// The classic 16-colour PC palette.
extern const Rgb kPalette[kColors];

class Device {
 public:
  virtual ~Device() = default;
  // Shows the screen as it stands: kScreenWidth * kScreenHeight palette
  // indices, row by row. Called before every key read.
  virtual void show(const uint8_t* pixels) = 0;
  // Blocks for one key code: 27 for Esc, 0 then the scan code (on the next
  // call) for an extended key. Returns 27 once the key source has ended.
  virtual int read_key() = 0;
  // Gives the console back; the device is not used afterwards.
  virtual void close() = 0;
  // Async-signal-safe part of close() for the fault path.
  virtual void emergency_restore() noexcept {}
};

// Each opener returns nullptr with the reason in *error on failure.
std::unique_ptr<Device> open_headless(std::string* error);
std::unique_ptr<Device> open_window(std::string* error);
std::unique_ptr<Device> open_terminal(std::string* error);
// True when a desktop display is reachable (for PERCEPT_VIDEO=auto).
bool desktop_display_reachable();

// Picks the device named by PERCEPT_VIDEO (window, terminal, headless, auto).
std::unique_ptr<Device> open_device(std::string* error);

// Tests: the next initgraph uses this device instead of PERCEPT_VIDEO's.
void set_next_device(std::unique_ptr<Device> device);

}  // namespace platform
