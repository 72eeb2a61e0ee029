// Characters in the symbol picture: the texts' places in cells, and the
// cells whose pixels are a straight line, drawn as box-drawing characters.
#include "term_chars.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "screen.h"

namespace platform {
namespace {

// How far from its own cell a marker may be moved, in cells either way.
constexpr int kMarkerReach = 2;

bool printable(const std::string& s) {
  for (unsigned char c : s)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

}  // namespace

namespace {

// A text as it is to be written: its characters, and where they go.
struct Written {
  std::string chars;  // without the blanks at its ends
  size_t first = 0;   // where they start in the text
  int row = 0, col = 0;
  bool marker = false;
};

// The row of a text's middle, and its first column by its alignment: a
// left-aligned text starts at the cell edge nearest its left edge, a
// right-aligned one ends at the one nearest its right edge, a centred one
// is centred on its box. Without the box it was set in, on its lit pixels.
void natural_place(const ScreenText& t, int n, double cell_w, double cell_h, int cols, int rows,
                   Written* w) {
  const bool set = t.set_width > 0 && t.set_height > 0;
  const double fy = set ? (t.set_y + t.set_height / 2.0) / cell_h : (t.y + t.height / 2.0) / cell_h;
  w->row = std::clamp(static_cast<int>(fy), 0, rows - 1);
  int start;
  if (set && t.align == ScreenText::kAlignStart)
    start = static_cast<int>(std::lround(t.set_x / cell_w)) + static_cast<int>(w->first);
  else if (set && t.align == ScreenText::kAlignEnd)
    start = static_cast<int>(std::lround((t.set_x + t.set_width) / cell_w)) -
            static_cast<int>(t.text.size() - w->first);
  else
    start = static_cast<int>(std::lround((t.x + t.width / 2.0) / cell_w - n / 2.0));
  w->col = std::clamp(start, 0, cols - n);
}

// Texts that are lines of one column: left-aligned at one left edge, each
// below the last by at most kLineGap of its heights, in the order drawn.
constexpr int kLineGap = 3;
bool next_line(const ScreenText& above, const ScreenText& t) {
  return above.align == ScreenText::kAlignStart && t.align == ScreenText::kAlignStart &&
         above.set_width > 0 && t.set_width > 0 && t.set_x == above.set_x &&
         t.set_y > above.set_y && t.set_y - above.set_y <= kLineGap * above.set_height;
}

// Runs of blanks as one.
std::string compact(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c != ' ' || out.empty() || out.back() != ' ') out += c;
  return out;
}

// Pieces of at most `width` characters, cut at blanks where it can.
std::vector<std::string> wrap(const std::string& s, int width) {
  std::vector<std::string> pieces;
  size_t at = 0;
  while (s.size() - at > static_cast<size_t>(width)) {
    size_t cut = s.rfind(' ', at + static_cast<size_t>(width));
    if (cut == std::string::npos || cut <= at) cut = at + static_cast<size_t>(width);
    pieces.push_back(s.substr(at, cut - at));
    at = cut;
    while (at < s.size() && s[at] == ' ') ++at;
  }
  if (at < s.size()) pieces.push_back(s.substr(at));
  return pieces;
}

// One row of a column laid out anew: pieces of its lines, side by side.
struct ColumnRow {
  std::vector<std::pair<int, std::string>> parts;  // (line, characters)
  int size = 0;
};

// Lays out lines (texts' characters) in at most `rows` rows of `width`:
// each in a row of its own, cut at blanks where longer than the width;
// where that takes too many rows, their blanks compacted and short lines
// side by side (then any that fit); where even that is too many, the
// first lines give way to the last.
std::vector<ColumnRow> lay_out_column(const std::vector<std::string>& lines, int width, int rows) {
  std::vector<ColumnRow> out;
  for (size_t i = 0; i < lines.size(); ++i)
    for (const std::string& piece : wrap(lines[i], width))
      out.push_back({{{static_cast<int>(i), piece}}, static_cast<int>(piece.size())});
  if (static_cast<int>(out.size()) <= rows) return out;
  for (size_t from = 0; from < lines.size(); ++from)
    for (const bool only_short : {true, false}) {
      out.clear();
      bool open = false;  // the last row may take another line beside it
      for (size_t i = from; i < lines.size(); ++i) {
        const std::vector<std::string> pieces = wrap(compact(lines[i]), width);
        const int n = static_cast<int>(pieces.front().size());
        const bool short_line = pieces.size() == 1 && (!only_short || 2 * n <= width);
        if (short_line && open && out.back().size + 2 + n <= width) {
          out.back().parts.push_back({static_cast<int>(i), "  " + pieces.front()});
          out.back().size += 2 + n;
          continue;
        }
        for (const std::string& piece : pieces)
          out.push_back({{{static_cast<int>(i), piece}}, static_cast<int>(piece.size())});
        open = short_line;
      }
      if (static_cast<int>(out.size()) <= rows) return out;
    }
  return {};
}

}  // namespace

std::vector<PlacedChar> place_texts(const std::vector<ScreenText>& texts, int cols, int rows) {
  std::vector<PlacedChar> placed;
  if (cols < 1 || rows < 1) return placed;
  const double cell_w = static_cast<double>(kScreenWidth) / cols;
  const double cell_h = static_cast<double>(kScreenHeight) / rows;

  // Each text's characters at its own place; those not written have none.
  std::vector<Written> written(texts.size());
  std::vector<bool> usable(texts.size(), false);
  for (size_t i = 0; i < texts.size(); ++i) {
    const ScreenText& t = texts[i];
    if (!printable(t.text)) continue;
    const size_t begin = t.text.find_first_not_of(' ');
    if (begin == std::string::npos) continue;
    Written& w = written[i];
    w.first = begin;
    w.chars = t.text.substr(begin, t.text.find_last_not_of(' ') + 1 - begin);
    w.marker = w.chars.size() == 1;
    usable[i] = true;
    if (static_cast<int>(w.chars.size()) <= cols)
      natural_place(t, static_cast<int>(w.chars.size()), cell_w, cell_h, cols, rows, &w);
  }

  // Columns of lines. Where two of a column's lines would share a row, or
  // one is wider than the picture, the column is laid out anew, from its
  // first line's row down to the row before the next text below it.
  // Pieces: (text, row, column, characters).
  struct Piece {
    int text, row, col;
    std::string chars;
  };
  std::vector<Piece> pieces;
  std::vector<bool> in_column(texts.size(), false);
  for (size_t i = 0; i < texts.size();) {
    size_t end = i + 1;
    if (usable[i] && !written[i].marker)
      while (end < texts.size() && usable[end] && !written[end].marker &&
             next_line(texts[end - 1], texts[end]))
        ++end;
    if (end - i < 2) {
      i = end;
      continue;
    }
    const int left = static_cast<int>(std::lround(texts[i].set_x / cell_w));
    const int width = std::max(cols - 2 * left, 1);
    bool fits = true;
    for (size_t k = i; k < end; ++k)
      fits = fits && static_cast<int>(written[k].chars.size()) <= width &&
             (k == i || written[k].row > written[k - 1].row);
    if (!fits) {
      const int top = written[i].row;
      int widest = 1;
      for (size_t k = i; k < end; ++k)
        widest = std::max(widest, static_cast<int>(written[k].chars.size()));
      const int span = std::min(widest, width);
      int bottom = rows;  // the first row it may not take
      for (size_t k = 0; k < texts.size(); ++k) {
        if ((k >= i && k < end) || !usable[k] || written[k].row < top) continue;
        if (written[k].row == top && k < i) continue;
        const int n = static_cast<int>(written[k].chars.size());
        if (n <= cols && written[k].col < left + span && written[k].col + n > left)
          bottom = std::min(bottom, std::max(written[k].row, top + 1));
      }
      std::vector<std::string> lines;
      for (size_t k = i; k < end; ++k) lines.push_back(written[k].chars);
      const std::vector<ColumnRow> laid = lay_out_column(lines, width, bottom - top);
      for (size_t r = 0; r < laid.size(); ++r) {
        int col = left;
        for (const auto& part : laid[r].parts) {
          pieces.push_back(
              {static_cast<int>(i) + part.first, top + static_cast<int>(r), col, part.second});
          col += static_cast<int>(part.second.size());
        }
      }
      for (size_t k = i; k < end; ++k) in_column[k] = true;
    }
    i = end;
  }

  // Per cell: the text that holds it, -1 for none.
  std::vector<int> owner(static_cast<size_t>(cols) * rows, -1);
  std::vector<std::vector<std::pair<int, char>>> cells(texts.size());  // each text's cells
  auto claim = [&](int i, int cell, char ch) {
    const int was = owner[static_cast<size_t>(cell)];
    if (was >= 0 && was != i) {
      for (const auto& c : cells[static_cast<size_t>(was)])
        owner[static_cast<size_t>(c.first)] = -1;
      cells[static_cast<size_t>(was)].clear();
    }
    owner[static_cast<size_t>(cell)] = i;
    cells[static_cast<size_t>(i)].push_back({cell, ch});
  };

  size_t next_piece = 0;
  for (size_t i = 0; i < texts.size(); ++i) {
    if (!usable[i]) continue;
    const Written& w = written[i];
    const int n = static_cast<int>(w.chars.size());
    if (in_column[i]) {
      // The column's pieces go in with its first line, in its order.
      for (; next_piece < pieces.size() && pieces[next_piece].text <= static_cast<int>(i);
           ++next_piece) {
        const Piece& p = pieces[next_piece];
        for (size_t k = 0; k < p.chars.size(); ++k)
          if (p.col + static_cast<int>(k) < cols)
            claim(p.text, p.row * cols + p.col + static_cast<int>(k), p.chars[k]);
      }
      continue;
    }
    if (n > cols) continue;
    // Right after another text in its row that it stands apart from on the
    // screen (a counter after its label), it keeps a blank between them.
    auto apart = [&](int row, int col) {
      const int before = col > 0 ? owner[static_cast<size_t>(row * cols + col - 1)] : -1;
      return before >= 0 && !written[static_cast<size_t>(before)].marker && col + n < cols &&
             texts[static_cast<size_t>(before)].x + texts[static_cast<size_t>(before)].width <
                 texts[i].x &&
             owner[static_cast<size_t>(row * cols + col + n)] < 0;
    };
    if (!w.marker) {
      const int col = w.col + (apart(w.row, w.col) ? 1 : 0);
      for (int k = 0; k < n; ++k) claim(static_cast<int>(i), w.row * cols + col + k, w.chars[k]);
      continue;
    }
    // A marker: its own cell, else the free cell whose middle is nearest
    // its own, in pixels.
    const ScreenText& t = texts[i];
    const double fx = (t.x + t.width / 2.0) / cell_w, fy = (t.y + t.height / 2.0) / cell_h;
    const int row = std::clamp(static_cast<int>(fy), 0, rows - 1);
    const int col = std::clamp(static_cast<int>(fx), 0, cols - 1);
    auto free_for_marker = [&](int cell) {
      const int held = owner[static_cast<size_t>(cell)];
      return held < 0 || !written[static_cast<size_t>(held)].marker;
    };
    const int own = row * cols + col;
    int best = free_for_marker(own) ? own : -1;
    double best_distance = 0;
    for (int r = std::max(row - kMarkerReach, 0); r <= std::min(row + kMarkerReach, rows - 1); ++r)
      for (int c = std::max(col - kMarkerReach, 0);
           best != own && c <= std::min(col + kMarkerReach, cols - 1); ++c) {
        if (!free_for_marker(r * cols + c)) continue;
        const double dx = (c + 0.5 - fx) * cell_w, dy = (r + 0.5 - fy) * cell_h;
        const double distance = dx * dx + dy * dy;
        if (best < 0 || distance < best_distance) best = r * cols + c, best_distance = distance;
      }
    if (best >= 0 && apart(best / cols, best % cols)) ++best;
    if (best >= 0) claim(static_cast<int>(i), best, w.chars[0]);
  }

  for (size_t i = 0; i < texts.size(); ++i)
    for (const auto& c : cells[i])
      placed.push_back(
          {c.first % cols, c.first / cols, c.second, texts[i].color, static_cast<int>(i)});
  return placed;
}

void erase_texts(const std::vector<ScreenText>& texts, const std::vector<PlacedChar>& placed,
                 uint8_t* screen) {
  auto pixel = [&](int x, int y) -> uint8_t& {
    return screen[static_cast<size_t>(y) * kScreenWidth + x];
  };
  std::vector<bool> done(texts.size(), false);
  for (const PlacedChar& p : placed) {
    if (done[static_cast<size_t>(p.text)]) continue;
    done[static_cast<size_t>(p.text)] = true;
    const ScreenText& t = texts[static_cast<size_t>(p.text)];
    int counts[kColors] = {};
    const int x0 = std::max(t.x - 1, 0), x1 = std::min(t.x + t.width, kScreenWidth - 1);
    const int y0 = std::max(t.y - 1, 0), y1 = std::min(t.y + t.height, kScreenHeight - 1);
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) ++counts[pixel(x, y) & (kColors - 1)];
    counts[t.color & (kColors - 1)] = 0;
    const uint8_t paper = static_cast<uint8_t>(std::max_element(counts, counts + kColors) - counts);
    // Of the text's colour and not lit by it: a line the text was drawn over.
    auto line_at = [&](int x, int y) {
      if (x < 0 || y < 0 || x >= kScreenWidth || y >= kScreenHeight) return false;
      const bool own = x >= t.x && y >= t.y && x < t.x + t.width && y < t.y + t.height &&
                       t.lit_at(x - t.x, y - t.y);
      return !own && pixel(x, y) == t.color;
    };
    for (int y = 0; y < t.height; ++y)
      for (int x = 0; x < t.width; ++x) {
        if (!t.lit_at(x, y)) continue;
        const int sx = t.x + x, sy = t.y + y;
        if ((line_at(sx - 1, sy) && line_at(sx + 1, sy)) ||
            (line_at(sx, sy - 1) && line_at(sx, sy + 1)))
          continue;
        pixel(sx, sy) = paper;
      }
  }
}

uint32_t line_glyph(const uint8_t* screen, int x0, int x1, int y0, int y1, uint8_t* ink,
                    uint8_t* paper) {
  if (x1 - x0 < 2 || y1 - y0 < 2) return 0;
  auto color = [&](int x, int y) { return screen[static_cast<size_t>(y) * kScreenWidth + x]; };
  // Two colours, the commoner the paper.
  int counts[kColors] = {};
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) ++counts[color(x, y) & (kColors - 1)];
  int a = -1, b = -1;
  for (int c = 0; c < kColors; ++c) {
    if (!counts[c]) continue;
    if (b >= 0) return 0;
    (a < 0 ? a : b) = c;
  }
  if (b < 0) return 0;
  if (counts[a] < counts[b]) std::swap(a, b);
  const uint8_t line = static_cast<uint8_t>(b);
  auto at = [&](int x, int y) { return color(x, y) == line; };
  // Beyond the cell, in the cells around it.
  auto beyond = [&](int x, int y) {
    return x >= 0 && y >= 0 && x < kScreenWidth && y < kScreenHeight && at(x, y);
  };

  // The row and the column with the most ink, and whether all of it is on them.
  int row = y0, row_ink = -1, col = x0, col_ink = -1;
  for (int y = y0; y < y1; ++y) {
    int n = 0;
    for (int x = x0; x < x1; ++x) n += at(x, y);
    if (n > row_ink) row = y, row_ink = n;
  }
  for (int x = x0; x < x1; ++x) {
    int n = 0;
    for (int y = y0; y < y1; ++y) n += at(x, y);
    if (n > col_ink) col = x, col_ink = n;
  }
  bool on_row = true, on_col = true;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      if (!at(x, y)) continue;
      if (y != row && x != col) return 0;
      on_row = on_row && y == row;
      on_col = on_col && x == col;
    }
  // The one run of ink along the row (across) or down the column through
  // `through`, as [lo, hi]; false when there is none there, or more pieces.
  auto run = [&](bool across, int through, int* lo, int* hi) {
    const int first = across ? x0 : y0, end = across ? x1 : y1;
    auto ink_at = [&](int k) { return across ? at(k, row) : at(col, k); };
    if (!ink_at(through)) return false;
    *lo = *hi = through;
    while (*lo > first && ink_at(*lo - 1)) --*lo;
    while (*hi < end - 1 && ink_at(*hi + 1)) ++*hi;
    for (int k = first; k < end; ++k)
      if (ink_at(k) && (k < *lo || k > *hi)) return false;
    return true;
  };
  // Where a line of the cell beside ends on this one's edge, once: its
  // place along the run, else -1.
  auto met_at = [&](bool across, int lo, int hi, int dx, int dy) {
    int n = 0, where = -1;
    for (int k = lo; k <= hi; ++k)
      if (across ? beyond(k + dx, row + dy) : beyond(col + dx, k + dy)) ++n, where = k;
    return n == 1 ? where : -1;
  };
  enum { kLeft = 1, kRight = 2, kUp = 4, kDown = 8 };
  int arms = 0;
  if (on_row || on_col) {
    // Straight: it reaches an edge, and when only one, over half the cell.
    const bool across = on_row && !(on_col && col_ink > row_ink);
    const int first = across ? x0 : y0, end = across ? x1 : y1;
    int from = first;
    while (from < end && !(across ? at(from, row) : at(col, from))) ++from;
    int lo, hi;
    if (from == end || !run(across, from, &lo, &hi)) return 0;
    const bool low = lo == first, high = hi == end - 1;
    if (!low && !high) return 0;
    if (!(low && high) && 2 * (hi - lo + 1) < end - first) return 0;
    // Lines of the cells either side that meet it, and whether it goes on
    // past each end: an end where another line meets it is a corner.
    const int before = across ? (row == y0 ? met_at(true, lo, hi, 0, -1) : -1)
                              : (col == x0 ? met_at(false, lo, hi, -1, 0) : -1);
    const int after = across ? (row == y1 - 1 ? met_at(true, lo, hi, 0, 1) : -1)
                             : (col == x1 - 1 ? met_at(false, lo, hi, 1, 0) : -1);
    const bool past_lo = across ? beyond(lo - 1, row) : beyond(col, lo - 1);
    const bool past_hi = across ? beyond(hi + 1, row) : beyond(col, hi + 1);
    auto corner = [&](int end_at) { return end_at == before || end_at == after; };
    const bool low_arm = low && (past_lo || !corner(lo));
    const bool high_arm = high && (past_hi || !corner(hi));
    if (across)
      arms = (low_arm ? kLeft : 0) | (high_arm ? kRight : 0) | (before >= 0 ? kUp : 0) |
             (after >= 0 ? kDown : 0);
    else
      arms = (low_arm ? kUp : 0) | (high_arm ? kDown : 0) | (before >= 0 ? kLeft : 0) |
             (after >= 0 ? kRight : 0);
    if (__builtin_popcount(static_cast<unsigned>(arms)) < 1) return 0;
  } else {
    // Two lines that meet where the row and the column cross, each piece
    // from there running to the edge.
    int left, right, top, bottom;
    if (!run(true, col, &left, &right) || !run(false, row, &top, &bottom)) return 0;
    if ((left != col && left != x0) || (right != col && right != x1 - 1) ||
        (top != row && top != y0) || (bottom != row && bottom != y1 - 1))
      return 0;
    arms = (left < col || (col == x0 && beyond(x0 - 1, row)) ? kLeft : 0) |
           (right > col || (col == x1 - 1 && beyond(x1, row)) ? kRight : 0) |
           (top < row || (row == y0 && beyond(col, y0 - 1)) ? kUp : 0) |
           (bottom > row || (row == y1 - 1 && beyond(col, y1)) ? kDown : 0);
    if (__builtin_popcount(static_cast<unsigned>(arms)) < 2) return 0;
  }
  // By arms: left 1, right 2, up 4, down 8.
  static const uint32_t kGlyphs[16] = {0,      0x2574, 0x2576, 0x2500, 0x2575, 0x2518,
                                       0x2514, 0x2534, 0x2577, 0x2510, 0x250C, 0x252C,
                                       0x2502, 0x2524, 0x251C, 0x253C};
  *ink = line;
  *paper = static_cast<uint8_t>(a);
  return kGlyphs[arms];
}

}  // namespace platform
