// The device for runs without a display: nothing is shown and each byte of
// standard input is one key.
#include <unistd.h>

#include <cerrno>

#include "device.h"

namespace platform {
namespace {

class HeadlessDevice final : public Device {
 public:
  void show(const uint8_t*) override {}

  // Blocks in read(2); an extended key is simply its two bytes in a row.
  int read_key() override {
    if (ended_) return 27;
    unsigned char byte;
    for (;;) {
      const ssize_t n = ::read(0, &byte, 1);
      if (n == 1) return byte;
      if (n < 0 && errno == EINTR) continue;
      // End of input or a read error: from now on every key is Esc.
      ended_ = true;
      return 27;
    }
  }

  void close() override {}

 private:
  bool ended_ = false;
};

}  // namespace

std::unique_ptr<Device> open_headless(std::string*) {
  return std::make_unique<HeadlessDevice>();
}

}  // namespace platform
