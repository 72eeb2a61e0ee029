// A text the screen holds as a text: what a device that writes texts as
// characters is given of it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// A text drawn and still wholly there: what it says, the box of the
// pixels it lit, in screen pixels, its colour, and which pixels of the box
// it lit (bits, row by row). A device may write it as characters.
struct ScreenText {
  std::string text;
  int x = 0, y = 0, width = 0, height = 0;
  uint8_t color = 0;
  std::vector<uint64_t> lit;
  // The box the text was set in (as wide and high as the font measures
  // it, where the justification put it), and which of its sides is at the
  // point it was drawn at: lines that share a left edge share it here.
  enum Align : uint8_t { kAlignStart, kAlignMiddle, kAlignEnd };
  Align align = kAlignMiddle;
  int set_x = 0, set_y = 0, set_width = 0, set_height = 0;

  bool lit_at(int bx, int by) const {
    const size_t i = static_cast<size_t>(by) * width + bx;
    return (lit[i / 64] >> (i % 64)) & 1;
  }
};

}  // namespace platform
