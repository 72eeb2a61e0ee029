// The screen's facts: its size in pixels and its 16-colour palette. Drawing
// and every device share them.
#pragma once

#include <cstdint>

namespace platform {

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
constexpr int kColors = 16;

struct Rgb {
  uint8_t r, g, b;
};
// The classic 16-colour PC palette.
extern const Rgb kPalette[kColors];

}  // namespace platform
