// The terminal device: the screen shown on the alternate screen as sixel or
// kitty images where the terminal shows them, block and braille symbols
// otherwise; keys read in raw mode. The tty part keeps the terminal and
// gives it back on every way out, the picture part turns screens into
// output; this part shows, reads keys and closes.
//
//   the waits; the device: showing a frame, the key read
//   looking after the terminal: resizes, stops, the foreground, the queries
//   reading input, the end of the keys, drawing
//   opening the device
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "device/device.h"
#include "system/clock.h"
#include "term_keys.h"
#include "term_picture.h"
#include "term_tty.h"

extern char** environ;

namespace platform {
namespace {

// All the queries' replies must be in by then; the device attributes reply,
// which every terminal sends, ends the wait early.
constexpr int kReplyWaitMs = 100;
// Resizes come in storms while a window is dragged: only the size that
// holds this long is drawn, and at most this much later than the first.
constexpr int kResizeSettleMs = 30;
constexpr int kResizeMaxDelayMs = 150;
// In the background the wait looks this often for the terminal coming
// back to us, in case no continue tells.
constexpr int kForegroundCheckMs = 250;

bool same_texts(const std::vector<ScreenText>& a, const std::vector<ScreenText>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const ScreenText& s, const ScreenText& t) {
                      return s.text == t.text && s.lit == t.lit && s.x == t.x && s.y == t.y &&
                             s.width == t.width && s.height == t.height && s.color == t.color &&
                             s.align == t.align && s.set_x == t.set_x && s.set_y == t.set_y &&
                             s.set_width == t.set_width && s.set_height == t.set_height;
                    });
}

// The least of two waits, -1 being for ever.
int shorter(int a, long b) {
  if (b < 0) b = 0;
  return a < 0 || b < a ? static_cast<int>(b) : a;
}

class TerminalDevice final : public Device {
 public:
  TerminalDevice(TerminalMode choice, const TerminalEnvironment& env)
      : choice_(choice), env_(env) {}

  ~TerminalDevice() override {
    tty::close();
    // Once the terminal is back, why nothing showed.
    if (picture_ && images_unseen(picture_->mode(), env_, decoder_.replies())) {
      const std::string why = std::string("percept: ") + env_.multiplexer_name +
                              " did not show the " + picture_mode_name(picture_->mode()) +
                              " images; --terminal=symbols draws there\n";
      (void)!::write(STDERR_FILENO, why.data(), why.size());
    }
  }

  void show_seen(const uint8_t* pixels) override {
    const size_t count = static_cast<size_t>(kScreenWidth) * kScreenHeight;
    if (screen_.size() != count || std::memcmp(screen_.data(), pixels, count) != 0) {
      screen_.assign(pixels, pixels + count);
      changed_ = true;
    }
  }

  // The texts go with the picture, to be written as characters where the
  // picture is symbols.
  void show_frame(const Frame& frame) override {
    show_seen(frame.seen);
    if (choice_ == TerminalMode::kBlocks) return;
    // The layer's part in what is seen: symbols show its dots as cell colours.
    const size_t count = static_cast<size_t>(kScreenWidth) * kScreenHeight;
    if (frame.layer && frame.screen) {
      if (layer_.size() != count || std::memcmp(layer_.data(), frame.layer, count) != 0 ||
          std::memcmp(under_.data(), frame.screen, count) != 0) {
        layer_.assign(frame.layer, frame.layer + count);
        under_.assign(frame.screen, frame.screen + count);
        changed_ = true;
      }
    } else if (!layer_.empty()) {
      layer_.clear(), under_.clear();
      changed_ = true;
    }
    if (!frame.texts) return;
    if (!same_texts(*frame.texts, texts_)) {
      texts_ = *frame.texts;
      changed_ = true;
    }
  }

  int read_key(int timeout_ms) override {
    const long start = monotonic_ms();
    for (;;) {
      if (decoder_.has_key()) return decoder_.next_key();
      if (ended_) return kKeysEnded;
      look_after_the_terminal();
      // Keys typed before or while the terminal was asked go at once.
      if (ended_ || decoder_.has_key()) continue;
      const long now = monotonic_ms();
      if (decoder_.pending() && now - last_input_ >= kKeySequenceTimeoutMs) {
        decoder_.timeout();
        continue;
      }
      const bool raw = tty::is_raw();
      // Keys already typed come first: a picture nobody will see is not drawn.
      if (raw && input_waiting(0)) {
        read_input();
        continue;
      }
      if (raw) draw();

      if (timeout_ms >= 0 && now - start >= timeout_ms && !decoder_.pending()) return kNoKey;
      int wait = timeout_ms >= 0 ? shorter(-1, timeout_ms - (now - start)) : -1;
      if (decoder_.pending()) wait = shorter(wait, kKeySequenceTimeoutMs - (now - last_input_));
      if (resize_due_ >= 0) wait = shorter(wait, resize_due_ - now);
      if (!raw) wait = shorter(wait, kForegroundCheckMs);
      // In the background the terminal is not read (that would stop us, or
      // hang in the shell's line mode); a hang-up still shows.
      pollfd fds[3] = {{tty::input(), static_cast<short>(raw ? POLLIN : 0), 0},
                       {tty::wake_fd(), POLLIN, 0},
                       {tty::stop_fd(), POLLIN, 0}};
      const int ready = ::poll(fds, 3, wait);
      if (ready < 0) {
        if (errno != EINTR) end_of_keys();
        continue;
      }
      if (fds[0].revents & POLLNVAL) {
        end_of_keys();
      } else if (raw && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
        read_input();
      } else if (fds[0].revents & (POLLHUP | POLLERR)) {
        end_of_keys();  // hung up while in the background
      }
    }
  }

  bool takes_texts() const override { return true; }
  bool draws_on_standard_output() const override { return true; }

  void emergency_restore() noexcept override { tty::give_back(); }

 private:
  // Resizes, stops, continues, and the terminal coming and going with the
  // foreground.
  void look_after_the_terminal() {
    const tty::Wakes wakes = tty::drain_wakes();
    const long now = monotonic_ms();
    if (wakes.resized) {
      if (resize_due_ < 0) resize_first_ = now;
      resize_due_ = std::min(now + kResizeSettleMs, resize_first_ + kResizeMaxDelayMs);
    }
    pollfd stop = {tty::stop_fd(), POLLIN, 0};
    if (stop.fd >= 0 && ::poll(&stop, 1, 0) > 0) tty::stop();
    const tty::Owner owner = tty::owner();
    if (owner == tty::Owner::kLost) {
      end_of_keys();
      return;
    }
    if (owner == tty::Owner::kBackground) {
      // Stopped and continued in the background: the shell has the
      // terminal, give it its modes.
      if (tty::is_raw()) tty::give_back_from_background();
      return;
    }
    // In the foreground: after a stop or a continue the modes may be the
    // shell's again, and the screen anything.
    if (!tty::is_raw() || wakes.continued) {
      std::string error;
      if (!tty::make_raw(&error)) {
        end_of_keys();
        return;
      }
      cleared_ = true;
    }
    // The first time, the terminal is asked what it shows.
    if (!picture_) {
      ask_the_terminal();
      picture_ = std::make_unique<Picture>(choose_mode(choice_, env_, decoder_.replies()),
                                           env_.canvas_mode, kLineSymbols,
                                           choice_ != TerminalMode::kBlocks);
      cleared_ = true;
    }
  }

  // Sends the queries and reads until the answers are in; keys typed
  // meanwhile wait in the decoder like any others.
  void ask_the_terminal() {
    const std::string queries = terminal_queries(choice_, env_, tty::size().cell_width > 0);
    if (queries.empty()) return;
    tty::write_all(queries);
    const long deadline = monotonic_ms() + kReplyWaitMs;
    for (long now = monotonic_ms(); !decoder_.replies().device_attributes && now < deadline;
         now = monotonic_ms()) {
      if (!input_waiting(static_cast<int>(deadline - now))) break;
      if (!read_input()) break;
    }
  }

  bool input_waiting(int wait_ms) {
    pollfd fd = {tty::input(), POLLIN, 0};
    return ::poll(&fd, 1, wait_ms) > 0 && (fd.revents & (POLLIN | POLLHUP | POLLERR));
  }

  // False when no keys will come any more.
  bool read_input() {
    uint8_t bytes[256];
    const ssize_t n = ::read(tty::input(), bytes, sizeof bytes);
    if (n > 0) {
      decoder_.feed(bytes, static_cast<size_t>(n));
      last_input_ = monotonic_ms();
      return true;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    // End of input, or the terminal is gone (EIO), unless it is only that
    // the terminal went to another job just now.
    if (n < 0 && errno == EIO && tty::owner() == tty::Owner::kBackground) return true;
    end_of_keys();
    return false;
  }

  void end_of_keys() {
    ended_ = true;
    if (decoder_.pending()) decoder_.timeout();
  }

  void draw() {
    if (!picture_ || screen_.empty()) return;
    if (resize_due_ >= 0) {
      if (monotonic_ms() < resize_due_) return;
      resize_due_ = -1;
    }
    const PictureGeometry geometry =
        fit_picture(with_replies(tty::size(), decoder_.replies()), picture_->mode());
    if (!(geometry == picture_->geometry())) {
      picture_->set_geometry(geometry);
      cleared_ = true;
    }
    if (!changed_ && !cleared_) return;
    std::string out;
    if (cleared_) out = "\033[0m\033[2J";
    Frame frame;
    frame.seen = screen_.data();
    frame.screen = layer_.empty() ? screen_.data() : under_.data();
    frame.layer = layer_.empty() ? nullptr : layer_.data();
    frame.texts = &texts_;
    picture_->update(frame, cleared_, &out);
    changed_ = cleared_ = false;
    // Cut short, the terminal shows part of a picture: the next goes whole.
    if (!tty::write_all(out)) cleared_ = true;
  }

  const TerminalMode choice_;
  const TerminalEnvironment env_;
  KeyDecoder decoder_;
  bool ended_ = false;
  long last_input_ = 0;

  std::unique_ptr<Picture> picture_;    // made when the terminal is first ours
  std::vector<uint8_t> screen_;         // the last screen shown
  std::vector<ScreenText> texts_;       // ... and its texts
  std::vector<uint8_t> under_, layer_;  // ... the screen and the layer it is of, if a layer
  bool changed_ = false;                // ... not yet drawn
  bool cleared_ = true;                 // the terminal shows none of the picture
  long resize_due_ = -1, resize_first_ = 0;
};

}  // namespace

std::unique_ptr<Device> open_terminal(TerminalMode choice, std::string* error) {
  if (!::isatty(tty::input())) {
    *error = "the terminal device needs a terminal on standard input";
    return nullptr;
  }
  if (!::isatty(STDOUT_FILENO)) {
    *error = "the terminal device needs a terminal on standard output";
    return nullptr;
  }
  if (!tty::open(error)) return nullptr;
  auto device = std::make_unique<TerminalDevice>(choice, read_environment(environ));
  // In the foreground the terminal is ours at once; a job started in the
  // background takes it when it comes to the foreground.
  if (tty::owner() == tty::Owner::kForeground && !tty::make_raw(error)) return nullptr;
  return device;
}

}  // namespace platform
