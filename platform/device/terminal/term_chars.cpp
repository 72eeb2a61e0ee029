// Characters in the symbol picture: the texts' places in cells, and the
// cells whose pixels are a straight line, drawn as box-drawing characters.
#include "term_chars.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "screen/screen.h"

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
  int start = 0;  // the column it would start in, were the picture wide enough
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
  w->start = start;
  w->col = std::clamp(start, 0, std::max(cols - n, 0));
}

// Characters, each with the text it is of.
struct Run {
  std::string chars;
  std::vector<int> of;
  int size() const { return static_cast<int>(chars.size()); }
  void add(const std::string& s, int text) {
    chars += s;
    of.insert(of.end(), s.size(), text);
  }
  void add(const Run& r, size_t from, size_t to) {
    chars.append(r.chars, from, to - from);
    of.insert(of.end(), r.of.begin() + static_cast<long>(from),
              r.of.begin() + static_cast<long>(to));
  }
};

// Runs of blanks as one.
Run compact(const Run& r) {
  Run out;
  for (size_t k = 0; k < r.chars.size(); ++k)
    if (r.chars[k] != ' ' || out.chars.empty() || out.chars.back() != ' ') out.add(r, k, k + 1);
  return out;
}

// Pieces of at most `width` characters, cut at blanks where it can.
std::vector<Run> wrap(const Run& r, int width) {
  std::vector<Run> pieces;
  const std::string& s = r.chars;
  size_t at = 0;
  while (s.size() - at > static_cast<size_t>(width)) {
    size_t cut = s.rfind(' ', at + static_cast<size_t>(width));
    if (cut == std::string::npos || cut <= at) cut = at + static_cast<size_t>(width);
    pieces.emplace_back();
    pieces.back().add(r, at, cut);
    at = cut;
    while (at < s.size() && s[at] == ' ') ++at;
  }
  if (at < s.size()) {
    pieces.emplace_back();
    pieces.back().add(r, at, s.size());
  }
  return pieces;
}

// Lays out lines in at most `rows` rows of `width`: each in a row of its
// own, cut at blanks where longer than the width; where that takes too
// many rows, their blanks compacted and short lines side by side (then any
// that fit); where even that is too many, the first lines give way to the
// last.
std::vector<Run> lay_out_lines(const std::vector<Run>& lines, int width, int rows) {
  std::vector<Run> out;
  for (const Run& line : lines)
    for (Run& piece : wrap(line, width)) out.push_back(std::move(piece));
  if (static_cast<int>(out.size()) <= rows) return out;
  for (size_t from = 0; from < lines.size(); ++from)
    for (const bool only_short : {true, false}) {
      out.clear();
      bool open = false;  // the last row may take another line beside it
      for (size_t i = from; i < lines.size(); ++i) {
        std::vector<Run> pieces = wrap(compact(lines[i]), width);
        const int n = pieces.front().size();
        const bool short_line = pieces.size() == 1 && (!only_short || 2 * n <= width);
        if (short_line && open && out.back().size() + 2 + n <= width) {
          out.back().add("  ", out.back().of.back());
          out.back().add(pieces.front(), 0, pieces.front().chars.size());
          continue;
        }
        for (Run& piece : pieces) out.push_back(std::move(piece));
        open = short_line;
      }
      if (static_cast<int>(out.size()) <= rows) return out;
    }
  return {};
}

// Texts drawn one after another on one pixel row, each right of the last
// and near it (a letter and what it means, a label and its counter) are
// one line; kNear is in the texts' heights.
constexpr int kNear = 3;
bool same_line(const ScreenText& before, const ScreenText& t) {
  const int mid = 2 * before.set_y + before.set_height, t_mid = 2 * t.set_y + t.set_height;
  const int right = before.x + before.width;
  return std::abs(mid - t_mid) <= 4 && t.x >= right && t.x - right <= kNear * before.set_height;
}
// Lines under one another: each below the last by at most kNear of its
// heights, and across the same columns.
bool next_line(int top, int height, int left, int right, const ScreenText& t) {
  return t.set_y > top && t.set_y - top <= kNear * height && t.x < right && left < t.x + t.width;
}

}  // namespace

std::vector<PlacedChar> place_texts(const std::vector<ScreenText>& texts, int cols, int rows) {
  std::vector<PlacedChar> placed;
  if (cols < 1 || rows < 1) return placed;
  const double cell_w = static_cast<double>(kScreenWidth) / cols;
  const double cell_h = static_cast<double>(kScreenHeight) / rows;

  // Each text's characters at its own place; those not written have none.
  std::vector<Written> written(texts.size());
  std::vector<int> usable;  // the texts that can be written, in order
  for (size_t i = 0; i < texts.size(); ++i) {
    const ScreenText& t = texts[i];
    if (!printable(t.text)) continue;
    const size_t begin = t.text.find_first_not_of(' ');
    if (begin == std::string::npos) continue;
    Written& w = written[i];
    w.first = begin;
    w.chars = t.text.substr(begin, t.text.find_last_not_of(' ') + 1 - begin);
    w.marker = w.chars.size() == 1;
    usable.push_back(static_cast<int>(i));
    natural_place(t, static_cast<int>(w.chars.size()), cell_w, cell_h, cols, rows, &w);
  }

  // Lines: texts in a row; those with a left-aligned text of more than one
  // character, under one another, are a stack of lines.
  std::vector<std::vector<int>> lines;
  for (int i : usable) {
    const ScreenText& t = texts[static_cast<size_t>(i)];
    const bool set = t.set_width > 0 && t.set_height > 0;
    if (!lines.empty() && set) {
      const ScreenText& before = texts[static_cast<size_t>(lines.back().back())];
      if (before.set_width > 0 && same_line(before, t)) {
        lines.back().push_back(i);
        continue;
      }
    }
    lines.push_back({i});
  }
  auto stackable = [&](const std::vector<int>& line) {
    for (int i : line) {
      const ScreenText& t = texts[static_cast<size_t>(i)];
      if (t.set_width > 0 && t.align == ScreenText::kAlignStart &&
          !written[static_cast<size_t>(i)].marker)
        return true;
    }
    return false;
  };
  auto line_text = [&](const std::vector<int>& line) {
    Run run;
    for (int i : line) {
      if (!run.chars.empty()) run.add(" ", run.of.back());
      run.add(written[static_cast<size_t>(i)].chars, i);
    }
    return run;
  };

  // Where two lines of a stack would share a row, or one is too wide, the
  // stack is laid out anew from its first line's row down to the next text
  // below it, each line from its first column. Its cells: (text, cell, char).
  struct Laid {
    int text, cell;
    char ch;
  };
  std::vector<Laid> laid;
  std::vector<bool> in_stack(texts.size(), false);
  for (size_t a = 0; a < lines.size();) {
    size_t b = a + 1;
    if (stackable(lines[a])) {
      const ScreenText& first = texts[static_cast<size_t>(lines[a].front())];
      int top = first.set_y, height = first.set_height, left = first.x,
          right = first.x + first.width;
      while (b < lines.size() && stackable(lines[b])) {
        const ScreenText& t = texts[static_cast<size_t>(lines[b].front())];
        if (t.set_width <= 0 || !next_line(top, height, left, right, t)) break;
        top = t.set_y, height = t.set_height;
        for (int i : lines[b]) {
          left = std::min(left, texts[static_cast<size_t>(i)].x);
          right = std::max(right,
                           texts[static_cast<size_t>(i)].x + texts[static_cast<size_t>(i)].width);
        }
        ++b;
      }
    }
    if (b - a < 2) {
      a = b;
      continue;
    }
    int left_col = cols, widest = 1;
    std::vector<Run> runs;
    for (size_t k = a; k < b; ++k) {
      runs.push_back(line_text(lines[k]));
      left_col = std::min(left_col, written[static_cast<size_t>(lines[k].front())].start);
      widest = std::max(widest, runs.back().size());
    }
    left_col = std::clamp(left_col, 0, cols - 1);
    const int width = std::max(cols - 2 * left_col, 1);
    bool fits = true;
    for (size_t k = a; k < b; ++k) {
      const Written& w = written[static_cast<size_t>(lines[k].front())];
      fits = fits && runs[k - a].size() <= width &&
             (k == a || w.row > written[static_cast<size_t>(lines[k - 1].front())].row);
    }
    if (!fits) {
      const int top_row = written[static_cast<size_t>(lines[a].front())].row;
      const int span = std::min(widest, width);
      int bottom = rows;  // the first row it may not take
      for (size_t k = 0; k < lines.size(); ++k) {
        if (k >= a && k < b) continue;
        for (int i : lines[k]) {
          const Written& w = written[static_cast<size_t>(i)];
          const int n = static_cast<int>(w.chars.size());
          if (w.row <= top_row || n > cols || w.col >= left_col + span || w.col + n <= left_col)
            continue;
          bottom = std::min(bottom, w.row);
        }
      }
      const std::vector<Run> out = lay_out_lines(runs, width, bottom - top_row);
      for (size_t r = 0; r < out.size(); ++r) {
        // A row that starts a line starts in that line's column.
        int col = left_col;
        for (size_t k = a; k < b; ++k)
          if (lines[k].front() == out[r].of.front())
            col = std::max(written[static_cast<size_t>(lines[k].front())].start, 0);
        col = std::min(col, std::max(cols - out[r].size(), 0));
        for (int k = 0; k < out[r].size() && col + k < cols; ++k)
          laid.push_back({out[r].of[static_cast<size_t>(k)],
                          (top_row + static_cast<int>(r)) * cols + col + k,
                          out[r].chars[static_cast<size_t>(k)]});
      }
      for (size_t k = a; k < b; ++k)
        for (int i : lines[k]) in_stack[static_cast<size_t>(i)] = true;
    }
    a = b;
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

  size_t next_laid = 0;
  for (int i : usable) {
    const Written& w = written[static_cast<size_t>(i)];
    const int n = static_cast<int>(w.chars.size());
    if (in_stack[static_cast<size_t>(i)]) {
      // A stack laid out anew goes in with its texts, in their order.
      for (; next_laid < laid.size() && laid[next_laid].text <= i; ++next_laid)
        claim(laid[next_laid].text, laid[next_laid].cell, laid[next_laid].ch);
      continue;
    }
    if (n > cols) continue;
    // Right after another text in its row that it stands apart from on the
    // screen (a counter after its label), it keeps a blank between them.
    auto apart = [&](int row, int col) {
      const int before = col > 0 ? owner[static_cast<size_t>(row * cols + col - 1)] : -1;
      return before >= 0 && (!w.marker || !written[static_cast<size_t>(before)].marker) &&
             col + n < cols &&
             texts[static_cast<size_t>(before)].x + texts[static_cast<size_t>(before)].width <
                 texts[static_cast<size_t>(i)].x &&
             owner[static_cast<size_t>(row * cols + col + n)] < 0;
    };
    if (!w.marker) {
      const int col = w.col + (apart(w.row, w.col) ? 1 : 0);
      for (int k = 0; k < n; ++k) claim(i, w.row * cols + col + k, w.chars[static_cast<size_t>(k)]);
      continue;
    }
    // A marker: its own cell, else the free cell whose middle is nearest
    // its own, in pixels.
    const ScreenText& t = texts[static_cast<size_t>(i)];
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
    if (best >= 0) claim(i, best, w.chars[0]);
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
