// Characters in the symbol picture: the screen's texts written as text at
// the cells nearest their place, and straight lines drawn with the
// box-drawing characters. Pure: screens and texts in, cells out.
#pragma once

#include <cstdint>
#include <vector>

#include "device/device.h"

namespace platform {

// One character of a text, at its cell of the picture.
struct PlacedChar {
  int col, row;
  char ch;
  uint8_t color;
  int text;  // which of the texts
};

// Where the texts' characters go in a picture of cols x rows cells over the
// whole screen. Each text is centred on the middle of its box, in the row
// of its middle; one longer than the picture is wide, or with a byte that
// is no printable ASCII, is not written. A text of one character (a point's
// marker) takes the nearest cell no other such text has taken. Where a
// text would take a cell of an earlier one, the later wins and the earlier
// is not written at all: no text shows with a piece missing.
std::vector<PlacedChar> place_texts(const std::vector<ScreenText>& texts, int cols, int rows);

// Takes the pixels of the texts placed off the screen (kScreenWidth x
// kScreenHeight indices), so that no piece of them shows beside their
// characters: each becomes the commonest other colour around the text,
// but for one that bridges a line of the text's colour running through.
void erase_texts(const std::vector<ScreenText>& texts, const std::vector<PlacedChar>& placed,
                 uint8_t* screen);

// The box-drawing character for a cell whose screen pixels are
// [x0, x1) x [y0, y1): one colour on another, the first a one-pixel
// horizontal line, vertical line, corner, tee or cross reaching the
// cell's edges. 0 when the pixels are anything else. *ink is the line's
// colour, *paper the other one.
uint32_t line_glyph(const uint8_t* screen, int x0, int x1, int y0, int y1, uint8_t* ink,
                    uint8_t* paper);

}  // namespace platform
