// A device for in-process tests: keys from a script, every picture kept.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "device/device.h"

namespace testing_support {

struct FakeLog {
  int reads = 0;
  int shows = 0;
  bool closed = false;
  std::vector<uint8_t> last;  // the picture shown before the latest key read
  std::vector<int> timeouts;  // each key read's
  bool visible = true;        // what the device says of itself
};

class FakeDevice : public platform::Device {
 public:
  FakeDevice(std::deque<int> keys, std::shared_ptr<FakeLog> log)
      : keys_(std::move(keys)), log_(log) {}
  // Called at every key read, before the key is taken.
  std::function<void()> on_read;

  void show(const uint8_t* pixels) override {
    log_->shows++;
    log_->last.assign(pixels, pixels + platform::kScreenWidth * platform::kScreenHeight);
  }
  ~FakeDevice() override { log_->closed = true; }
  bool visible() const override { return log_->visible; }
  int read_key(int timeout_ms) override {
    log_->reads++;
    log_->timeouts.push_back(timeout_ms);
    if (on_read) on_read();
    if (keys_.empty()) return platform::kKeysEnded;
    int k = keys_.front();
    keys_.pop_front();
    return k;
  }

 private:
  std::deque<int> keys_;
  std::shared_ptr<FakeLog> log_;
};

// Installs a fake device for the next initgraph and returns its log.
inline std::shared_ptr<FakeLog> InstallFake(std::deque<int> keys = {},
                                            std::function<void()> on_read = nullptr) {
  auto log = std::make_shared<FakeLog>();
  auto dev = std::make_unique<FakeDevice>(std::move(keys), log);
  dev->on_read = std::move(on_read);
  platform::set_next_device(std::move(dev));
  return log;
}

}  // namespace testing_support
