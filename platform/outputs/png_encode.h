// Paletted PNG images in memory, for frame files and terminal pictures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "screen/screen.h"

namespace platform {

// Encodes height rows of row_bytes each, palette entries packed depth bits
// a pixel from the high bits down, with `colors` entries of `palette`; with
// transparent_first, entry 0 is see-through. Appends to *out; on failure
// says why in *why.
bool encode_png(const uint8_t* packed, size_t row_bytes, int width, int height, int depth,
                const Rgb* palette, int colors, bool transparent_first, std::vector<uint8_t>* out,
                std::string* why);

}  // namespace platform
