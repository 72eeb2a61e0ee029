// Frame files: the screen saved as indexed-colour PNG images, so a run
// without a display can still be looked at afterwards.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// Creates dir (and its parents) when missing and checks that a file can be
// created in it. On failure *error says why, naming dir.
bool prepare_frame_dir(const std::string& dir, std::string* error);

// dir/frame-0001.png for number 1, and so on.
std::string frame_path(const std::string& dir, int number);

// Writes kScreenWidth * kScreenHeight palette indices as a 4-bit paletted PNG
// with kPalette. On failure *error says why.
bool write_png(const std::string& path, const uint8_t* pixels, std::string* error);

}  // namespace platform
