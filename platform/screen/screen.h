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
// The 16 colours, by the numbers drawing uses: 0 black, the dark colours
// 1 to 7 (light grey), 8 dark grey, then the light colours up to 15 white.
extern const Rgb kPalette[kColors];

}  // namespace platform
