// Terminal images of palette indices: sixel and kitty graphics, whole or
// only where they differ from what the terminal already shows.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// A sixel image of indices (stride bytes a row) in the palette's colours,
// as closely as sixel's percentages say them. Only the pixels that differ
// from `before` (all, without it) are painted, each once, in its own
// colour; the rest, and the bits past the last row, are left clear, which
// leaves the terminal's pixels there as they are. False if nothing differs.
bool append_sixel(const uint8_t* image, const uint8_t* before, int stride, int width, int height,
                  std::string* out);

// A kitty image of indices, shown over `cols` x `rows` cells at the cursor
// without moving it, above the images before it (z). With `before`, the
// pixels equal to it are transparent, showing the images under them. It
// goes as a PNG of as few bits a pixel as its colours allow, in chunks;
// the terminal is asked not to answer.
void append_kitty(const uint8_t* image, const uint8_t* before, int stride, int width, int height,
                  int cols, int rows, int id, std::string* out);

}  // namespace platform
