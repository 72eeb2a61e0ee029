// The terminal device: the screen drawn with libchafa (sixel or kitty images
// where the terminal shows them, block and braille symbols otherwise) on the
// alternate screen, keys read in raw mode. Whatever way the program ends, the
// terminal is given back as it was found.
#include <chafa.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "device.h"
#include "term_cells.h"
#include "term_keys.h"

namespace platform {
namespace {

// ---------------------------------------------------------------------------
// State the signal handlers share. Plain globals: handlers touch nothing else.

int g_in = STDIN_FILENO;
int g_out = STDOUT_FILENO;
termios g_saved;  // the modes as found, given back exactly
termios g_raw;
volatile sig_atomic_t g_open = 0;   // a terminal device exists
volatile sig_atomic_t g_taken = 0;  // the terminal is in our modes now
int g_wake[2] = {-1, -1};           // self-pipe: resize and continue wake the key wait

// Alternate screen, cursor hidden, no autowrap: a picture that touches the
// last column never scrolls the screen.
constexpr char kEnter[] = "\033[?1049h\033[?25l\033[?7l\033[0m\033[2J";
// CAN first: it ends any sequence a signal cut off in the middle (a colour,
// a sixel image), so what follows is read as meant.
constexpr char kLeave[] = "\030\033[0m\033[?7h\033[?25h\033[?1049l";

void write_raw(const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(g_out, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the terminal is gone: nothing more to do
    data += n;
    size -= static_cast<size_t>(n);
  }
}

// Async-signal-safe: write(2) and tcsetattr(3) only.
void give_back() {
  if (!g_taken) return;
  g_taken = 0;
  write_raw(kLeave, sizeof kLeave - 1);
  ::tcsetattr(g_in, TCSANOW, &g_saved);
}

bool take() {
  if (::tcsetattr(g_in, TCSANOW, &g_raw) != 0) return false;
  g_taken = 1;
  write_raw(kEnter, sizeof kEnter - 1);
  return true;
}

void wake(char why) {
  const int saved_errno = errno;
  if (g_wake[1] >= 0) (void)!::write(g_wake[1], &why, 1);
  errno = saved_errno;
}

// ---------------------------------------------------------------------------
// Signals. Each handled signal keeps the action it had before, put back in
// the destructor and used to end the process once the terminal is given back.

constexpr int kEndingSignals[] = {SIGINT,  SIGTERM, SIGHUP, SIGQUIT,
                                  SIGSEGV, SIGABRT, SIGBUS, SIGILL};
constexpr int kOtherSignals[] = {SIGWINCH, SIGCONT, SIGTSTP};

struct sigaction g_old[NSIG];
bool g_installed[NSIG];

void unblock(int sig) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

void on_ending_signal(int sig, siginfo_t* info, void*) {
  const int saved_errno = errno;
  give_back();
  sigaction(sig, &g_old[sig], nullptr);
  // A real fault happens again when the handler returns, now under the old
  // action; anything sent is sent again so the process ends by it.
  const bool fault =
      (sig == SIGSEGV || sig == SIGBUS || sig == SIGILL) && info && info->si_code > 0;
  if (!fault) {
    unblock(sig);
    raise(sig);
  }
  errno = saved_errno;
}

void on_stop(int);

void on_resize(int) {
  wake('W');
}
void on_continue(int) {
  wake('C');
}

void install(int sig, void (*handler)(int), void (*action)(int, siginfo_t*, void*)) {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sigemptyset(&sa.sa_mask);
  if (action) {
    sa.sa_sigaction = action;
    sa.sa_flags = SA_SIGINFO;
  } else {
    sa.sa_handler = handler;
    sa.sa_flags = SA_RESTART;
  }
  struct sigaction old;
  if (sigaction(sig, nullptr, &old) != 0) return;
  // A signal ignored when we started stays ignored (nohup, background jobs).
  if (old.sa_handler == SIG_IGN && sig != SIGWINCH && sig != SIGCONT) return;
  if (sigaction(sig, &sa, nullptr) != 0) return;
  g_old[sig] = old;
  g_installed[sig] = true;
}

// Ctrl+Z: the shell gets its terminal back while we are stopped; on
// continuing the key wait takes it again and redraws.
void on_stop(int sig) {
  const int saved_errno = errno;
  give_back();
  struct sigaction dfl;
  std::memset(&dfl, 0, sizeof dfl);
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  unblock(sig);
  raise(sig);
  // Running again.
  struct sigaction again;
  std::memset(&again, 0, sizeof again);
  again.sa_handler = on_stop;
  again.sa_flags = SA_RESTART;
  sigemptyset(&again.sa_mask);
  sigaction(sig, &again, nullptr);
  wake('C');
  errno = saved_errno;
}

void install_handlers() {
  for (int sig : kEndingSignals) install(sig, nullptr, on_ending_signal);
  install(SIGWINCH, on_resize, nullptr);
  install(SIGCONT, on_continue, nullptr);
  install(SIGTSTP, on_stop, nullptr);
}

void restore_handlers() {
  auto put_back = [](int sig) {
    if (!g_installed[sig]) return;
    sigaction(sig, &g_old[sig], nullptr);
    g_installed[sig] = false;
  };
  for (int sig : kEndingSignals) put_back(sig);
  for (int sig : kOtherSignals) put_back(sig);
}

// A plain exit() without closegraph still leaves the terminal as found.
void give_back_at_exit() {
  give_back();
}

// ---------------------------------------------------------------------------
// Drawing.

struct Size {
  int cols = 0, rows = 0;
  int cell_width = 0, cell_height = 0;  // pixels, 0 when the terminal doesn't say
  bool operator==(const Size& o) const {
    return cols == o.cols && rows == o.rows && cell_width == o.cell_width &&
           cell_height == o.cell_height;
  }
};

Size terminal_size() {
  winsize ws;
  std::memset(&ws, 0, sizeof ws);
  if (::ioctl(g_out, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0)
    ::ioctl(g_in, TIOCGWINSZ, &ws);
  Size size;
  size.cols = ws.ws_col > 0 ? ws.ws_col : 80;
  size.rows = ws.ws_row > 0 ? ws.ws_row : 24;
  if (ws.ws_xpixel >= ws.ws_col && ws.ws_ypixel >= ws.ws_row && ws.ws_col > 0 && ws.ws_row > 0) {
    size.cell_width = ws.ws_xpixel / ws.ws_col;
    size.cell_height = ws.ws_ypixel / ws.ws_row;
  }
  return size;
}

bool inside_multiplexer() {
  const char* term = std::getenv("TERM");
  if (std::getenv("TMUX") || std::getenv("STY")) return true;
  return term && (std::strncmp(term, "tmux", 4) == 0 || std::strncmp(term, "screen", 6) == 0);
}

class TerminalDevice final : public Device {
 public:
  TerminalDevice() {
    term_info_ = chafa_term_db_detect(chafa_term_db_get_default(), environ);
    // tmux and screen pass no image sequences through: symbols there, even
    // when the terminal outside could show images.
    if (!inside_multiplexer()) {
      if (chafa_term_info_have_seq(term_info_, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1))
        pixel_mode_ = CHAFA_PIXEL_MODE_KITTY;
      else if (chafa_term_info_have_seq(term_info_, CHAFA_TERM_SEQ_BEGIN_SIXELS))
        pixel_mode_ = CHAFA_PIXEL_MODE_SIXELS;
    }
    if (chafa_term_info_have_seq(term_info_, CHAFA_TERM_SEQ_SET_COLOR_FGBG_DIRECT))
      canvas_mode_ = CHAFA_CANVAS_MODE_TRUECOLOR;
    else if (chafa_term_info_have_seq(term_info_, CHAFA_TERM_SEQ_SET_COLOR_FGBG_256))
      canvas_mode_ = CHAFA_CANVAS_MODE_INDEXED_256;
    else if (chafa_term_info_have_seq(term_info_, CHAFA_TERM_SEQ_SET_COLOR_FGBG_16))
      canvas_mode_ = CHAFA_CANVAS_MODE_INDEXED_16;
    else if (chafa_term_info_have_seq(term_info_, CHAFA_TERM_SEQ_SET_COLOR_FGBG_8))
      canvas_mode_ = CHAFA_CANVAS_MODE_INDEXED_8;
    else
      canvas_mode_ = CHAFA_CANVAS_MODE_FGBG;
    rgba_.resize(static_cast<size_t>(kScreenWidth) * kScreenHeight * 4);
  }

  ~TerminalDevice() override {
    give_back();
    restore_handlers();
    for (int& fd : g_wake) {
      if (fd >= 0) ::close(fd);
      fd = -1;
    }
    if (canvas_) chafa_canvas_unref(canvas_);
    if (term_info_) chafa_term_info_unref(term_info_);
    g_open = 0;
  }

  void show(const uint8_t* pixels) override {
    const size_t count = static_cast<size_t>(kScreenWidth) * kScreenHeight;
    if (pixels_.size() != count || std::memcmp(pixels_.data(), pixels, count) != 0) {
      pixels_.assign(pixels, pixels + count);
      changed_ = true;
    }
    handle_wakeups();
    draw();
  }

  int read_key(int timeout_ms) override {
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
      if (decoder_.has_key()) return decoder_.next_key();
      if (ended_) return kKeysEnded;
      int wait = -1;
      if (timeout_ms >= 0) {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        const long spent =
            (now.tv_sec - start.tv_sec) * 1000L + (now.tv_nsec - start.tv_nsec) / 1000000L;
        if (spent >= timeout_ms && !decoder_.pending()) return kNoKey;
        wait = spent >= timeout_ms ? 0 : static_cast<int>(timeout_ms - spent);
      }
      if (decoder_.pending() && (wait < 0 || wait > kKeySequenceTimeoutMs))
        wait = kKeySequenceTimeoutMs;
      pollfd fds[2] = {{g_in, POLLIN, 0}, {g_wake[0], POLLIN, 0}};
      const int ready = ::poll(fds, 2, wait);
      if (ready < 0) {
        if (errno == EINTR) continue;
        end_of_keys();
        continue;
      }
      if (ready == 0) {
        if (decoder_.pending()) decoder_.timeout();
        continue;
      }
      if (fds[1].revents) {
        handle_wakeups();
        draw();
      }
      if (fds[0].revents & POLLNVAL) {
        end_of_keys();
      } else if (fds[0].revents) {
        uint8_t bytes[256];
        const ssize_t n = ::read(g_in, bytes, sizeof bytes);
        if (n > 0)
          decoder_.feed(bytes, static_cast<size_t>(n));
        else if (n == 0 || (errno != EINTR && errno != EAGAIN))
          end_of_keys();  // end of input, or the terminal is gone (EIO)
      }
    }
  }

  void emergency_restore() noexcept override { give_back(); }

 private:
  void end_of_keys() {
    ended_ = true;
    if (decoder_.pending()) decoder_.timeout();
  }

  // Drains the self-pipe: a resize redraws at the new size, a continue after
  // a stop takes the terminal again and redraws it all.
  void handle_wakeups() {
    char why[64];
    ssize_t n;
    while ((n = ::read(g_wake[0], why, sizeof why)) > 0) {
      for (ssize_t i = 0; i < n; ++i) {
        if (why[i] != 'C') continue;
        // Only in the foreground: a background job changing the modes would
        // be stopped again.
        if (::tcgetpgrp(g_in) == ::getpgrp() && take()) drawn_ = false;
      }
    }
  }

  void draw() {
    if (pixels_.empty() || !g_taken) return;
    const Size size = terminal_size();
    if (!canvas_ || !(size == size_)) {
      size_ = size;
      make_canvas();
      drawn_ = false;
    }
    if (!changed_ && drawn_) return;
    changed_ = false;

    for (size_t i = 0; i < pixels_.size(); ++i) {
      const Rgb& c = kPalette[pixels_[i] & (kColors - 1)];
      uint8_t* p = &rgba_[i * 4];
      p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = 255;
    }
    chafa_canvas_draw_all_pixels(canvas_, CHAFA_PIXEL_RGBA8_UNASSOCIATED, rgba_.data(),
                                 kScreenWidth, kScreenHeight, kScreenWidth * 4);
    GString* printed = chafa_canvas_print(canvas_, term_info_);

    std::string out;
    const bool full = !drawn_;
    if (full) out += "\033[0m\033[2J";
    if (pixel_mode_ != CHAFA_PIXEL_MODE_SYMBOLS) {
      // An image goes out whole; kitty's earlier ones are deleted first.
      if (pixel_mode_ == CHAFA_PIXEL_MODE_KITTY) out += "\033_Ga=d\033\\";
      char move[32];
      std::snprintf(move, sizeof move, "\033[%d;%dH", top_ + 1, left_ + 1);
      out += move;
      out.append(printed->str, printed->len);
    } else {
      // Only the cells that differ from the last picture go out.
      next_.reset(width_, height_);
      next_.apply(printed->str, printed->len);
      append_changes(full ? nullptr : &shown_, next_, top_, left_, &out);
      std::swap(shown_, next_);
    }
    drawn_ = true;
    g_string_free(printed, TRUE);
    if (!out.empty()) write_raw(out.data(), out.size());
  }

  // The largest 4:3 picture the terminal holds, centred.
  void make_canvas() {
    const bool pixels = pixel_mode_ != CHAFA_PIXEL_MODE_SYMBOLS;
    // Cells are about twice as high as wide unless the terminal tells.
    const double cell_w = size_.cell_width > 0 ? size_.cell_width : 1.0;
    const double cell_h = size_.cell_height > 0 ? size_.cell_height : 2.0;
    // An image in the last row could scroll the screen: keep it free.
    const int rows = pixels && size_.rows > 1 ? size_.rows - 1 : size_.rows;
    int height = rows;
    int width = static_cast<int>(height * cell_h * 4.0 / (3.0 * cell_w) + 0.5);
    if (width > size_.cols) {
      width = size_.cols;
      height = static_cast<int>(width * cell_w * 3.0 / (4.0 * cell_h) + 0.5);
    }
    width_ = width < 1 ? 1 : width;
    height_ = height < 1 ? 1 : (height > rows ? rows : height);
    left_ = (size_.cols - width_) / 2;
    top_ = (rows - height_) / 2;

    ChafaCanvasConfig* config = chafa_canvas_config_new();
    chafa_canvas_config_set_geometry(config, width_, height_);
    chafa_canvas_config_set_pixel_mode(config, pixel_mode_);
    chafa_canvas_config_set_canvas_mode(config, canvas_mode_);
    if (pixels)
      chafa_canvas_config_set_cell_geometry(config, size_.cell_width > 0 ? size_.cell_width : 10,
                                            size_.cell_height > 0 ? size_.cell_height : 20);
    // Line drawings: no dithering, the dominant colour of a cell rather
    // than a blend, and the effort to pick the closest symbol.
    chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
    chafa_canvas_config_set_color_extractor(config, CHAFA_COLOR_EXTRACTOR_MEDIAN);
    chafa_canvas_config_set_preprocessing_enabled(config, FALSE);
    chafa_canvas_config_set_work_factor(config, 1.0f);
    ChafaSymbolMap* symbols = chafa_symbol_map_new();
    chafa_symbol_map_add_by_tags(
        symbols, static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_SPACE |
                                              CHAFA_SYMBOL_TAG_BRAILLE));
    chafa_canvas_config_set_symbol_map(config, symbols);
    chafa_symbol_map_unref(symbols);

    if (canvas_) chafa_canvas_unref(canvas_);
    canvas_ = chafa_canvas_new(config);
    chafa_canvas_config_unref(config);
  }

  KeyDecoder decoder_;
  bool ended_ = false;

  ChafaTermInfo* term_info_ = nullptr;
  ChafaPixelMode pixel_mode_ = CHAFA_PIXEL_MODE_SYMBOLS;
  ChafaCanvasMode canvas_mode_ = CHAFA_CANVAS_MODE_TRUECOLOR;
  ChafaCanvas* canvas_ = nullptr;
  Size size_;
  int width_ = 0, height_ = 0, left_ = 0, top_ = 0;  // the picture, in cells

  std::vector<uint8_t> pixels_;  // the last screen shown
  bool changed_ = false;
  std::vector<uint8_t> rgba_;
  bool drawn_ = false;  // the terminal shows the last picture: changes alone will do
  CellGrid shown_, next_;
};

}  // namespace

std::unique_ptr<Device> open_terminal(std::string* error) {
  if (g_open) {
    *error = "the terminal is already in use";
    return nullptr;
  }
  if (!::isatty(g_in)) {
    *error = "the terminal device needs a terminal on standard input";
    return nullptr;
  }
  if (!::isatty(g_out)) {
    *error = "the terminal device needs a terminal on standard output";
    return nullptr;
  }
  if (::tcgetattr(g_in, &g_saved) != 0) {
    *error = std::string("can't read the terminal's modes: ") + std::strerror(errno);
    return nullptr;
  }
  // Raw keys: no echo, no line editing, no flow control, every byte as it
  // comes; ISIG stays so Ctrl+C still interrupts.
  g_raw = g_saved;
  g_raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
  g_raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN);
  g_raw.c_cc[VMIN] = 1;
  g_raw.c_cc[VTIME] = 0;

  if (::pipe2(g_wake, O_NONBLOCK | O_CLOEXEC) != 0) {
    *error = std::string("can't create a pipe: ") + std::strerror(errno);
    return nullptr;
  }
  g_open = 1;
  static bool at_exit_registered = false;
  if (!at_exit_registered) at_exit_registered = std::atexit(give_back_at_exit) == 0;

  auto device = std::make_unique<TerminalDevice>();
  install_handlers();
  // tcsetattr succeeds when any one change took: check they all did.
  termios now;
  errno = 0;
  if (!take() || ::tcgetattr(g_in, &now) != 0 || (now.c_lflag & (ECHO | ICANON)) != 0 ||
      now.c_cc[VMIN] != 1) {
    const int reason = errno;
    device.reset();
    *error = std::string("can't set the terminal to raw mode: ") +
             (reason ? std::strerror(reason) : "the terminal kept its line mode");
    return nullptr;
  }
  return device;
}

}  // namespace platform
