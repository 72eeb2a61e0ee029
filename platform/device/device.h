// What shows the screen and where keys come from. A device knows the
// screen's pixels and nothing of the program that draws them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "screen/screen.h"
#include "screen/screen_text.h"
#include "settings/settings.h"

namespace platform {

// read_key results that are not keys.
constexpr int kNoKey = -1;      // the wait timed out
constexpr int kKeysEnded = -2;  // the key source has ended, for good

// What there is to show, each kScreenWidth * kScreenHeight palette indices,
// row by row: the screen, the lesson's layer above it (0 where clear;
// nullptr without a lesson) and what is seen of both, the layer showing only
// where the screen is background; and the texts on what is seen, in the
// order drawn.
struct Frame {
  const uint8_t* screen = nullptr;
  const uint8_t* layer = nullptr;
  const uint8_t* seen = nullptr;
  const std::vector<ScreenText>* texts = nullptr;
};

// Destroying a device closes it: the console is given back.
class Device {
 public:
  virtual ~Device() = default;
  // Shows what is seen of the picture as it stands (Frame::seen):
  // kScreenWidth * kScreenHeight palette indices, row by row.
  virtual void show_seen(const uint8_t* pixels) = 0;
  // Shows a whole frame: called before every key read and at the close. A
  // device that shows only what is seen needs nothing more.
  virtual void show_frame(const Frame& frame) { show_seen(frame.seen); }
  // Whether the device shows the picture of the pause about to come: one it
  // does not show (the page going through pauses at once) is not made,
  // unless the outputs take it.
  virtual bool wants_picture() { return true; }
  // Whether the device writes texts itself: only then are the texts drawn
  // kept for the frame (Frame::texts is empty otherwise).
  virtual bool takes_texts() const { return false; }
  // Whether the picture is drawn on standard output (a terminal), which
  // then takes nothing else.
  virtual bool draws_on_standard_output() const { return false; }
  // Notes on the run (see graph_note) for a device that shows them.
  virtual bool takes_notes() const { return false; }
  virtual void note(const std::string& /*kind*/, const std::string& /*text*/) {}
  // Waits up to timeout_ms (for ever when negative) for one key code of the
  // key set (keys.h): keys::kEsc for Esc, 0 then the scan code (on the next
  // call) for an extended key;
  // kNoKey when the time ran out, kKeysEnded once the key source has ended.
  virtual int read_key(int timeout_ms) = 0;
  // Why the key source ended when that was a failure the run cannot go on
  // from (the display was lost); empty while it lasts and when it simply
  // ended (end of input, the window closed).
  virtual std::string failure() const { return {}; }
  // The caller's name for what is shown (a window's title).
  virtual void set_caption(const std::string&) {}
  // Whether someone can see the picture: a run that advanced by itself
  // waits on its last picture only where it is seen.
  virtual bool visible() const { return true; }
  // Async-signal-safe: gives the console back for the fault path.
  virtual void emergency_restore() noexcept {}
};

// Each opener returns nullptr with the reason in *error on failure.
std::unique_ptr<Device> open_headless(std::string* error);
std::unique_ptr<Device> open_window(std::string* error);
std::unique_ptr<Device> open_terminal(TerminalMode mode, std::string* error);
// The web page's canvas and keys (the web build has only this device).
std::unique_ptr<Device> open_web(std::string* error);
// True when a desktop display is reachable (for --video=auto).
bool desktop_display_reachable();

// Opens the device asked for; auto picks the best one this session can
// reach. The terminal draws in the mode given.
std::unique_ptr<Device> open_device(Video video, TerminalMode mode, std::string* error);

}  // namespace platform
