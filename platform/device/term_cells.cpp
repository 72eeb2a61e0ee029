/*
 * Keeps a picture of terminal text as a grid of styled cells and turns the difference between two
 * grids back into terminal text. Text with escape sequences is played into a grid by apply, with
 * sgr tracking the style. append_changes then compares an older grid with a newer one and sends
 * cursor moves, styles and characters only for the cells that need them. Both directions use the
 * same top and left offsets and the same byte order for glyphs, so they must change together.
 */
#include "term_cells.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

// Negative sizes become 0 before the multiplication, where they would otherwise turn into huge
// unsigned counts. Old contents are dropped.
void CellGrid::reset(int width, int height) {
  width_ = width < 0 ? 0 : width;
  height_ = height < 0 ? 0 : height;
  cells_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), Cell());
}

// Each call starts at the grid's top left cell with the default style; cells the text does not
// reach keep what they held.
void CellGrid::apply(const char* text, size_t size, int top, int left) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
  int row = 0, col = 0;
  Cell style;
  size_t i = 0;
  while (i < size) {
    const unsigned char c = s[i];
    if (c == '\n') {
      ++row, col = 0, ++i;
    } else if (c == 0x1B) {
      if (i + 1 >= size || s[i + 1] != '[') {
        i += 2;  // a two-byte escape: nothing a picture uses
        continue;
      }
      size_t j = i + 2;
      std::string params;
      while (j < size && s[j] >= 0x20 && s[j] <= 0x3F) params += static_cast<char>(s[j++]);
      // A sequence cut off by the end of the text is dropped, not carried into the next call.
      if (j >= size) break;
      const unsigned char final_byte = s[j];
      i = j + 1;
      if (final_byte == 'm') {
        sgr(params, &style);
      } else if (final_byte == 'H') {
        const int r = std::atoi(params.c_str());
        const size_t semi = params.find(';');
        const int k = semi == std::string::npos ? 1 : std::atoi(params.c_str() + semi + 1);
        // Cursor positions count from 1 on the whole screen, cells from 0 in the grid: with top 2
        // and left 3, "5;10" is row 2, column 6. The result may be negative.
        row = (r > 0 ? r : 1) - 1 - top;
        col = (k > 0 ? k : 1) - 1 - left;
      } else if (final_byte == 'C') {
        const int n = std::atoi(params.c_str());
        col += n > 0 ? n : 1;
      }
    } else if (c < 0x20) {
      ++i;
    } else {
      // One character: its lead byte and continuation bytes.
      uint32_t glyph = c;
      // Bytes are packed with the first one lowest, so E2 96 80 becomes 0x8096E2; this is not the
      // code point.
      int shift = 8;
      ++i;
      while (i < size && (s[i] & 0xC0) == 0x80 && shift < 32) {
        glyph |= static_cast<uint32_t>(s[i++]) << shift;
        shift += 8;
      }
      // A character outside the grid is dropped but still moves the column, so later ones land
      // where they should.
      if (row >= 0 && row < height_ && col >= 0 && col < width_) {
        Cell& cell = cells_[static_cast<size_t>(row * width_ + col)];
        cell = style;
        cell.glyph = glyph;
      }
      ++col;
    }
  }
}

void CellGrid::sgr(const std::string& params, Cell* style) {
  std::vector<int> p;
  size_t start = 0;
  for (;;) {
    const size_t semi = params.find(';', start);
    // An empty parameter reads as 0, so a bare "m" sequence resets the style.
    p.push_back(std::atoi(params.substr(start, semi - start).c_str()));
    if (semi == std::string::npos) break;
    start = semi + 1;
  }
  for (size_t i = 0; i < p.size(); ++i) {
    const int v = p[i];
    if (v == 0) {
      *style = Cell();
    } else if (v == 1) {
      style->attrs |= Cell::kBold;
    } else if (v == 22) {
      style->attrs &= static_cast<uint8_t>(~Cell::kBold);
    } else if (v == 7) {
      style->attrs |= Cell::kInverse;
    } else if (v == 27) {
      style->attrs &= static_cast<uint8_t>(~Cell::kInverse);
    } else if (v >= 30 && v <= 37) {
      style->fg = {Cell::kBasic, static_cast<uint32_t>(v - 30)};
    } else if (v >= 90 && v <= 97) {
      style->fg = {Cell::kBasic, static_cast<uint32_t>(v - 90 + 8)};
    } else if (v >= 40 && v <= 47) {
      style->bg = {Cell::kBasic, static_cast<uint32_t>(v - 40)};
    } else if (v >= 100 && v <= 107) {
      style->bg = {Cell::kBasic, static_cast<uint32_t>(v - 100 + 8)};
    } else if (v == 39) {
      style->fg = Cell::Color();
    } else if (v == 49) {
      style->bg = Cell::Color();
    } else if (v == 38 || v == 48) {
      Cell::Color color;
      if (i + 2 < p.size() && p[i + 1] == 5) {
        color = {Cell::kIndexed, static_cast<uint32_t>(p[i + 2] & 0xFF)};
        // Steps over the colour's own parameters, which would otherwise be read as attributes: the
        // 1 in 38;5;1 is not bold.
        i += 2;
      } else if (i + 4 < p.size() && p[i + 1] == 2) {
        color = {Cell::kRgb, static_cast<uint32_t>(((p[i + 2] & 0xFF) << 16) |
                                                   ((p[i + 3] & 0xFF) << 8) | (p[i + 4] & 0xFF))};
        i += 4;
      } else {
        // Without a complete colour, the meaning of the remaining parameters is unknown, so they
        // are ignored.
        break;
      }
      (v == 38 ? style->fg : style->bg) = color;
    }
  }
}

namespace {

void append_color(std::string* out, const Cell::Color& color, bool background) {
  char buf[32];
  switch (color.form) {
    case Cell::kDefault:
      return;  // what the reset before it left
    case Cell::kBasic:
      // Values 8 to 15 are the bright colours, with codes of their own: foreground 9 gives 90 - 8
      // + 9 = 91.
      std::snprintf(buf, sizeof buf, ";%u",
                    (color.value < 8 ? (background ? 40 : 30) : (background ? 100 - 8 : 90 - 8)) +
                        color.value);
      break;
    case Cell::kIndexed:
      std::snprintf(buf, sizeof buf, ";%d;5;%u", background ? 48 : 38, color.value);
      break;
    case Cell::kRgb:
      std::snprintf(buf, sizeof buf, ";%d;2;%u;%u;%u", background ? 48 : 38,
                    (color.value >> 16) & 0xFF, (color.value >> 8) & 0xFF, color.value & 0xFF);
      break;
  }
  *out += buf;
}

// Starting from a reset makes each style complete in itself, whatever was set before: bold in
// basic colour 1 is "0;1;31".
void append_style(std::string* out, const Cell& cell) {
  *out += "\033[0";
  if (cell.attrs & Cell::kBold) *out += ";1";
  if (cell.attrs & Cell::kInverse) *out += ";7";
  append_color(out, cell.fg, false);
  append_color(out, cell.bg, true);
  *out += 'm';
}

// Unchanged cells up to this many between two changed ones are sent again:
// cheaper than a cursor move.
constexpr int kMaxGap = 3;

}  // namespace

void append_changes(const CellGrid* from, const CellGrid& to, int top, int left, std::string* out) {
  // Without an older grid of the same size there is nothing to compare, so every cell is sent;
  // from is read only when this is false.
  const bool all = !from || from->width() != to.width() || from->height() != to.height();
  bool styled = false;  // the terminal's attributes are unknown until set
  Cell current;
  for (int row = 0; row < to.height(); ++row) {
    int col = 0;
    while (col < to.width()) {
      if (!all && from->at(col, row) == to.at(col, row)) {
        ++col;
        continue;
      }
      // A run of changed cells, taking in short unchanged gaps.
      int end = col + 1;
      // With changes in columns 0 and 4, the three cells between are sent again in one run; with 0
      // and 5, the fourth unchanged cell ends the run.
      for (int gap = 0; end < to.width() && (all || gap <= kMaxGap); ++end) {
        if (all || !(from->at(end, row) == to.at(end, row))) {
          gap = 0;
        } else if (++gap > kMaxGap) {
          break;
        }
      }
      // Takes back the unchanged cells left at the end of the run, which no later change made
      // worth sending.
      if (!all)
        while (end > col + 1 && from->at(end - 1, row) == to.at(end - 1, row)) --end;
      char move[32];
      std::snprintf(move, sizeof move, "\033[%d;%dH", top + row + 1, left + col + 1);
      *out += move;
      for (; col < end; ++col) {
        const Cell& cell = to.at(col, row);
        // The style last sent carries over between runs and rows, so it is repeated only when it
        // differs.
        if (!styled || !cell.same_style(current)) {
          append_style(out, cell);
          current = cell;
          styled = true;
        }
        for (uint32_t g = cell.glyph; g; g >>= 8) *out += static_cast<char>(g & 0xFF);
      }
    }
  }
  // Leaves the terminal in its default style; when no cell changed, nothing at all is appended.
  if (styled) *out += "\033[0m";
}

}  // namespace platform
