// The terminal held by the process:
//
//   the modes' sequences and the one state the handlers reach
//   writing from a handler, the wake-ups, the ending signals' handler
//   installing and putting back the handlers; stops held for the key wait
//   open and close; making the terminal raw and giving it back
//   whose the terminal is, the wake-ups drained, stops
//   writing all of it, the size
#include "term_tty.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "system/exit.h"
#include "system/write_all.h"

namespace platform {
namespace tty {
namespace {

// Alternate screen, cursor hidden, no autowrap: a picture that touches the
// last column never scrolls the screen.
constexpr char kEnter[] = "\033[?1049h\033[?25l\033[?7l\033[0m\033[2J";
// CAN first: it ends any sequence a signal cut off in the middle (a colour,
// a sixel image), so what follows is read as meant.
constexpr char kLeave[] = "\030\033[0m\033[?7h\033[?25h\033[?1049l";

// The process's terminal and everything kept about it. Signal handlers read
// it, so it is plain data, and there is one.
struct Tty {
  int in = STDIN_FILENO, out = STDOUT_FILENO;
  termios saved{}, raw{};            // the modes as found, given back exactly; ours
  volatile sig_atomic_t open = 0;    // a terminal device holds it
  volatile sig_atomic_t in_raw = 0;  // it is in our modes now
  int wake[2] = {-1, -1};            // self-pipe: resize and continue wake the key wait
  int stop_fd = -1;                  // the blocked stop signal, pending while readable
  bool stop_was_blocked = false;     // as we found it
  struct sigaction stop_action {};   // SIGTSTP's action as found
  struct sigaction old[NSIG];        // each handled signal's action before ours
  bool installed[NSIG] = {};
  bool own_alt_stack = false;  // the handlers run on a stack of ours
};
Tty g_tty;

// A stack for the handlers, so that even a stack overflow gives the
// terminal back.
alignas(16) char g_alt_stack[1 << 16];

// How long the way out waits for a terminal that takes nothing (held with
// Ctrl-S, output made non-blocking) before it ends without it.
constexpr int kLeaveWaitMs = 1000;

// Async-signal-safe. A terminal that is gone gets nothing more.
void write_raw(const char* data, size_t size) {
  platform::write_all(g_tty.out, data, size, {kLeaveWaitMs, -1});
}

void wake(char why) {
  const int saved_errno = errno;
  if (g_tty.wake[1] >= 0) (void)!::write(g_tty.wake[1], &why, 1);
  errno = saved_errno;
}

void on_resize(int) {
  wake('W');
}
void on_continue(int) {
  wake('C');
}

void on_ending_signal(int sig, siginfo_t* info, void*) {
  const int saved_errno = errno;
  give_back();
  pass_signal_on(sig, info, g_tty.old[sig]);
  errno = saved_errno;
}

struct sigaction handler_for(int sig) {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sigemptyset(&sa.sa_mask);
  if (sig == SIGWINCH || sig == SIGCONT) {
    sa.sa_handler = sig == SIGWINCH ? on_resize : on_continue;
    sa.sa_flags = SA_RESTART;
  } else {
    sa.sa_sigaction = on_ending_signal;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
  }
  return sa;
}

void install(int sig) {
  g_tty.installed[sig] = install_handler(sig, handler_for(sig), &g_tty.old[sig]);
}

void put_back(int sig) {
  if (!g_tty.installed[sig]) return;
  g_tty.installed[sig] = false;
  put_back_handler(sig, handler_for(sig), g_tty.old[sig]);
}

// Stops (Ctrl+Z) stay blocked and are taken from the key wait, where the
// terminal can be given back before the stop happens; a continue that comes
// first cancels the stop in the kernel, so a storm of stops and continues
// always ends as the last one says.
void hold_stops() {
  struct sigaction old;
  if (sigaction(SIGTSTP, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) return;
  sigset_t set, before;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  if (pthread_sigmask(SIG_BLOCK, &set, &before) != 0) return;
  g_tty.stop_was_blocked = sigismember(&before, SIGTSTP) == 1;
  g_tty.stop_fd = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
  if (g_tty.stop_fd < 0) {
    if (!g_tty.stop_was_blocked) pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    return;
  }
  g_tty.stop_action = old;
  struct sigaction dfl;
  std::memset(&dfl, 0, sizeof dfl);
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(SIGTSTP, &dfl, nullptr);
}

void release_stops() {
  if (g_tty.stop_fd < 0) return;
  ::close(g_tty.stop_fd);
  g_tty.stop_fd = -1;
  sigaction(SIGTSTP, &g_tty.stop_action, nullptr);
  // A stop that came during the last picture happens now, the terminal given back.
  if (!g_tty.stop_was_blocked) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  }
}

// A plain exit() without closegraph still leaves the terminal as found.
void give_back_at_exit() {
  give_back();
}

}  // namespace

bool open(std::string* error) {
  if (g_tty.open) {
    *error = "the terminal is already in use";
    return false;
  }
  if (::tcgetattr(g_tty.in, &g_tty.saved) != 0) {
    *error = std::string("can't read the terminal's modes: ") + std::strerror(errno);
    return false;
  }
  // Raw keys: no echo, no line editing, no flow control, every byte as it
  // comes; ISIG stays so Ctrl+C and Ctrl+Z still work.
  g_tty.raw = g_tty.saved;
  g_tty.raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
  g_tty.raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN);
  g_tty.raw.c_cc[VMIN] = 1;
  g_tty.raw.c_cc[VTIME] = 0;

  if (::pipe2(g_tty.wake, O_NONBLOCK | O_CLOEXEC) != 0) {
    *error = std::string("can't create a pipe: ") + std::strerror(errno);
    return false;
  }
  stack_t stack;
  if (sigaltstack(nullptr, &stack) == 0 && (stack.ss_flags & SS_DISABLE)) {
    stack.ss_sp = g_alt_stack;
    stack.ss_size = sizeof g_alt_stack;
    stack.ss_flags = 0;
    g_tty.own_alt_stack = sigaltstack(&stack, nullptr) == 0;
  }
  g_tty.open = 1;
  static bool at_exit_registered = false;  // atexit's list is the process's
  if (!at_exit_registered) at_exit_registered = std::atexit(give_back_at_exit) == 0;
  for_each_ending_signal(install);
  install(SIGWINCH);
  install(SIGCONT);
  hold_stops();
  return true;
}

void close() {
  if (!g_tty.open) return;
  give_back();
  for_each_ending_signal(put_back);
  put_back(SIGWINCH);
  put_back(SIGCONT);
  release_stops();
  for (int& fd : g_tty.wake) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  if (g_tty.own_alt_stack) {
    stack_t off;
    std::memset(&off, 0, sizeof off);
    off.ss_flags = SS_DISABLE;
    sigaltstack(&off, nullptr);
    g_tty.own_alt_stack = false;
  }
  g_tty.open = 0;
}

bool make_raw(std::string* error) {
  if (::tcsetattr(g_tty.in, TCSANOW, &g_tty.raw) != 0) {
    *error = std::string("can't set the terminal to raw mode: ") + std::strerror(errno);
    return false;
  }
  // tcsetattr succeeds when any one change took: check they all did.
  termios now;
  if (::tcgetattr(g_tty.in, &now) != 0 || (now.c_lflag & (ECHO | ICANON)) != 0 ||
      now.c_cc[VMIN] != 1) {
    ::tcsetattr(g_tty.in, TCSANOW, &g_tty.saved);
    *error = "can't set the terminal to raw mode: the terminal kept its line mode";
    return false;
  }
  g_tty.in_raw = 1;
  write_raw(kEnter, sizeof kEnter - 1);
  return true;
}

void give_back() {
  if (!g_tty.in_raw) return;
  g_tty.in_raw = 0;
  write_raw(kLeave, sizeof kLeave - 1);
  ::tcsetattr(g_tty.in, TCSANOW, &g_tty.saved);
}

void give_back_from_background() {
  // With SIGTTOU blocked the terminal lets a background job set its modes.
  sigset_t set, before;
  sigemptyset(&set);
  sigaddset(&set, SIGTTOU);
  pthread_sigmask(SIG_BLOCK, &set, &before);
  give_back();
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

bool is_raw() {
  return g_tty.in_raw;
}

Owner owner() {
  const pid_t group = ::tcgetpgrp(g_tty.in);
  if (group < 0) {
    // Not our controlling terminal: no job control to heed. Anything else
    // (EIO) is a terminal hung up.
    return errno == ENOTTY ? Owner::kForeground : Owner::kLost;
  }
  return group == ::getpgrp() ? Owner::kForeground : Owner::kBackground;
}

int input() {
  return g_tty.in;
}

int wake_fd() {
  return g_tty.wake[0];
}

Wakes drain_wakes() {
  Wakes wakes;
  char why[64];
  ssize_t n;
  while ((n = ::read(g_tty.wake[0], why, sizeof why)) > 0) {
    for (ssize_t i = 0; i < n; ++i) {
      if (why[i] == 'W') wakes.resized = true;
      if (why[i] == 'C') wakes.continued = true;
    }
  }
  return wakes;
}

int stop_fd() {
  return g_tty.stop_fd;
}

void stop() {
  give_back();
  // The stop, still pending unless a continue cancelled it, happens as it
  // is unblocked; we go on from here once continued.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

bool write_all(const std::string& data) {
  // Output someone made non-blocking: wait, however long, until the
  // terminal takes more. Signals are handled meanwhile; a stop (taken from
  // the key wait) or a hang-up cuts the wait.
  return platform::write_all(g_tty.out, data.data(), data.size(), {-1, g_tty.stop_fd}) == 0;
}

TermSize size() {
  winsize ws;
  std::memset(&ws, 0, sizeof ws);
  if (::ioctl(g_tty.out, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0)
    ::ioctl(g_tty.in, TIOCGWINSZ, &ws);
  return size_from_window(ws.ws_col, ws.ws_row, ws.ws_xpixel, ws.ws_ypixel);
}

}  // namespace tty

TermSize size_from_window(unsigned cols, unsigned rows, unsigned xpixel, unsigned ypixel) {
  TermSize size;
  if (cols > 0) size.cols = static_cast<int>(std::min(cols, 65535u));
  if (rows > 0) size.rows = static_cast<int>(std::min(rows, 65535u));
  if (cols > 0 && rows > 0 && xpixel >= cols && ypixel >= rows) {
    size.cell_width = static_cast<int>(std::min(xpixel / cols, 65535u));
    size.cell_height = static_cast<int>(std::min(ypixel / rows, 65535u));
  }
  return size;
}
}  // namespace platform
