// The symbol picture as a grid of terminal cells, so a new picture can be
// sent as the cells that changed rather than as whole rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct Cell {
  // A colour as the terminal is told it: its form decides how it is sent.
  enum ColorForm : uint8_t { kDefault, kBasic /* 30-37, 90-97 */, kIndexed /* 38;5 */, kRgb };
  struct Color {
    ColorForm form = kDefault;
    uint32_t value = 0;  // index, or 0xRRGGBB
    bool operator==(const Color& o) const { return form == o.form && value == o.value; }
  };
  enum : uint8_t { kBold = 1, kInverse = 2 };

  uint32_t glyph = ' ';  // the character's UTF-8 bytes, first byte lowest
  Color fg, bg;
  uint8_t attrs = 0;

  bool same_style(const Cell& o) const { return fg == o.fg && bg == o.bg && attrs == o.attrs; }
  bool operator==(const Cell& o) const { return glyph == o.glyph && same_style(o); }
};

// The glyph field for a code point.
uint32_t utf8_glyph(uint32_t code_point);

// Makes cells that look alike equal: the foreground of a blank and the
// background of a full block are never seen, and a glyph drawn in its own
// background is a blank.
Cell as_seen(Cell cell);

class CellGrid {
 public:
  void reset(int width, int height);  // all blank
  int width() const { return width_; }
  int height() const { return height_; }
  const Cell& at(int col, int row) const { return cells_[static_cast<size_t>(row * width_ + col)]; }
  Cell& at(int col, int row) { return cells_[static_cast<size_t>(row * width_ + col)]; }

 private:
  int width_ = 0, height_ = 0;
  std::vector<Cell> cells_;
};

// Appends the output that turns `from` into `to` on a terminal showing the
// picture at (top, left), 0-based: cursor moves to each run of changed cells
// and the cells themselves. Without `from` (or of another size) every cell is
// sent. Ends with the attributes reset.
void append_changes(const CellGrid* from, const CellGrid& to, int top, int left, std::string* out);

}  // namespace platform
