// Looking at the in-memory screen in pixel tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "device/device.h"
#include "screen/draw.h"

namespace testing_support {

// Absolute screen coordinates.
inline int Pixel(int x, int y) {
  return platform::framebuffer()[y * platform::kScreenWidth + x];
}

// The whole screen, row by row, as it stands.
inline std::vector<uint8_t> Snapshot() {
  const uint8_t* fb = platform::framebuffer();
  return {fb, fb + platform::kScreenWidth * platform::kScreenHeight};
}

struct Box {
  int count = 0;
  int left = platform::kScreenWidth, top = platform::kScreenHeight, right = -1, bottom = -1;
  bool empty() const { return count == 0; }
};

inline double CentreX(const Box& b) {
  return (b.left + b.right) / 2.0;
}
inline double CentreY(const Box& b) {
  return (b.top + b.bottom) / 2.0;
}

// The lit (non-background) pixels of an absolute rectangle, the whole screen by default.
inline Box LitBox(int left = 0, int top = 0, int right = platform::kScreenWidth - 1,
                  int bottom = platform::kScreenHeight - 1) {
  Box b;
  for (int y = top; y <= bottom; y++)
    for (int x = left; x <= right; x++)
      if (Pixel(x, y) != 0) {
        b.count++;
        b.left = std::min(b.left, x);
        b.right = std::max(b.right, x);
        b.top = std::min(b.top, y);
        b.bottom = std::max(b.bottom, y);
      }
  return b;
}

// What the training run draws, in the background colour, to blank a counter.
inline std::string EraseText() {
  return std::string(9, '\xDD');
}

}  // namespace testing_support
