// The device for runs without a display: nothing is shown and each byte of
// standard input is one key.
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "device.h"

namespace platform {
namespace {

class HeadlessDevice final : public Device {
 public:
  void show_seen(const uint8_t*) override {}
  bool visible() const override { return false; }

  // An extended key is simply its two bytes in a row.
  int read_key(int timeout_ms) override {
    if (ended_) return kKeysEnded;
    unsigned char byte;
    for (;;) {
      pollfd fd = {STDIN_FILENO, POLLIN, 0};
      const int ready = ::poll(&fd, 1, timeout_ms);
      if (ready < 0 && errno == EINTR) continue;
      if (ready == 0) return kNoKey;
      const ssize_t n = ::read(STDIN_FILENO, &byte, 1);
      if (n == 1) return byte;
      // A non-blocking descriptor with nothing after all: wait again.
      if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
      // End of input or a read error: the keys have ended.
      ended_ = true;
      return kKeysEnded;
    }
  }

 private:
  bool ended_ = false;
};

}  // namespace

std::unique_ptr<Device> open_headless(std::string*) {
  return std::make_unique<HeadlessDevice>();
}

}  // namespace platform
