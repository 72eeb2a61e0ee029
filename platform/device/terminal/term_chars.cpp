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

std::vector<PlacedChar> place_texts(const std::vector<ScreenText>& texts, int cols, int rows) {
  std::vector<PlacedChar> placed;
  if (cols < 1 || rows < 1) return placed;
  // Per cell: the text that holds it, -1 for none.
  std::vector<int> owner(static_cast<size_t>(cols) * rows, -1);
  std::vector<std::vector<int>> cells(texts.size());  // each text's cells
  std::vector<size_t> first(texts.size(), 0);         // its first character
  std::vector<bool> marker(texts.size(), false);
  const double cell_w = static_cast<double>(kScreenWidth) / cols;
  const double cell_h = static_cast<double>(kScreenHeight) / rows;

  auto claim = [&](int i, int cell) {
    const int was = owner[static_cast<size_t>(cell)];
    if (was >= 0) {
      for (int c : cells[static_cast<size_t>(was)]) owner[static_cast<size_t>(c)] = -1;
      cells[static_cast<size_t>(was)].clear();
    }
    owner[static_cast<size_t>(cell)] = i;
    cells[static_cast<size_t>(i)].push_back(cell);
  };

  for (size_t i = 0; i < texts.size(); ++i) {
    const ScreenText& t = texts[i];
    if (!printable(t.text)) continue;
    // The box holds the lit pixels: blanks at either end take no place.
    const size_t begin = t.text.find_first_not_of(' ');
    if (begin == std::string::npos) continue;
    const int n = static_cast<int>(t.text.find_last_not_of(' ') + 1 - begin);
    if (n > cols) continue;
    first[i] = begin;
    const double fx = (t.x + t.width / 2.0) / cell_w, fy = (t.y + t.height / 2.0) / cell_h;
    const int row = std::clamp(static_cast<int>(fy), 0, rows - 1);
    if (n > 1) {
      const int start = std::clamp(static_cast<int>(std::lround(fx - n / 2.0)), 0, cols - n);
      for (int k = 0; k < n; ++k) claim(static_cast<int>(i), row * cols + start + k);
      continue;
    }
    // A marker: its own cell, else the free cell whose middle is nearest
    // its own, in pixels.
    marker[i] = true;
    const int col = std::clamp(static_cast<int>(fx), 0, cols - 1);
    auto free_for_marker = [&](int cell) {
      const int held = owner[static_cast<size_t>(cell)];
      return held < 0 || !marker[static_cast<size_t>(held)];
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
    if (best >= 0) claim(static_cast<int>(i), best);
  }

  for (size_t i = 0; i < texts.size(); ++i)
    for (size_t k = 0; k < cells[i].size(); ++k) {
      const int cell = cells[i][k];
      placed.push_back({cell % cols, cell / cols, texts[i].text[first[i] + k], texts[i].color,
                        static_cast<int>(i)});
    }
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
