// Font 0: the 8 x 8 code page 437 font, generated at build time from the
// console font (tools/psf2cpp.cpp). Row r of code c is kFont8x8[c][r]; the
// most significant bit is the leftmost pixel.
#pragma once

#include <cstdint>

namespace platform {

extern const uint8_t kFont8x8[256][8];

}  // namespace platform
