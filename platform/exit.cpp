/*
 * Releases the graphics before a signal or a floating point fault ends the process, and keeps
 * SIGPIPE ignored except while a caller's open runs. take_ending_signals puts one handler over
 * signals still at their default; it releases the graphics, then hands the signal to the action
 * saved in g_ending_old, so the process still ends by that signal. g_pipe_found keeps the SIGPIPE
 * action from before the first ignore, for with_found_pipe_action to bring back.
 */
#include "exit.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "graphics.h"

namespace platform {
namespace {

struct sigaction g_pipe_found;
bool g_pipe_saved = false;

// The catchable signals whose default action ends the process; the
// real-time signals are added at run time.
constexpr int kEndingSignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1, SIGSEGV,
    SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};
struct sigaction g_ending_old[NSIG];
bool g_ending_taken[NSIG];

void on_ending_signal(int sig, siginfo_t* info, void*) {
  const int saved_errno = errno;
  graph_emergency_release();
  pass_signal_on(sig, info, g_ending_old[sig]);
  errno = saved_errno;
}

}  // namespace

void for_each_ending_signal(void (*f)(int sig)) {
  for (int sig : kEndingSignals) f(sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) f(sig);
}

void pass_signal_on(int sig, const siginfo_t* info, const struct sigaction& before) {
  sigaction(sig, &before, nullptr);
  const bool refaults = sig == SIGSEGV || sig == SIGBUS || sig == SIGILL || sig == SIGFPE;
  // A positive si_code means the kernel raised it for a faulting instruction: on return that
  // instruction runs again and faults under the restored action. One sent by kill would not recur,
  // so it is raised below.
  if (refaults && info && info->si_code > 0) return;
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  // A signal is blocked while its own handler runs, so raise would otherwise leave it pending.
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
}

namespace {

void write_all(const char* text) {
  size_t n = std::strlen(text);
  while (n > 0) {
    const ssize_t w = ::write(STDERR_FILENO, text, n);
    if (w <= 0) return;
    text += w;
    n -= static_cast<size_t>(w);
  }
}

}  // namespace

void exit_with_fp_fault(const char* what) {
  graph_emergency_release();
  write_all("Floating point error: ");
  write_all(what);
  write_all(".\nAbnormal program termination\n");
  _exit(kExitFpFault);
}

std::string graphics_error_line(const std::string& reason) {
  return " Graphics System Error: " + reason + "\n";
}

void exit_with_graphics_error(const std::string& reason) {
  ignore_broken_pipes();
  std::fputs(graphics_error_line(reason).c_str(), stdout);
  std::exit(kExitEnded);
}

void ignore_broken_pipes() {
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  // Only the first success saves what was found; a later call would save our own SIG_IGN over it.
  if (sigaction(SIGPIPE, &ignore, g_pipe_saved ? nullptr : &g_pipe_found) == 0) g_pipe_saved = true;
}

namespace {

bool g_ending_active = false;

bool ours(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) && action.sa_sigaction == on_ending_signal;
}

// Ours over a signal left at its default; true when taken now.
bool take(int sig) {
  if (g_ending_taken[sig]) return false;
  struct sigaction old;
  // Signals ignored or handled by someone else are left alone, so g_ending_old only receives
  // default actions.
  if (sigaction(sig, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) ||
      old.sa_handler != SIG_DFL)
    return false;
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sigemptyset(&sa.sa_mask);
  sa.sa_sigaction = on_ending_signal;
  // SA_ONSTACK lets a stack overflow's SIGSEGV be handled where the thread has an alternate stack.
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
  if (sigaction(sig, &sa, nullptr) != 0) return false;
  g_ending_old[sig] = old;
  g_ending_taken[sig] = true;
  return true;
}

}  // namespace

void take_ending_signals() {
  g_ending_active = true;
  for_each_ending_signal([](int sig) { take(sig); });
}

void release_ending_signals() {
  g_ending_active = false;
  for_each_ending_signal([](int sig) {
    if (!g_ending_taken[sig]) return;
    g_ending_taken[sig] = false;
    // Unless someone has put in their own since.
    struct sigaction now;
    if (sigaction(sig, nullptr, &now) == 0 && ours(now))
      sigaction(sig, &g_ending_old[sig], nullptr);
  });
}

void with_found_pipe_action(const std::function<void()>& open) {
  ignore_broken_pipes();
  sigaction(SIGPIPE, &g_pipe_found, nullptr);
  // Under a handler the device may put in, which passes the signal on.
  const bool taken = g_ending_active && take(SIGPIPE);
  open();
  struct sigaction now;
  // Ignored again if open left SIGPIPE alone: our handler is still there, or none was taken and
  // the found one is. A different handler put in by open stays.
  if (sigaction(SIGPIPE, nullptr, &now) != 0 || ours(now) ||
      (!taken && now.sa_handler == g_pipe_found.sa_handler)) {
    if (taken) g_ending_taken[SIGPIPE] = false;
    ignore_broken_pipes();
  }
}

}  // namespace platform
