/*
 * Turns a picture of palette indices into terminal escape sequences appended to the caller's
 * string, whole or only where it differs from an earlier picture. The sixel path first scans for
 * the colours in use, since the palette precedes the pixels, then gathers a bit mask per colour
 * and column for six rows at a time and writes the masks as characters. The kitty path renumbers
 * the colours in use, packs the pixels at the smallest depth that holds them and sends a PNG in
 * base64 chunks. Nothing is kept between calls, so the caller supplies the earlier picture.
 */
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

// 24 bytes hold the longest 64-bit value: a sign, 19 digits and the final NUL.
void append_number(std::string* out, long n) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%ld", n);
  *out += buf;
}

void append_base64(const uint8_t* data, size_t size, std::string* out) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (size_t i = 0; i < size; i += 3) {
    // Bytes past the end count as zero, and '=' stands for their digits. A lone 0x4D gives n =
    // 0x4D0000, digits 19 and 16, so "TQ==".
    const uint32_t n = (static_cast<uint32_t>(data[i]) << 16) |
                       (i + 1 < size ? static_cast<uint32_t>(data[i + 1]) << 8 : 0) |
                       (i + 2 < size ? data[i + 2] : 0);
    *out += kDigits[(n >> 18) & 63];
    *out += kDigits[(n >> 12) & 63];
    *out += i + 1 < size ? kDigits[(n >> 6) & 63] : '=';
    *out += i + 2 < size ? kDigits[n & 63] : '=';
  }
}

// A sixel image: the header, the palette of the colours used, and each
// strip of six rows, one colour at a time.
class Sixel {
 public:
  Sixel(const uint8_t* image, const uint8_t* before, int stride, int width, int height,
        std::string* out)
      : image_(image),
        before_(before),
        stride_(stride),
        width_(width),
        height_(height),
        out_(out),
        bits_(static_cast<size_t>(kColors) * width) {}

  bool append() {
    bool used[kColors] = {};
    bool any = false;
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) {
        const size_t i = index(x, y);
        if (paint(i)) used[image_[i] & (kColors - 1)] = any = true;
      }
    // Nothing has been written yet, so `out` is untouched when there is nothing to paint.
    if (!any) return false;
    header(used);
    int strips = 0;  // strips ended and not yet moved past
    for (int y0 = 0; y0 < height_; y0 += 6) {
      const unsigned present = fill_strip(y0);
      if (present) {
        // Moves down are held back until a strip has something to paint. If the first two strips
        // are empty, the third writes "--"; empty strips at the end write nothing.
        out_->append(static_cast<size_t>(strips), '-');  // down to this strip
        strips = 0;
      }
      bool first = true;
      for (int c = 0; c < kColors; ++c) {
        if (!(present & (1u << c))) continue;
        if (!first) *out_ += '$';  // back to the strip's start for the next colour
        first = false;
        colour_row(c);
      }
      ++strips;
    }
    *out_ += "\033\\";
    return true;
  }

 private:
  size_t index(int x, int y) const { return static_cast<size_t>(y) * stride_ + x; }
  // Whole bytes are compared, though the colour is taken from the masked index alone.
  bool paint(size_t i) const { return !before_ || image_[i] != before_[i]; }

  void header(const bool* used) {
    *out_ += "\033P0;1;0q\"1;1;";
    append_number(out_, width_);
    *out_ += ';';
    append_number(out_, height_);
    for (int c = 0; c < kColors; ++c) {
      if (!used[c]) continue;
      *out_ += '#';
      append_number(out_, c);
      *out_ += ";2";
      for (uint8_t v : {kPalette[c].r, kPalette[c].g, kPalette[c].b}) {
        *out_ += ';';
        // Sixel wants 0 to 100. Adding 127 rounds to the nearest: 170 gives 17127 / 255 = 67.
        append_number(out_, (v * 100 + 127) / 255);
      }
    }
  }

  // Each colour's sixels of the strip from row y0; the colours in it.
  unsigned fill_strip(int y0) {
    // The bits are or-ed in below, so what the last strip left would be painted again here.
    std::fill(bits_.begin(), bits_.end(), 0);
    unsigned present = 0;
    for (int k = 0; k < 6 && y0 + k < height_; ++k) {
      for (int x = 0; x < width_; ++x) {
        const size_t i = index(x, y0 + k);
        if (!paint(i)) continue;
        const int c = image_[i] & (kColors - 1);
        bits_[static_cast<size_t>(c) * width_ + x] |= static_cast<uint8_t>(1 << k);
        // One bit per colour, which needs kColors to fit the bits of an unsigned.
        present |= 1u << c;
      }
    }
    return present;
  }

  // Colour c's sixels along the strip, runs of four or more repeated.
  void colour_row(int c) {
    *out_ += '#';
    append_number(out_, c);
    const uint8_t* b = &bits_[static_cast<size_t>(c) * width_];
    // Clear columns at the end need no output, as the next '$' or '-' goes back to the left edge
    // anyway.
    int end = width_;
    while (end > 0 && b[end - 1] == 0) --end;
    for (int x = 0; x < end;) {
      int n = 1;
      while (x + n < end && b[x + n] == b[x]) ++n;
      // Bit 0 is the top row. Rows 0 and 2 set make 5, and '?' + 5 is 'D'; six set bits reach '~'.
      const char sixel = static_cast<char>('?' + b[x]);
      // A run of three would take as many bytes as "!3" and the character, so repeating pays from
      // four.
      if (n >= 4) {
        *out_ += '!';
        append_number(out_, n);
        *out_ += sixel;
      } else {
        out_->append(static_cast<size_t>(n), sixel);
      }
      x += n;
    }
  }

  const uint8_t* image_;
  const uint8_t* before_;
  const int stride_, width_, height_;
  std::string* out_;
  // One row of bytes per colour, one byte per column, reused for each strip.
  std::vector<uint8_t> bits_;
};

}  // namespace

bool append_sixel(const uint8_t* image, const uint8_t* before, int stride, int width, int height,
                  std::string* out) {
  return Sixel(image, before, stride, width, height, out).append();
}

void append_kitty(const uint8_t* image, const uint8_t* before, int stride, int width, int height,
                  int cols, int rows, int id, std::string* out) {
  // The palette: the transparent entry first, then the colours used.
  int entry[kColors];
  // -1 marks a colour not met yet; the others are numbered in the order they are first seen.
  std::fill(entry, entry + kColors, -1);
  Rgb palette[kColors + 1];
  int colors = 0;
  // Takes entry 0 before any colour can, so real colours start at 1 and zeroed pixels stay
  // transparent.
  if (before) palette[colors++] = {0, 0, 0};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const size_t i = static_cast<size_t>(y) * stride + x;
      const int c = image[i] & (kColors - 1);
      if ((before && image[i] == before[i]) || entry[c] >= 0) continue;
      entry[c] = colors;
      palette[colors++] = kPalette[c];
    }
  // PNG allows palette depths of 1, 2, 4 and 8 only. The transparent entry counts too: with it, 16
  // colours make 17 entries and need 8 bits.
  const int depth = colors <= 2 ? 1 : colors <= 4 ? 2 : colors <= 16 ? 4 : 8;
  const size_t row_bytes = (static_cast<size_t>(width) * depth + 7) / 8;
  std::vector<uint8_t> packed(row_bytes * height, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const size_t i = static_cast<size_t>(y) * stride + x;
      if (before && image[i] == before[i]) continue;  // entry 0: transparent
      const unsigned v = static_cast<unsigned>(entry[image[i] & (kColors - 1)]);
      const size_t bit = static_cast<size_t>(x) * depth;
      // The leftmost pixel sits in the highest bits. At depth 2, x = 5 starts at bit 10: byte 1,
      // shifted left by 8 - 2 - 2 = 4.
      packed[y * row_bytes + bit / 8] |= static_cast<uint8_t>(v << (8 - depth - bit % 8));
    }
  std::vector<uint8_t> png;
  if (!encode_png(packed.data(), row_bytes, width, height, depth, palette, colors,
                  before != nullptr, &png, nullptr))
    return;
  std::string data;
  append_base64(png.data(), png.size(), &data);
  char head[128];
  // The id is also the z-index, so a later image covers earlier ones only if its id is higher.
  std::snprintf(head, sizeof head, "\033_Ga=T,f=100,c=%d,r=%d,i=%d,z=%d,C=1,q=2,", cols, rows, id,
                id);
  // The keys go with the first chunk alone, and m=1 says more follow. 10000 bytes go as 4096, 4096
  // and 1808. The chunk size is a multiple of 4, so no base64 group is split.
  for (size_t start = 0; start < data.size() || start == 0; start += kKittyChunk) {
    const bool last = start + kKittyChunk >= data.size();
    *out += start == 0 ? head : "\033_G";
    *out += last ? "m=0;" : "m=1;";
    out->append(data, start, kKittyChunk);
    *out += "\033\\";
  }
}

}  // namespace platform
