// A device for in-process tests: keys from a script, every picture kept,
// and the one way a test opens the screen.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "api/graphics.h"
#include "device/device.h"
#include "pixels.h"
#include "run/run.h"
#include "settings/settings.h"

namespace testing_support {

struct FakeLog {
  int reads = 0;
  int shows = 0;
  // Key reads not preceded by a picture of the screen as it stood at the read.
  int unshown_reads = 0;
  bool closed = false;
  std::vector<uint8_t> last;                               // the latest picture shown
  std::vector<platform::ScreenText> texts;                 // ... and the texts on it
  std::vector<int> timeouts;                               // each key read's
  bool visible = true;                                     // what the device says of itself
  bool takes_notes = false;                                // ... and whether it takes notes
  std::vector<std::pair<std::string, std::string>> notes;  // kind and text, in turn
  std::string failure;  // set: the key source has ended with this failure (a display lost)
};

class FakeDevice : public platform::Device {
 public:
  FakeDevice(std::deque<int> keys, std::shared_ptr<FakeLog> log)
      : keys_(std::move(keys)), log_(log) {}
  // Called at every key read, before the key is taken.
  std::function<void()> on_read;

  void show_seen(const uint8_t* pixels) override {
    log_->shows++;
    log_->last.assign(pixels, pixels + platform::kScreenWidth * platform::kScreenHeight);
    shown_since_read_ = true;
  }
  void show_frame(const platform::Frame& frame) override {
    log_->texts = frame.texts ? *frame.texts : std::vector<platform::ScreenText>{};
    show_seen(frame.seen);
  }
  ~FakeDevice() override { log_->closed = true; }
  bool visible() const override { return log_->visible; }
  bool takes_texts() const override { return true; }
  bool takes_notes() const override { return log_->takes_notes; }
  void note(const std::string& kind, const std::string& text) override {
    log_->notes.emplace_back(kind, text);
  }
  std::string failure() const override { return log_->failure; }
  // Once the script has run out the keys have ended.
  int read_key(int timeout_ms) override {
    log_->reads++;
    log_->timeouts.push_back(timeout_ms);
    if (!shown_since_read_ || log_->last != Snapshot()) log_->unshown_reads++;
    shown_since_read_ = false;
    if (on_read) on_read();
    if (keys_.empty() || !log_->failure.empty()) return platform::kKeysEnded;
    int k = keys_.front();
    keys_.pop_front();
    return k;
  }

 private:
  std::deque<int> keys_;
  std::shared_ptr<FakeLog> log_;
  bool shown_since_read_ = false;
};

// Installs a fake device for the next initgraph and returns its log.
inline std::shared_ptr<FakeLog> InstallFake(std::deque<int> keys = {},
                                            std::function<void()> on_read = nullptr) {
  auto log = std::make_shared<FakeLog>();
  auto dev = std::make_unique<FakeDevice>(std::move(keys), log);
  dev->on_read = std::move(on_read);
  platform::use_device(std::move(dev));
  return log;
}

// Opens the screen on a fake device with the settings given; graphresult()
// then tells how it went.
inline std::shared_ptr<FakeLog> OpenScreen(std::deque<int> keys = {},
                                           const platform::Settings& settings = {}) {
  platform::use_settings(settings);
  auto log = InstallFake(std::move(keys));
  int driver = DETECT, mode = 0;
  initgraph(&driver, &mode, "");
  return log;
}

}  // namespace testing_support
