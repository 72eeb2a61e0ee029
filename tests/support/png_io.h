// Reading and encoding PNG images in tests, as 8-bit RGB.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "screen/screen.h"

namespace testing_support {

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // width * height * 3
};

inline bool ReadPng(const std::string& path, Image* out) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, path.c_str())) return false;
  img.format = PNG_FORMAT_RGB;
  out->width = static_cast<int>(img.width);
  out->height = static_cast<int>(img.height);
  out->rgb.assign(PNG_IMAGE_SIZE(img), 0);
  bool ok = png_image_finish_read(&img, nullptr, out->rgb.data(), 0, nullptr) != 0;
  png_image_free(&img);
  return ok;
}

// The image as the screen's palette indices, -1 for a colour not in it.
inline std::vector<int> PaletteIndices(const Image& image) {
  std::vector<int> out(static_cast<size_t>(image.width) * image.height, -1);
  for (size_t i = 0; i < out.size() && i * 3 + 2 < image.rgb.size(); i++)
    for (int c = 0; c < platform::kColors; c++) {
      const platform::Rgb& p = platform::kPalette[c];
      if (image.rgb[i * 3] == p.r && image.rgb[i * 3 + 1] == p.g && image.rgb[i * 3 + 2] == p.b)
        out[i] = c;
    }
  return out;
}

// A frame file as the screen's palette indices; empty when it can't be read.
inline std::vector<int> ReadIndices(const std::string& path) {
  Image image;
  if (!ReadPng(path, &image)) return {};
  return PaletteIndices(image);
}

// The image as the bytes of a PNG file; empty on failure.
inline std::string EncodePng(const Image& in) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  img.width = static_cast<png_uint_32>(in.width);
  img.height = static_cast<png_uint_32>(in.height);
  img.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  if (!png_image_write_get_memory_size(img, size, 0, in.rgb.data(), 0, nullptr)) return {};
  std::string bytes(size, '\0');
  if (!png_image_write_to_memory(&img, bytes.data(), &size, 0, in.rgb.data(), 0, nullptr))
    return {};
  bytes.resize(size);
  return bytes;
}

}  // namespace testing_support
