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

// Lines from..to laid out in at most `rows` rows of `width`, their blanks
// compacted and short lines side by side (then any that fit); empty when
// they do not fit.
std::vector<Run> lay_out_compacted(const std::vector<Run>& lines, size_t from, size_t to, int width,
                                   int rows) {
  std::vector<Run> out;
  for (const bool only_short : {true, false}) {
    out.clear();
    bool open = false;  // the last row may take another line beside it
    for (size_t i = from; i < to; ++i) {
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

// Lays out lines in at most `rows` rows of `width`: each in a row of its
// own, cut at blanks where longer than the width; where that takes too
// many rows, compacted; where even that is too many, the first paragraph
// (the first `first_paragraph` lines, set apart from the rest by a blank
// line: what was said before) gives way from its top, then the last lines
// give way to the first.
std::vector<Run> lay_out_lines(const std::vector<Run>& lines, size_t first_paragraph, int width,
                               int rows) {
  std::vector<Run> out;
  for (const Run& line : lines)
    for (Run& piece : wrap(line, width)) out.push_back(std::move(piece));
  if (static_cast<int>(out.size()) <= rows) return out;
  for (size_t from = 0; from <= first_paragraph && from < lines.size(); ++from) {
    out = lay_out_compacted(lines, from, lines.size(), width, rows);
    if (!out.empty()) return out;
  }
  for (size_t to = lines.size() - 1; to > first_paragraph; --to) {
    out = lay_out_compacted(lines, first_paragraph, to, width, rows);
    if (!out.empty()) return out;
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

// The texts' places, found in phases: each text's characters at its own
// place; the texts in lines, and the columns of lines that do not fit laid
// out anew; then each text takes its cells in order, the later winning.
class Placer {
 public:
  Placer(const std::vector<ScreenText>& texts, int cols, int rows)
      : texts_(texts),
        cols_(cols),
        rows_(rows),
        cell_w_(static_cast<double>(kScreenWidth) / cols),
        cell_h_(static_cast<double>(kScreenHeight) / rows),
        written_(texts.size()),
        in_column_(texts.size(), false),
        owner_(static_cast<size_t>(cols) * rows, -1),
        cells_(texts.size()) {}

  // The texts of columns laid out anew that got no cell: they gave way.
  std::vector<int> gave_way() const {
    std::vector<int> out;
    for (int i : usable_)
      if (in_column_[at(i)] && cells_[at(i)].empty()) out.push_back(i);
    return out;
  }

  std::vector<PlacedChar> place() {
    write_each();
    find_lines();
    lay_out_columns();
    size_t next_laid = 0;
    for (int i : usable_) {
      if (!in_column_[at(i)]) {
        take_cells(i);
        continue;
      }
      // A column laid out anew goes in with its texts, in their order.
      for (; next_laid < laid_.size() && laid_[next_laid].text <= i; ++next_laid)
        claim(laid_[next_laid].text, laid_[next_laid].cell, laid_[next_laid].ch);
    }
    std::vector<PlacedChar> placed;
    for (size_t i = 0; i < texts_.size(); ++i)
      for (const auto& c : cells_[i])
        placed.push_back(
            {c.first % cols_, c.first / cols_, c.second, texts_[i].color, static_cast<int>(i)});
    return placed;
  }

 private:
  using Line = std::vector<int>;  // texts, left to right
  // A cell of a column laid out anew.
  struct Laid {
    int text, cell;
    char ch;
  };

  static size_t at(int i) { return static_cast<size_t>(i); }
  const ScreenText& text(int i) const { return texts_[at(i)]; }
  const Written& written(int i) const { return written_[at(i)]; }
  static bool is_set(const ScreenText& t) { return t.set_width > 0 && t.set_height > 0; }

  // Each text's characters at its own place; those not written have none.
  void write_each() {
    for (size_t i = 0; i < texts_.size(); ++i) {
      const ScreenText& t = texts_[i];
      if (!printable(t.text)) continue;
      const size_t begin = t.text.find_first_not_of(' ');
      if (begin == std::string::npos) continue;
      Written& w = written_[i];
      w.first = begin;
      w.chars = t.text.substr(begin, t.text.find_last_not_of(' ') + 1 - begin);
      w.marker = w.chars.size() == 1;
      usable_.push_back(static_cast<int>(i));
      natural_place(t, static_cast<int>(w.chars.size()), cell_w_, cell_h_, cols_, rows_, &w);
    }
  }

  // Texts drawn one after another on one pixel row, near each other, are a
  // line; every other text is a line of its own.
  void find_lines() {
    for (int i : usable_) {
      if (!lines_.empty() && is_set(text(i))) {
        const ScreenText& before = text(lines_.back().back());
        if (before.set_width > 0 && same_line(before, text(i))) {
          lines_.back().push_back(i);
          continue;
        }
      }
      lines_.push_back({i});
    }
  }

  // Lines with a left-aligned text of more than one character, under one
  // another, are a column of lines; where two of them would share a row, or
  // one is too wide, the column is laid out anew.
  void lay_out_columns() {
    for (size_t a = 0; a < lines_.size();) {
      const size_t b = column_end(a);
      if (b - a >= 2) lay_out_column(a, b);
      a = b;
    }
  }

  bool stackable(const Line& line) const {
    for (int i : line)
      if (text(i).set_width > 0 && text(i).align == ScreenText::kAlignStart && !written(i).marker)
        return true;
    return false;
  }

  // Past the last line of the column that begins with line a.
  size_t column_end(size_t a) const {
    size_t b = a + 1;
    if (!stackable(lines_[a])) return b;
    const ScreenText& first = text(lines_[a].front());
    int top = first.set_y, height = first.set_height, left = first.x, right = first.x + first.width;
    for (; b < lines_.size() && stackable(lines_[b]); ++b) {
      const ScreenText& t = text(lines_[b].front());
      if (t.set_width <= 0 || !next_line(top, height, left, right, t)) break;
      top = t.set_y, height = t.set_height;
      for (int i : lines_[b]) {
        left = std::min(left, text(i).x);
        right = std::max(right, text(i).x + text(i).width);
      }
    }
    return b;
  }

  // A line's texts as one, a blank between each.
  Run line_text(const Line& line) const {
    Run run;
    for (int i : line) {
      if (!run.chars.empty()) run.add(" ", run.of.back());
      run.add(written(i).chars, i);
    }
    return run;
  }

  // The column of lines a to b, laid out anew unless each line fits in its
  // own row: from its first line's row down to the next text below it, each
  // line from its first column.
  void lay_out_column(size_t a, size_t b) {
    int left_col = cols_, widest = 1;
    std::vector<Run> runs;
    for (size_t k = a; k < b; ++k) {
      runs.push_back(line_text(lines_[k]));
      left_col = std::min(left_col, written(lines_[k].front()).start);
      widest = std::max(widest, runs.back().size());
    }
    left_col = std::clamp(left_col, 0, cols_ - 1);
    const int width = std::max(cols_ - 2 * left_col, 1);
    bool fits = true;
    for (size_t k = a; k < b; ++k)
      fits = fits && runs[k - a].size() <= width &&
             (k == a || written(lines_[k].front()).row > written(lines_[k - 1].front()).row);
    if (fits) return;
    const int top_row = written(lines_[a].front()).row;
    const int bottom = row_below(a, b, top_row, left_col, std::min(widest, width));
    const std::vector<Run> out =
        lay_out_lines(runs, first_paragraph(a, b), width, bottom - top_row);
    for (size_t r = 0; r < out.size(); ++r) {
      // A row that starts a line starts in that line's column.
      int col = left_col;
      for (size_t k = a; k < b; ++k)
        if (lines_[k].front() == out[r].of.front())
          col = std::max(written(lines_[k].front()).start, 0);
      col = std::min(col, std::max(cols_ - out[r].size(), 0));
      for (int k = 0; k < out[r].size() && col + k < cols_; ++k)
        laid_.push_back({out[r].of[at(k)], (top_row + static_cast<int>(r)) * cols_ + col + k,
                         out[r].chars[at(k)]});
    }
    for (size_t k = a; k < b; ++k)
      for (int i : lines_[k]) in_column_[at(i)] = true;
  }

  // How many of the column's lines a to b come before the first gap wider
  // than half as much again as its lines' spacing: its first paragraph.
  size_t first_paragraph(size_t a, size_t b) const {
    int spacing = 0;
    for (size_t k = a + 1; k < b; ++k) {
      const int gap = text(lines_[k].front()).set_y - text(lines_[k - 1].front()).set_y;
      if (gap > 0 && (spacing == 0 || gap < spacing)) spacing = gap;
    }
    for (size_t k = a + 1; k < b; ++k)
      if (2 * (text(lines_[k].front()).set_y - text(lines_[k - 1].front()).set_y) > 3 * spacing)
        return k - a;
    return b - a;
  }

  // The first row below top_row, of those the column of lines a to b may
  // not take: the row of the first text of another line below it that
  // shares its columns [left_col, left_col + span).
  int row_below(size_t a, size_t b, int top_row, int left_col, int span) const {
    int bottom = rows_;
    for (size_t k = 0; k < lines_.size(); ++k) {
      if (k >= a && k < b) continue;
      for (int i : lines_[k]) {
        const Written& w = written(i);
        const int n = static_cast<int>(w.chars.size());
        if (w.row <= top_row || n > cols_ || w.col >= left_col + span || w.col + n <= left_col)
          continue;
        bottom = std::min(bottom, w.row);
      }
    }
    return bottom;
  }

  // Text i takes a cell; a text that held it loses all of its cells.
  void claim(int i, int cell, char ch) {
    const int was = owner_[at(cell)];
    if (was >= 0 && was != i) {
      for (const auto& c : cells_[at(was)]) owner_[at(c.first)] = -1;
      cells_[at(was)].clear();
    }
    owner_[at(cell)] = i;
    cells_[at(i)].push_back({cell, ch});
  }

  // Text i, at its own place; a marker at the free cell nearest its own.
  void take_cells(int i) {
    const Written& w = written(i);
    const int n = static_cast<int>(w.chars.size());
    if (n > cols_) return;
    if (w.marker) {
      const int cell = marker_cell(i);
      if (cell >= 0) claim(i, cell + (apart(i, cell / cols_, cell % cols_) ? 1 : 0), w.chars[0]);
      return;
    }
    const int col = w.col + (apart(i, w.row, w.col) ? 1 : 0);
    for (int k = 0; k < n; ++k) claim(i, w.row * cols_ + col + k, w.chars[at(k)]);
  }

  // Whether text i, to be written from (row, col), comes right after another
  // text in its row that it stands apart from on the screen (a counter
  // after its label), and can keep a blank between them: the cell after it
  // is free. Two markers are not kept apart.
  bool apart(int i, int row, int col) const {
    const int n = static_cast<int>(written(i).chars.size());
    const int before = col > 0 ? owner_[at(row * cols_ + col - 1)] : -1;
    return before >= 0 && (!written(i).marker || !written(before).marker) && col + n < cols_ &&
           text(before).x + text(before).width < text(i).x && owner_[at(row * cols_ + col + n)] < 0;
  }

  // A marker's own cell, else the free cell whose middle is nearest its
  // own, in pixels, within kMarkerReach; -1 when there is none.
  int marker_cell(int i) const {
    const ScreenText& t = text(i);
    const double fx = (t.x + t.width / 2.0) / cell_w_, fy = (t.y + t.height / 2.0) / cell_h_;
    const int row = std::clamp(static_cast<int>(fy), 0, rows_ - 1);
    const int col = std::clamp(static_cast<int>(fx), 0, cols_ - 1);
    auto free_for_marker = [&](int cell) {
      const int held = owner_[at(cell)];
      return held < 0 || !written(held).marker;
    };
    const int own = row * cols_ + col;
    if (free_for_marker(own)) return own;
    int best = -1;
    double best_distance = 0;
    for (int r = std::max(row - kMarkerReach, 0); r <= std::min(row + kMarkerReach, rows_ - 1); ++r)
      for (int c = std::max(col - kMarkerReach, 0); c <= std::min(col + kMarkerReach, cols_ - 1);
           ++c) {
        if (!free_for_marker(r * cols_ + c)) continue;
        const double dx = (c + 0.5 - fx) * cell_w_, dy = (r + 0.5 - fy) * cell_h_;
        const double distance = dx * dx + dy * dy;
        if (best < 0 || distance < best_distance) best = r * cols_ + c, best_distance = distance;
      }
    return best;
  }

  const std::vector<ScreenText>& texts_;
  const int cols_, rows_;
  const double cell_w_, cell_h_;
  std::vector<Written> written_;
  std::vector<int> usable_;  // the texts that can be written, in order
  std::vector<Line> lines_;
  std::vector<Laid> laid_;       // the columns laid out anew
  std::vector<bool> in_column_;  // which texts are in them
  std::vector<int> owner_;       // per cell: the text that holds it, -1 for none
  std::vector<std::vector<std::pair<int, char>>> cells_;  // each text's cells
};

}  // namespace

std::vector<PlacedChar> place_texts(const std::vector<ScreenText>& texts, int cols, int rows,
                                    std::vector<int>* gave_way) {
  if (gave_way) gave_way->clear();
  if (cols < 1 || rows < 1) return {};
  Placer placer(texts, cols, rows);
  std::vector<PlacedChar> placed = placer.place();
  if (gave_way) *gave_way = placer.gave_way();
  return placed;
}

void erase_texts(const std::vector<ScreenText>& texts, const std::vector<PlacedChar>& placed,
                 uint8_t* screen, const std::vector<int>& gave_way) {
  auto pixel = [&](int x, int y) -> uint8_t& {
    return screen[static_cast<size_t>(y) * kScreenWidth + x];
  };
  std::vector<int> erased;
  std::vector<bool> done(texts.size(), false);
  for (const PlacedChar& p : placed) {
    if (done[static_cast<size_t>(p.text)]) continue;
    done[static_cast<size_t>(p.text)] = true;
    erased.push_back(p.text);
  }
  erased.insert(erased.end(), gave_way.begin(), gave_way.end());
  for (int i : erased) {
    const ScreenText& t = texts[static_cast<size_t>(i)];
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

namespace {

enum Arm { kLeft = 1, kRight = 2, kUp = 4, kDown = 8 };

// The ink of one cell, [x0, x1) x [y0, y1) of the screen, in colour line:
// the row and the column with the most of it, and which arms it has.
class CellInk {
 public:
  CellInk(const uint8_t* screen, int x0, int x1, int y0, int y1, uint8_t line)
      : screen_(screen), x0_(x0), x1_(x1), y0_(y0), y1_(y1), line_(line) {}

  // The arms of a line through the cell, as Arm bits; 0 when the ink is
  // no such line.
  int arms() {
    if (!find_axes()) return 0;
    if (on_row_ || on_col_) return straight_arms();
    return crossing_arms();
  }

 private:
  bool at(int x, int y) const {
    return screen_[static_cast<size_t>(y) * kScreenWidth + x] == line_;
  }
  // Beyond the cell, in the cells around it.
  bool beyond(int x, int y) const {
    return x >= 0 && y >= 0 && x < kScreenWidth && y < kScreenHeight && at(x, y);
  }

  // The row and the column with the most ink, and whether all of it is on
  // them; false when some is on neither.
  bool find_axes() {
    int row_ink = -1, col_ink = -1;
    for (int y = y0_; y < y1_; ++y) {
      int n = 0;
      for (int x = x0_; x < x1_; ++x) n += at(x, y);
      if (n > row_ink) row_ = y, row_ink = n;
    }
    for (int x = x0_; x < x1_; ++x) {
      int n = 0;
      for (int y = y0_; y < y1_; ++y) n += at(x, y);
      if (n > col_ink) col_ = x, col_ink = n;
    }
    more_down_ = col_ink > row_ink;
    for (int y = y0_; y < y1_; ++y)
      for (int x = x0_; x < x1_; ++x) {
        if (!at(x, y)) continue;
        if (y != row_ && x != col_) return false;
        on_row_ = on_row_ && y == row_;
        on_col_ = on_col_ && x == col_;
      }
    return true;
  }

  // The one run of ink along the row (across) or down the column through
  // `through`, as [lo, hi]; false when there is none there, or more pieces.
  bool run(bool across, int through, int* lo, int* hi) const {
    const int first = across ? x0_ : y0_, end = across ? x1_ : y1_;
    auto ink_at = [&](int k) { return across ? at(k, row_) : at(col_, k); };
    if (!ink_at(through)) return false;
    *lo = *hi = through;
    while (*lo > first && ink_at(*lo - 1)) --*lo;
    while (*hi < end - 1 && ink_at(*hi + 1)) ++*hi;
    for (int k = first; k < end; ++k)
      if (ink_at(k) && (k < *lo || k > *hi)) return false;
    return true;
  }

  // Where a line of the cell beside ends on this one's edge, once: its
  // place along the run, else -1.
  int met_at(bool across, int lo, int hi, int dx, int dy) const {
    int n = 0, where = -1;
    for (int k = lo; k <= hi; ++k)
      if (across ? beyond(k + dx, row_ + dy) : beyond(col_ + dx, k + dy)) ++n, where = k;
    return n == 1 ? where : -1;
  }

  // A straight line: it reaches an edge, and when only one, over half the
  // cell. Lines of the cells either side may meet it, and an end where
  // another line meets it is a corner unless the line goes on past it.
  int straight_arms() const {
    const bool across = on_row_ && !(on_col_ && more_down_);
    const int first = across ? x0_ : y0_, end = across ? x1_ : y1_;
    int from = first;
    while (from < end && !(across ? at(from, row_) : at(col_, from))) ++from;
    int lo, hi;
    if (from == end || !run(across, from, &lo, &hi)) return 0;
    const bool low = lo == first, high = hi == end - 1;
    if (!low && !high) return 0;
    if (!(low && high) && 2 * (hi - lo + 1) < end - first) return 0;
    const int before = across ? (row_ == y0_ ? met_at(true, lo, hi, 0, -1) : -1)
                              : (col_ == x0_ ? met_at(false, lo, hi, -1, 0) : -1);
    const int after = across ? (row_ == y1_ - 1 ? met_at(true, lo, hi, 0, 1) : -1)
                             : (col_ == x1_ - 1 ? met_at(false, lo, hi, 1, 0) : -1);
    const bool past_lo = across ? beyond(lo - 1, row_) : beyond(col_, lo - 1);
    const bool past_hi = across ? beyond(hi + 1, row_) : beyond(col_, hi + 1);
    auto corner = [&](int end_at) { return end_at == before || end_at == after; };
    const bool low_arm = low && (past_lo || !corner(lo));
    const bool high_arm = high && (past_hi || !corner(hi));
    if (across)
      return (low_arm ? kLeft : 0) | (high_arm ? kRight : 0) | (before >= 0 ? kUp : 0) |
             (after >= 0 ? kDown : 0);
    return (low_arm ? kUp : 0) | (high_arm ? kDown : 0) | (before >= 0 ? kLeft : 0) |
           (after >= 0 ? kRight : 0);
  }

  // Two lines that meet where the row and the column cross, each piece
  // from there running to the edge: at least two arms.
  int crossing_arms() const {
    int left, right, top, bottom;
    if (!run(true, col_, &left, &right) || !run(false, row_, &top, &bottom)) return 0;
    if ((left != col_ && left != x0_) || (right != col_ && right != x1_ - 1) ||
        (top != row_ && top != y0_) || (bottom != row_ && bottom != y1_ - 1))
      return 0;
    const int arms = (left < col_ || (col_ == x0_ && beyond(x0_ - 1, row_)) ? kLeft : 0) |
                     (right > col_ || (col_ == x1_ - 1 && beyond(x1_, row_)) ? kRight : 0) |
                     (top < row_ || (row_ == y0_ && beyond(col_, y0_ - 1)) ? kUp : 0) |
                     (bottom > row_ || (row_ == y1_ - 1 && beyond(col_, y1_)) ? kDown : 0);
    return __builtin_popcount(static_cast<unsigned>(arms)) >= 2 ? arms : 0;
  }

  const uint8_t* screen_;
  const int x0_, x1_, y0_, y1_;
  const uint8_t line_;
  int row_ = 0, col_ = 0;
  bool more_down_ = false;  // the column has more ink than the row
  bool on_row_ = true, on_col_ = true;
};

// The cell's two colours, the commoner the paper; false when it has
// another number of them.
bool two_colours(const uint8_t* screen, int x0, int x1, int y0, int y1, uint8_t* ink,
                 uint8_t* paper) {
  int counts[kColors] = {};
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      ++counts[screen[static_cast<size_t>(y) * kScreenWidth + x] & (kColors - 1)];
  int a = -1, b = -1;
  for (int c = 0; c < kColors; ++c) {
    if (!counts[c]) continue;
    if (b >= 0) return false;
    (a < 0 ? a : b) = c;
  }
  if (b < 0) return false;
  if (counts[a] < counts[b]) std::swap(a, b);
  *ink = static_cast<uint8_t>(b);
  *paper = static_cast<uint8_t>(a);
  return true;
}

}  // namespace

uint32_t line_glyph(const uint8_t* screen, int x0, int x1, int y0, int y1, uint8_t* ink,
                    uint8_t* paper) {
  if (x1 - x0 < 2 || y1 - y0 < 2) return 0;
  uint8_t line, other;
  if (!two_colours(screen, x0, x1, y0, y1, &line, &other)) return 0;
  // By arms: left 1, right 2, up 4, down 8.
  static const uint32_t kGlyphs[16] = {0,      0x2574, 0x2576, 0x2500, 0x2575, 0x2518,
                                       0x2514, 0x2534, 0x2577, 0x2510, 0x250C, 0x252C,
                                       0x2502, 0x2524, 0x251C, 0x253C};
  const uint32_t glyph = kGlyphs[CellInk(screen, x0, x1, y0, y1, line).arms()];
  if (glyph == 0) return 0;
  *ink = line;
  *paper = other;
  return glyph;
}

}  // namespace platform
