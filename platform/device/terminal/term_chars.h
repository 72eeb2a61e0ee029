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
  int text;             // which of the texts
  int mark_color = -1;  // the colour the cell is marked in (a ring around a marker), -1 for none
};

// Where the texts' characters go in a picture of cols x rows cells over the
// whole screen, each in the row of its middle: a left-aligned text starts
// at the cell edge nearest its left edge, a right-aligned one ends at the
// one nearest its right edge, a centred one is centred on its box. One
// longer than the picture is wide, or with a byte that is no printable
// ASCII, is not written. A text of one character (a point's marker) takes
// the nearest cell no other such text has taken. Left-aligned texts under
// one another at one left edge are a column of lines; where two of them
// would share a row, or one is too wide, the column is laid out anew from
// its first row down to the next text below: a line to a row, cut at
// blanks where too long; where the rows are too few, compacted and side
// by side; where still too few, a first paragraph (set apart by a blank
// line) gives way from its top, then the last lines give way to the first;
// *gave_way gets the texts that did. Where a text would take a cell of an
// earlier one, the later wins and the earlier is not written at all: no
// text shows with a piece missing.
std::vector<PlacedChar> place_texts(const std::vector<ScreenText>& texts, int cols, int rows,
                                    std::vector<int>* gave_way = nullptr);

// Takes the pixels of the texts placed, and of those that gave way, off
// the screen (kScreenWidth x kScreenHeight indices), so that no piece of
// them shows beside the characters: each becomes the commonest other
// colour around the text, but for one that bridges a line of the text's
// colour running through.
void erase_texts(const std::vector<ScreenText>& texts, const std::vector<PlacedChar>& placed,
                 uint8_t* screen, const std::vector<int>& gave_way = {});

// The box-drawing character for a cell whose screen pixels are
// [x0, x1) x [y0, y1): one colour on another, the first a one-pixel
// horizontal line, vertical line, corner, tee or cross reaching the
// cell's edges. 0 when the pixels are anything else. *ink is the line's
// colour, *paper the other one.
uint32_t line_glyph(const uint8_t* screen, int x0, int x1, int y0, int y1, uint8_t* ink,
                    uint8_t* paper);

}  // namespace platform
