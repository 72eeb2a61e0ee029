#include "exit.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdio_ext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "write_all.h"

namespace platform {
namespace {

// The release the handlers and the fault path call: signal-handler state.
std::atomic<void (*)()> g_release{nullptr};

void release() {
  if (void (*f)() = g_release.load()) f();
}

// SIGPIPE's action as the process was started with: the process's, kept
// from the first time it is put aside.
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
// Each ending signal's action before ours, which the handler passes the
// signal on to: signal-handler state.
struct sigaction g_ending_old[NSIG];
bool g_ending_installed[NSIG];

void on_ending_signal(int sig, siginfo_t* info, void*) {
  const int saved_errno = errno;
  release();
  pass_signal_on(sig, info, g_ending_old[sig]);
  errno = saved_errno;
}

}  // namespace

void for_each_ending_signal(void (*f)(int sig)) {
  for (int sig : kEndingSignals) f(sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) f(sig);
}

namespace {

bool is_ending(int sig) {
  for (int ending : kEndingSignals)
    if (sig == ending) return true;
  return sig >= SIGRTMIN && sig <= SIGRTMAX;
}

bool same_handler(const struct sigaction& a, const struct sigaction& b) {
  if ((a.sa_flags & SA_SIGINFO) != (b.sa_flags & SA_SIGINFO)) return false;
  return (a.sa_flags & SA_SIGINFO) ? a.sa_sigaction == b.sa_sigaction
                                   : a.sa_handler == b.sa_handler;
}

}  // namespace

bool install_handler(int sig, const struct sigaction& handler, struct sigaction* before) {
  struct sigaction found;
  if (sigaction(sig, nullptr, &found) != 0) return false;
  if (is_ending(sig) && !(found.sa_flags & SA_SIGINFO) && found.sa_handler == SIG_IGN) return false;
  if (sigaction(sig, &handler, nullptr) != 0) return false;
  *before = found;
  return true;
}

void put_back_handler(int sig, const struct sigaction& handler, const struct sigaction& before) {
  struct sigaction now;
  if (sigaction(sig, nullptr, &now) == 0 && same_handler(now, handler))
    sigaction(sig, &before, nullptr);
}

void pass_signal_on(int sig, const siginfo_t* info, const struct sigaction& before) {
  sigaction(sig, &before, nullptr);
  const bool refaults = sig == SIGSEGV || sig == SIGBUS || sig == SIGILL || sig == SIGFPE;
  if (refaults && info && info->si_code > 0) return;
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
}

namespace {

void say(const char* text) {
  write_all(STDERR_FILENO, text, std::strlen(text));
}

}  // namespace

void hand_exit_release(void (*f)()) {
  g_release.store(f);
}

void exit_at_once(const char* line) {
  release();
  write_all(STDOUT_FILENO, line, std::strlen(line));
  _exit(kExitEnded);
}

void exit_with_fp_fault(const char* what) {
  release();
  say("Floating point error: ");
  say(what);
  say(".\nAbnormal program termination\n");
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

void say_failures_on_standard_error() {
  std::fflush(stdout);
  if (::fcntl(STDERR_FILENO, F_GETFD) >= 0) ::dup2(STDERR_FILENO, STDOUT_FILENO);
}

bool put_out(const std::string& text) {
  if (std::fputs(text.c_str(), stdout) != EOF && std::fflush(stdout) == 0) return true;
  const int err = errno;
  __fpurge(stdout);
  errno = err;
  return false;
}

void ignore_broken_pipes() {
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  if (sigaction(SIGPIPE, &ignore, g_pipe_saved ? nullptr : &g_pipe_found) == 0) g_pipe_saved = true;
}

namespace {

// Whether the ending handlers are in (between install and put back): the
// process's signal dispositions.
bool g_ending_active = false;

struct sigaction ending_handler() {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sigemptyset(&sa.sa_mask);
  sa.sa_sigaction = on_ending_signal;
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
  return sa;
}

bool ours(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) && action.sa_sigaction == on_ending_signal;
}

// Ours over sig, by the one rule; true when installed now.
bool install(int sig) {
  if (g_ending_installed[sig]) return false;
  g_ending_installed[sig] = install_handler(sig, ending_handler(), &g_ending_old[sig]);
  return g_ending_installed[sig];
}

}  // namespace

void install_ending_handlers() {
  g_ending_active = true;
  for_each_ending_signal([](int sig) { install(sig); });
}

void put_back_ending_handlers() {
  g_ending_active = false;
  for_each_ending_signal([](int sig) {
    if (!g_ending_installed[sig]) return;
    g_ending_installed[sig] = false;
    put_back_handler(sig, ending_handler(), g_ending_old[sig]);
  });
}

void with_found_pipe_action(const std::function<void()>& open) {
  ignore_broken_pipes();
  sigaction(SIGPIPE, &g_pipe_found, nullptr);
  // Under a handler the device may put in, which passes the signal on.
  const bool installed = g_ending_active && install(SIGPIPE);
  open();
  struct sigaction now;
  if (sigaction(SIGPIPE, nullptr, &now) != 0 || ours(now) ||
      (!installed && now.sa_handler == g_pipe_found.sa_handler)) {
    if (installed) g_ending_installed[SIGPIPE] = false;
    ignore_broken_pipes();
  }
}

}  // namespace platform
