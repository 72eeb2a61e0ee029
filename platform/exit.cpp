#include "exit.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "graphics.h"

namespace platform {
namespace {

struct sigaction g_pipe_found;
bool g_pipe_saved = false;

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
  if (sigaction(SIGPIPE, &ignore, g_pipe_saved ? nullptr : &g_pipe_found) == 0) g_pipe_saved = true;
}

void with_found_pipe_action(const std::function<void()>& open) {
  ignore_broken_pipes();
  sigaction(SIGPIPE, &g_pipe_found, nullptr);
  open();
  struct sigaction now;
  if (sigaction(SIGPIPE, nullptr, &now) != 0 || now.sa_handler == g_pipe_found.sa_handler)
    ignore_broken_pipes();
}

}  // namespace platform
