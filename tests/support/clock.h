// The time as tests measure it.
#pragma once

#include <time.h>

namespace testing_support {

// Milliseconds on the monotonic clock.
inline long NowMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000L + t.tv_nsec / 1000000L;
}

}  // namespace testing_support
