// The one loop that writes everything it is given to a descriptor.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include "clock.h"

namespace platform {

// What to do when the descriptor takes nothing for now (someone made it
// non-blocking): wait up to ms for it (0: not at all, -1: however long),
// unless cut_fd becomes readable first.
struct WriteWait {
  int ms = 0;
  int cut_fd = -1;
};

// Writes all of data to fd, going on after short writes and interruptions.
// 0 once all is written; else what stopped it: an errno, EAGAIN when the
// wait ran out, ECANCELED when cut_fd cut it, ENOSPC for a write that took
// nothing. Async-signal-safe.
inline int write_all(int fd, const void* data, size_t size, WriteWait wait = {}) {
  const char* p = static_cast<const char*>(data);
  const long deadline = wait.ms > 0 ? monotonic_ms() + wait.ms : 0;
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN && wait.ms != 0) {
      const long left = wait.ms < 0 ? -1 : deadline - monotonic_ms();
      if (wait.ms > 0 && left <= 0) return EAGAIN;
      pollfd fds[2] = {{fd, POLLOUT, 0}, {wait.cut_fd, POLLIN, 0}};
      const int ready = ::poll(fds, wait.cut_fd >= 0 ? 2 : 1, static_cast<int>(left));
      if (ready < 0 && errno != EINTR) return errno;
      if (ready == 0) return EAGAIN;
      if (ready < 0) continue;
      if (wait.cut_fd >= 0 && (fds[1].revents & POLLIN)) return ECANCELED;
      if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) return EIO;
      continue;
    }
    if (n < 0) return errno;
    if (n == 0) return ENOSPC;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return 0;
}

}  // namespace platform
