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

// Removes dir's frame files (frame- and four or more digits, .png) and
// nothing else. On failure *error names the file and says why.
bool remove_frames(const std::string& dir, std::string* error);

// Writes kScreenWidth * kScreenHeight palette indices as a paletted PNG
// holding just the colours used, at the smallest bit depth for them (1, 2
// or 4), each pixel a square of scale x scale. On failure *error says why.
bool write_png(const std::string& path, const uint8_t* pixels, int scale, std::string* error);

}  // namespace platform
