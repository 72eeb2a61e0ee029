// GIF's LZW coding of an image in the screen's 16 colours (minimum code
// size 4), as the GIF's image data holds it before it is cut into blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

// The codes of the palette indices pixels[0..n), packed as a GIF packs
// them. With transparent >= 0, pixel i where loose[i] is set may be coded
// as transparent instead: at each string the longest match through either
// is taken. Without loose pixels and with look_back above 1, each string is
// the one of the look_back longest matches that lets the next one reach
// farthest (sometimes shorter than the longest alone).
std::vector<uint8_t> gif_lzw(const uint8_t* pixels, const uint8_t* loose, size_t n, int transparent,
                             size_t look_back = 1);

}  // namespace platform
