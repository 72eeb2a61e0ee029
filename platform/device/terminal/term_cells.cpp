/*
 * Turns the difference between two cell grids into terminal escape sequences. utf8_glyph packs a
 * character's bytes into an integer and as_seen folds cells that look the same into one value, so
 * that plain equality can tell whether a cell needs sending. append_changes walks the new grid row
 * by row, finds runs of differing cells and writes a style only where it differs from the last one
 * written.
 */
#include "term_cells.h"

#include <cstdio>

namespace platform {

void CellGrid::reset(int width, int height) {
  width_ = width < 0 ? 0 : width;
  height_ = height < 0 ? 0 : height;
  cells_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), Cell());
}

uint32_t utf8_glyph(uint32_t cp) {
  if (cp < 0x80) return cp;
  // Each later byte is shifted 8 bits further up: 0x2588 is E2 96 88 in UTF-8 and packs to
  // 0x8896E2.
  if (cp < 0x800) return (0xC0 | (cp >> 6)) | (0x80 | (cp & 0x3F)) << 8;
  if (cp < 0x10000)
    return (0xE0 | (cp >> 12)) | (0x80 | ((cp >> 6) & 0x3F)) << 8 | (0x80 | (cp & 0x3F)) << 16;
  return (0xF0 | (cp >> 18)) | (0x80 | ((cp >> 12) & 0x3F)) << 8 |
         (0x80 | ((cp >> 6) & 0x3F)) << 16 | (0x80 | (cp & 0x3F)) << 24;
}

Cell as_seen(Cell cell) {
  static const uint32_t kFullBlock = utf8_glyph(0x2588);
  // Inverse swaps the two colours on screen, so the folding below would not hold.
  if (cell.attrs & Cell::kInverse) return cell;
  // The terminal's own default colours are not known to differ or agree.
  const bool colored = cell.fg.form != Cell::kDefault && cell.bg.form != Cell::kDefault;
  // Order matters: a red block on blue becomes a blank on red here, and the last step then makes
  // its foreground red too, so it equals a red block on green.
  if (colored && cell.glyph == kFullBlock) cell.glyph = ' ', cell.bg = cell.fg;
  if (colored && cell.fg == cell.bg) cell.glyph = ' ';
  if (colored && cell.glyph == ' ') cell.fg = cell.bg;
  return cell;
}

namespace {

void append_color(std::string* out, const Cell::Color& color, bool background) {
  char buf[32];
  switch (color.form) {
    case Cell::kDefault:
      return;  // what the reset before it left
    case Cell::kBasic:
      // Colour 3 gives 33 or 43, and the bright 9 gives 91 or 101.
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
      // With changes in columns 2 and 6, the three between are resent in one run. With 2 and 7,
      // the fourth unchanged cell ends the run, which is then trimmed back to column 2.
      for (int gap = 0; end < to.width() && (all || gap <= kMaxGap); ++end) {
        if (all || !(from->at(end, row) == to.at(end, row))) {
          gap = 0;
        } else if (++gap > kMaxGap) {
          break;
        }
      }
      if (!all)
        while (end > col + 1 && from->at(end - 1, row) == to.at(end - 1, row)) --end;
      char move[32];
      // The terminal counts rows and columns from 1.
      std::snprintf(move, sizeof move, "\033[%d;%dH", top + row + 1, left + col + 1);
      *out += move;
      for (; col < end; ++col) {
        const Cell& cell = to.at(col, row);
        // A cursor move leaves the attributes alone, so the style carries over between runs and
        // rows.
        if (!styled || !cell.same_style(current)) {
          append_style(out, cell);
          current = cell;
          styled = true;
        }
        for (uint32_t g = cell.glyph; g; g >>= 8) *out += static_cast<char>(g & 0xFF);
      }
    }
  }
  if (styled) *out += "\033[0m";
}

}  // namespace platform
