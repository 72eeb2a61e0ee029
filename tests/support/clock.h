// The time as tests measure it: the program's own clock.
#pragma once

#include "system/clock.h"

namespace testing_support {

// Milliseconds on the monotonic clock.
inline long NowMs() {
  return platform::monotonic_ms();
}

}  // namespace testing_support
