#include "term_images.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "outputs/png_encode.h"
#include "screen/screen.h"

namespace platform {
namespace {

// Kitty image data goes in chunks of at most this many bytes.
constexpr size_t kKittyChunk = 4096;

void append_number(std::string* out, long n) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%ld", n);
  *out += buf;
}

void append_base64(const uint8_t* data, size_t size, std::string* out) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (size_t i = 0; i < size; i += 3) {
    const uint32_t n = (static_cast<uint32_t>(data[i]) << 16) |
                       (i + 1 < size ? static_cast<uint32_t>(data[i + 1]) << 8 : 0) |
                       (i + 2 < size ? data[i + 2] : 0);
    *out += kDigits[(n >> 18) & 63];
    *out += kDigits[(n >> 12) & 63];
    *out += i + 1 < size ? kDigits[(n >> 6) & 63] : '=';
    *out += i + 2 < size ? kDigits[n & 63] : '=';
  }
}

}  // namespace

bool append_sixel(const uint8_t* image, const uint8_t* before, int stride, int width, int height,
                  std::string* out) {
  auto paint = [&](size_t i) { return !before || image[i] != before[i]; };
  bool used[kColors] = {};
  bool any = false;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const size_t i = static_cast<size_t>(y) * stride + x;
      if (paint(i)) used[image[i] & (kColors - 1)] = any = true;
    }
  if (!any) return false;
  *out += "\033P0;1;0q\"1;1;";
  append_number(out, width);
  *out += ';';
  append_number(out, height);
  for (int c = 0; c < kColors; ++c) {
    if (!used[c]) continue;
    *out += '#';
    append_number(out, c);
    *out += ";2";
    for (uint8_t v : {kPalette[c].r, kPalette[c].g, kPalette[c].b}) {
      *out += ';';
      append_number(out, (v * 100 + 127) / 255);
    }
  }
  std::vector<uint8_t> bits(static_cast<size_t>(kColors) * width);
  int strips = 0;  // strips ended and not yet moved past
  for (int y0 = 0; y0 < height; y0 += 6) {
    std::fill(bits.begin(), bits.end(), 0);
    unsigned present = 0;
    for (int k = 0; k < 6 && y0 + k < height; ++k) {
      for (int x = 0; x < width; ++x) {
        const size_t i = static_cast<size_t>(y0 + k) * stride + x;
        if (!paint(i)) continue;
        const int c = image[i] & (kColors - 1);
        bits[static_cast<size_t>(c) * width + x] |= static_cast<uint8_t>(1 << k);
        present |= 1u << c;
      }
    }
    if (present) {
      out->append(static_cast<size_t>(strips), '-');  // down to this strip
      strips = 0;
    }
    bool first = true;
    for (int c = 0; c < kColors; ++c) {
      if (!(present & (1u << c))) continue;
      if (!first) *out += '$';  // back to the strip's start for the next colour
      first = false;
      *out += '#';
      append_number(out, c);
      const uint8_t* b = &bits[static_cast<size_t>(c) * width];
      int end = width;
      while (end > 0 && b[end - 1] == 0) --end;
      for (int x = 0; x < end;) {
        int n = 1;
        while (x + n < end && b[x + n] == b[x]) ++n;
        const char sixel = static_cast<char>('?' + b[x]);
        if (n >= 4) {
          *out += '!';
          append_number(out, n);
          *out += sixel;
        } else {
          out->append(static_cast<size_t>(n), sixel);
        }
        x += n;
      }
    }
    ++strips;
  }
  *out += "\033\\";
  return true;
}

void append_kitty(const uint8_t* image, const uint8_t* before, int stride, int width, int height,
                  int cols, int rows, int id, std::string* out) {
  // The palette: the transparent entry first, then the colours used.
  int entry[kColors];
  std::fill(entry, entry + kColors, -1);
  Rgb palette[kColors + 1];
  int colors = 0;
  if (before) palette[colors++] = {0, 0, 0};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const size_t i = static_cast<size_t>(y) * stride + x;
      const int c = image[i] & (kColors - 1);
      if ((before && image[i] == before[i]) || entry[c] >= 0) continue;
      entry[c] = colors;
      palette[colors++] = kPalette[c];
    }
  const int depth = colors <= 2 ? 1 : colors <= 4 ? 2 : colors <= 16 ? 4 : 8;
  const size_t row_bytes = (static_cast<size_t>(width) * depth + 7) / 8;
  std::vector<uint8_t> packed(row_bytes * height, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const size_t i = static_cast<size_t>(y) * stride + x;
      if (before && image[i] == before[i]) continue;  // entry 0: transparent
      const unsigned v = static_cast<unsigned>(entry[image[i] & (kColors - 1)]);
      const size_t bit = static_cast<size_t>(x) * depth;
      packed[y * row_bytes + bit / 8] |= static_cast<uint8_t>(v << (8 - depth - bit % 8));
    }
  std::vector<uint8_t> png;
  if (!encode_png(packed.data(), row_bytes, width, height, depth, palette, colors,
                  before != nullptr, &png, nullptr))
    return;
  std::string data;
  append_base64(png.data(), png.size(), &data);
  char head[128];
  std::snprintf(head, sizeof head, "\033_Ga=T,f=100,c=%d,r=%d,i=%d,z=%d,C=1,q=2,", cols, rows, id,
                id);
  for (size_t start = 0; start < data.size() || start == 0; start += kKittyChunk) {
    const bool last = start + kKittyChunk >= data.size();
    *out += start == 0 ? head : "\033_G";
    *out += last ? "m=0;" : "m=1;";
    out->append(data, start, kKittyChunk);
    *out += "\033\\";
  }
}

}  // namespace platform
