// The one clock the program measures waits and time limits by: monotonic,
// so that setting the wall clock moves nothing.
#pragma once

#include <time.h>

namespace platform {

// Milliseconds since some fixed moment. Async-signal-safe.
inline long monotonic_ms() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000L + t.tv_nsec / 1000000L;
}

}  // namespace platform
