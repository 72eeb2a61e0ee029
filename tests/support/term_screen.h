// A small terminal for the tests: it plays the terminal device's output
// onto cells (characters, SGR colours, cursor moves, clears) and pixels
// (sixel images, kitty images in z order), so that what a real terminal
// would show can be compared.
#pragma once

#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "device/terminal/term_cells.h"

namespace testing_support {

using platform::Cell;
using platform::CellGrid;

// Plays a terminal's output and keeps what it would show. play() walks the bytes and hands
// characters to put(), control sequences to csi() and images to sixel() or kitty(); they all share
// the cursor in row_ and col_, which is also where an image's top left corner goes. Text and
// sixels change cells_ and pixels_ at once, while kitty images wait in placements_ until pixels()
// lays them on top. State lasts from one play() to the next, but an escape sequence cut off at the
// end of a call is dropped, not resumed.
class TermScreen {
 public:
  // The sizes are in cells, then in pixels per cell: 80 x 24 with the defaults gives 800 x 480
  // pixels. clear() sizes both stores, so it must come before anything is drawn.
  TermScreen(int cols, int rows, int cell_width = 10, int cell_height = 20)
      : cols_(cols), rows_(rows), cw_(cell_width), ch_(cell_height) {
    clear();
  }

  void play(const std::string& bytes) {
    const unsigned char* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t size = bytes.size();
    size_t i = 0;
    while (i < size) {
      const unsigned char c = s[i];
      if (c == 0x1B && i + 1 < size && s[i + 1] == '[') {
        size_t j = i + 2;
        // The parameters are the bytes up to the final one, which names the command: ESC [ 2;11H
        // gives "2;11" and 'H'.
        std::string params;
        while (j < size && s[j] >= 0x20 && s[j] <= 0x3F) params += static_cast<char>(s[j++]);
        if (j >= size) return;
        csi(params, s[j]);
        i = j + 1;
      } else if (c == 0x1B && i + 1 < size && (s[i + 1] == 'P' || s[i + 1] == '_')) {
        // An image's body ends at ESC \, and both marks are left out of it.
        const size_t end = bytes.find("\x1b\\", i + 2);
        if (end == std::string::npos) return;
        const std::string body = bytes.substr(i + 2, end - i - 2);
        if (s[i + 1] == 'P')
          sixel(body);
        else
          kitty(body);
        i = end + 2;
      } else if (c == 0x1B) {
        i += 2;  // a two-byte escape: nothing a picture uses
      } else if (c == '\r') {
        col_ = 0, ++i;
      } else if (c == '\n') {
        // A line feed also returns to column 0. Nothing scrolls: the row may pass the last one,
        // where put() draws nothing.
        col_ = 0, ++row_, ++i;
      } else if (c < 0x20) {
        ++i;  // CAN and other controls
      } else {
        // One character: its lead byte and continuation bytes.
        uint32_t glyph = c;
        // Bytes are packed with the first one lowest, as the test's cell() does: E2 96 80 becomes
        // 0x8096E2. The limit of 32 bits allows four bytes at most.
        int shift = 8;
        ++i;
        while (i < size && (s[i] & 0xC0) == 0x80 && shift < 32) {
          glyph |= static_cast<uint32_t>(s[i++]) << shift;
          shift += 8;
        }
        put(glyph);
      }
    }
  }

  const CellGrid& cells() const { return cells_; }
  // The text cells as they look (see as_seen).
  CellGrid seen_cells() const {
    CellGrid g = cells_;
    for (int r = 0; r < rows_; ++r)
      for (int c = 0; c < cols_; ++c) g.at(c, r) = platform::as_seen(g.at(c, r));
    return g;
  }
  // Sixel pixels with the kitty images over them, 0xRRGGBB.
  std::vector<uint32_t> pixels() const {
    std::vector<uint32_t> out = pixels_;
    // Sorted by pointer to spare copying the images. The sort is stable, so of two images with
    // equal z the one that came later is on top.
    std::vector<const Placement*> order;
    for (const Placement& p : placements_) order.push_back(&p);
    std::stable_sort(order.begin(), order.end(),
                     [](const Placement* a, const Placement* b) { return a->z < b->z; });
    for (const Placement* p : order)
      for (int y = 0; y < p->height; ++y)
        for (int x = 0; x < p->width; ++x) {
          const int px = p->x + x, py = p->y + y;
          // The parts beyond the right and bottom edges are cut off, and a transparent pixel
          // leaves what lower images or sixels put there.
          if (px < width() && py < height() && p->rgb[y * p->width + x] != kClear)
            out[py * width() + px] = p->rgb[y * p->width + x];
        }
    return out;
  }
  int width() const { return cols_ * cw_; }
  int height() const { return rows_ * ch_; }
  int sixel_images() const { return sixels_; }
  int kitty_images() const { return kitties_; }
  bool alternate_screen() const { return alternate_; }
  bool cursor_hidden() const { return cursor_hidden_; }
  // Something wrong in the output: an image not on the cell grid, a bad payload.
  const std::string& fault() const { return fault_; }

 private:
  // The top byte is set, so it can't equal a 0xRRGGBB colour.
  static constexpr uint32_t kClear = 0xFF000000u;  // a transparent kitty pixel

  // An image's place and size in pixels, with its colours row by row, width * height of them.
  struct Placement {
    int x, y, width, height, z;
    std::vector<uint32_t> rgb;
  };

  // Does no bounds check: callers make sure that x and y are on the screen.
  uint32_t& pixel(int x, int y) { return pixels_[static_cast<size_t>(y) * width() + x]; }

  // Off the grid nothing is drawn and lines don't wrap, but the column still advances and the
  // glyph is still remembered for REP.
  void put(uint32_t glyph) {
    if (row_ >= 0 && row_ < rows_ && col_ >= 0 && col_ < cols_) {
      Cell& cell = cells_.at(col_, row_);
      // The style is copied whole, so it must come before the glyph, which it would overwrite.
      cell = style_;
      cell.glyph = glyph;
      // Text covers the pixels of its cell.
      for (int y = 0; y < ch_; ++y)
        for (int x = 0; x < cw_; ++x) pixel(col_ * cw_ + x, row_ * ch_ + y) = 0;
    }
    last_glyph_ = glyph;
    ++col_;
  }

  // The cursor, the style and the kitty images stay as they are; images go only by their own
  // delete command.
  void clear() {
    cells_.reset(cols_, rows_);
    pixels_.assign(static_cast<size_t>(width()) * height(), 0);
  }

  // Splits at ';', an empty field counting as 0. There is at least one number even for "", which
  // gives {0}, so csi() can read p[0] unchecked.
  static std::vector<int> numbers(const std::string& params) {
    std::vector<int> p;
    size_t start = 0;
    for (;;) {
      const size_t semi = params.find(';', start);
      p.push_back(std::atoi(params.substr(start, semi - start).c_str()));
      if (semi == std::string::npos) break;
      start = semi + 1;
    }
    return p;
  }

  void csi(const std::string& params, unsigned char final_byte) {
    if (!params.empty() && params[0] == '?') {
      const int mode = std::atoi(params.c_str() + 1);
      const bool set = final_byte == 'h';
      if (mode == 1049) {
        alternate_ = set;
        // Entering the alternate screen blanks it. Leaving only lowers the flag, so the last
        // picture can still be read.
        if (set) clear();
      }
      if (mode == 25) cursor_hidden_ = !set;
      return;
    }
    const std::vector<int> p = numbers(params);
    if (final_byte == 'm') {
      sgr(p);
    } else if (final_byte == 'H') {
      // Positions count from 1 and a missing or zero one means 1: "2;11" is row 1, column 10 here,
      // and no parameters mean the top left cell.
      row_ = (p[0] > 0 ? p[0] : 1) - 1;
      col_ = (p.size() > 1 && p[1] > 0 ? p[1] : 1) - 1;
    } else if (final_byte == 'C') {
      // Moves without writing, so the cells passed over keep what they show.
      col_ += p[0] > 0 ? p[0] : 1;
    } else if (final_byte == 'b') {
      // REP: the last character again.
      for (int n = p[0] > 0 ? p[0] : 1; n > 0; --n) put(last_glyph_);
    } else if (final_byte == 'J' && p[0] == 2) {
      clear();
    }
  }

  // Codes apply from left to right to style_, which later characters take until it changes again.
  // ESC [ m arrives as {0} and so resets it.
  void sgr(const std::vector<int>& p) {
    for (size_t i = 0; i < p.size(); ++i) {
      const int v = p[i];
      if (v == 0) {
        style_ = Cell();
      } else if (v == 1) {
        style_.attrs |= Cell::kBold;
      } else if (v == 7) {
        style_.attrs |= Cell::kInverse;
      } else if (v >= 30 && v <= 37) {
        style_.fg = {Cell::kBasic, static_cast<uint32_t>(v - 30)};
      } else if (v >= 90 && v <= 97) {
        // The bright colours follow the eight plain ones: 94 is basic colour 12.
        style_.fg = {Cell::kBasic, static_cast<uint32_t>(v - 90 + 8)};
      } else if (v >= 40 && v <= 47) {
        style_.bg = {Cell::kBasic, static_cast<uint32_t>(v - 40)};
      } else if (v >= 100 && v <= 107) {
        style_.bg = {Cell::kBasic, static_cast<uint32_t>(v - 100 + 8)};
      } else if (v == 39) {
        style_.fg = Cell::Color();
      } else if (v == 49) {
        style_.bg = Cell::Color();
      } else if (v == 38 || v == 48) {
        Cell::Color color;
        if (i + 2 < p.size() && p[i + 1] == 5) {
          color.form = Cell::kIndexed;
          color.value = static_cast<uint32_t>(p[i + 2] & 0xFF);
          // Steps over the colour's own numbers, which would otherwise be read as codes: the 1 of
          // 38;5;1 would turn on bold.
          i += 2;
        } else if (i + 4 < p.size() && p[i + 1] == 2) {
          const uint32_t r = p[i + 2] & 0xFF, g = p[i + 3] & 0xFF, b = p[i + 4] & 0xFF;
          color.form = Cell::kRgb;
          color.value = r << 16 | g << 8 | b;
          i += 4;
        } else {
          // A colour cut short ends the sequence; the codes before it stay applied.
          return;
        }
        if (v == 38)
          style_.fg = color;
        else
          style_.bg = color;
      }
    }
  }

  // DCS P1;P2;P3 q "Pan;Pad;Ph;Pv #colours data: painted at the cursor,
  // zero bits leaving what is there.
  void sixel(const std::string& body) {
    const size_t q = body.find('q');
    if (q == std::string::npos) return;
    ++sixels_;
    // Each image starts with a black palette of its own; colours don't carry over from the image
    // before.
    uint32_t palette[256] = {};
    int color = 0, x = 0, y = 0;
    const int x0 = col_ * cw_, y0 = row_ * ch_;
    size_t i = q + 1;
    // Reads digits from i and leaves i at the first byte that is none; without digits the result
    // is 0.
    auto number = [&] {
      int v = 0;
      while (i < body.size() && body[i] >= '0' && body[i] <= '9') v = v * 10 + (body[i++] - '0');
      return v;
    };
    // Paints `count` columns of six pixels, bit 0 at the top: '~' - '?' is 63, all six. Blank
    // columns advance x too.
    auto paint = [&](int bits, int count) {
      for (int n = 0; n < count; ++n, ++x)
        for (int b = 0; b < 6; ++b)
          if ((bits >> b) & 1) {
            // Only set bits are checked against the screen, so blank ones may run past its edge
            // without a fault.
            const int px = x0 + x, py = y0 + y + b;
            if (px < width() && py < height())
              pixel(px, py) = palette[color];
            else
              fault_ = "sixel pixels beyond the screen";
          }
    };
    while (i < body.size()) {
      const char c = body[i];
      if (c == '"') {
        ++i;
        // The aspect and size numbers are read past, not used: the data alone decides what is
        // painted.
        for (int k = 0; k < 4; ++k) {
          number();
          if (i < body.size() && body[i] == ';') ++i;
        }
      } else if (c == '#') {
        ++i;
        const int n = number() & 255;
        if (i < body.size() && body[i] == ';') {
          int v[4];
          for (int& k : v) {
            // Skips the ';' in front of each of the four numbers.
            ++i;
            k = number();
          }
          auto level = [](int percent) {
            // Percent to 0..255, rounded: 50 gives 12800 / 100 = 128, and 100 gives 255.
            return static_cast<uint32_t>((percent * 255 + 50) / 100);
          };
          if (v[0] == 2) palette[n] = level(v[1]) << 16 | level(v[2]) << 8 | level(v[3]);
        }
        // Defining a colour selects it as well.
        color = n;
      } else if (c == '!') {
        ++i;
        const int n = number();
        // A repeat count applies to the one data character after it: "!12~" is twelve full
        // columns.
        if (i < body.size()) paint(body[i++] - '?', n);
      } else if (c == '$') {
        // Back to the left edge of the same band, so that another colour can be added to it; '-'
        // goes on to the band six pixels below.
        ++i, x = 0;
      } else if (c == '-') {
        ++i, x = 0, y += 6;
      } else if (c >= '?' && c <= '~') {
        ++i;
        paint(c - '?', 1);
      } else {
        ++i;
      }
    }
  }

  // Characters outside the alphabet, padding included, are skipped.
  static std::vector<uint8_t> from_base64(const std::string& s) {
    std::vector<uint8_t> out;
    uint32_t acc = 0;
    int bits = 0;
    for (char c : s) {
      int v;
      if (c >= 'A' && c <= 'Z')
        v = c - 'A';
      else if (c >= 'a' && c <= 'z')
        v = c - 'a' + 26;
      else if (c >= '0' && c <= '9')
        v = c - '0' + 52;
      else if (c == '+')
        v = 62;
      else if (c == '/')
        v = 63;
      else
        continue;
      acc = acc << 6 | static_cast<uint32_t>(v);
      bits += 6;
      if (bits >= 8) {
        bits -= 8;
        // Takes the oldest eight bits not yet used; the cast drops those above. "TQ" gives 19 << 6
        // | 16 = 1232, and 1232 >> 4 is 77, with four bits left over.
        out.push_back(static_cast<uint8_t>(acc >> bits));
      }
    }
    return out;
  }

  // The value of the first entry with exactly this key, or "" when there is none, which number()
  // in kitty() turns into 0.
  static std::string key_value(const std::string& keys, const std::string& key) {
    for (size_t start = 0; start < keys.size();) {
      size_t comma = keys.find(',', start);
      if (comma == std::string::npos) comma = keys.size();
      const std::string kv = keys.substr(start, comma - start);
      if (kv.compare(0, key.size() + 1, key + "=") == 0) return kv.substr(key.size() + 1);
      start = comma + 1;
    }
    return "";
  }

  // APC G key=value,...;payload: transmit and show (in chunks), delete all.
  void kitty(const std::string& body) {
    if (body.empty() || body[0] != 'G') return;
    const size_t semi = body.find(';');
    const std::string keys = body.substr(1, semi == std::string::npos ? semi : semi - 1);
    // Only the first chunk sets the keys that describe the image; later ones add their payload and
    // say in their own m whether more follows.
    if (!chunked_) keys_ = keys, payload_.clear();
    if (semi != std::string::npos) payload_ += body.substr(semi + 1);
    chunked_ = key_value(keys, "m") == "1";
    // Decoding waits for the last chunk, so the base64 text may be split anywhere.
    if (chunked_) return;
    auto get = [&](const char* key) { return key_value(keys_, key); };
    auto number = [&](const char* key) { return std::atoi(get(key).c_str()); };
    if (get("a") == "d") {
      placements_.clear();
      return;
    }
    if (get("a") != "T") return;
    // Counted before the checks below, so images that end in a fault are included.
    ++kitties_;
    Placement p;
    p.z = number("z");
    p.x = col_ * cw_, p.y = row_ * ch_;
    if (get("f") != "100") {
      fault_ = "kitty image not a PNG: " + keys_;
      return;
    }
    const std::vector<uint8_t> png = from_base64(payload_);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) {
      fault_ = "kitty payload is no PNG";
      return;
    }
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
    const bool read = png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) != 0;
    p.width = static_cast<int>(image.width), p.height = static_cast<int>(image.height);
    png_image_free(&image);
    // The image must fill its c x r cells exactly: with cells 10 pixels wide, c=64 needs a width
    // of 640.
    if (!read || p.width != number("c") * cw_ || p.height != number("r") * ch_) {
      fault_ = "kitty image not on the cell grid: " + keys_;
      return;
    }
    // Transparent pixels (alpha 0) are kept apart: they show what is under them.
    p.rgb.resize(static_cast<size_t>(p.width) * p.height);
    for (size_t k = 0; k < p.rgb.size(); ++k) {
      const uint8_t* d = &rgba[k * 4];
      p.rgb[k] = d[3] == 0 ? kClear : static_cast<uint32_t>(d[0] << 16 | d[1] << 8 | d[2]);
    }
    placements_.push_back(std::move(p));
  }

  int cols_, rows_, cw_, ch_;
  // Counted from 0; the cursor may lie outside the grid.
  int row_ = 0, col_ = 0;
  Cell style_;
  uint32_t last_glyph_ = ' ';
  CellGrid cells_;
  std::vector<uint32_t> pixels_;
  std::vector<Placement> placements_;
  bool chunked_ = false;
  std::string keys_, payload_;
  int sixels_ = 0, kitties_ = 0;
  bool alternate_ = false, cursor_hidden_ = false;
  // Empty until something goes wrong; a later fault replaces an earlier one, and nothing clears
  // it.
  std::string fault_;
};

}  // namespace testing_support
