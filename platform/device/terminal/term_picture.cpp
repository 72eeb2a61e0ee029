#include "term_picture.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "screen.h"
#include "term_images.h"

namespace platform {

const SymbolStyle kLineSymbols = {
    1.0f, static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_SPACE), true};
const SymbolStyle kEverySymbol = {
    1.0f,
    static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_SPACE |
                                 CHAFA_SYMBOL_TAG_BRAILLE),
    false};

ChafaSymbolMap* new_symbol_map(const SymbolStyle& style) {
  ChafaSymbolMap* symbols = chafa_symbol_map_new();
  chafa_symbol_map_add_by_tags(symbols, style.tags);
  if (style.line_braille) {
    // Braille dots by bit: 0 1 2 6 down the left column, 3 4 5 7 down the right.
    static const unsigned kLines[] = {0x09, 0x12, 0x24, 0xC0, 0x47, 0xB8, 0xFF};
    for (unsigned dot = 0; dot < 8; ++dot)
      chafa_symbol_map_add_by_range(symbols, 0x2800 + (1u << dot), 0x2800 + (1u << dot));
    for (unsigned pattern : kLines)
      chafa_symbol_map_add_by_range(symbols, 0x2800 + pattern, 0x2800 + pattern);
  }
  return symbols;
}

namespace {

// Symbols: at most this many cells go to chafa on one canvas.
constexpr size_t kMaxPack = 64;
// Changed pixels this close in a source row count as one change.
constexpr int kPixelGap = 8;
// Images: rows of changed cells this close go in one band, and a band is
// cut where this many columns are unchanged.
constexpr int kBandRowGap = 2;
constexpr int kBandColumnGap = 8;
// Symbols: cells remembered by their pixels, at most (some 200 bytes each).
constexpr size_t kMaxSeenCells = 20000;
// Kitty: after this many bands over a picture, the next change sends it
// whole, so that the terminal need not keep them all.
constexpr int kMaxKittyBands = 32;

}  // namespace

// ---------------------------------------------------------------------------
// Scaling the screen to the picture's pixels, one axis at a time.

struct Picture::Axis {
  int source = 1, out = 1;
  // Per output pixel: the source pixels it takes, and for the box filter
  // their weights (overlaps in 1/out of a source pixel; they sum to source).
  std::vector<int> first, count, offset, weight;
  // Per source pixel: the first and last cell it feeds.
  std::vector<int> cell_lo, cell_hi;
  // Per cell: the source pixels it takes, [span_first, span_end).
  std::vector<int> span_first, span_end;
  // Per cell: the source pixels whose middle is in it, [own_first, own_end).
  std::vector<int> own_first, own_end;

  // With `neighbours`, a source pixel also feeds the cells of the pixels
  // either side of it: a line's character looks just beyond its cell.
  void build(int source_size, int out_size, int cell_size, bool box, bool neighbours) {
    source = source_size, out = out_size;
    first.assign(out, 0), count.assign(out, 0), offset.assign(out, 0);
    weight.clear();
    for (int i = 0; i < out; ++i) {
      if (box && out > source) {
        // Larger, for symbols: linear between the two nearest source pixels,
        // as chafa's own scaling does it, so that small shapes keep their
        // weight rather than shrinking to a dot.
        const long u2 = (2L * i + 1) * source - out;  // 2 * out * the source position
        const long s0 = u2 < 0 ? -1 : u2 / (2L * out);
        const long frac = u2 - s0 * 2L * out;  // in 1/(2 out) of a pixel
        const int w1 = static_cast<int>((frac * source + out) / (2L * out));
        const int a = static_cast<int>(std::max(s0, 0L));
        const int b = static_cast<int>(std::min(s0 + 1, static_cast<long>(source - 1)));
        first[i] = a, offset[i] = static_cast<int>(weight.size());
        if (a == b) {
          count[i] = 1;
          weight.push_back(source);
        } else {
          count[i] = 2;
          weight.push_back(source - w1);
          weight.push_back(w1);
        }
      } else if (box) {
        const long lo = static_cast<long>(i) * source, hi = lo + source;
        const int a = static_cast<int>(lo / out), b = static_cast<int>((hi + out - 1) / out);
        first[i] = a, count[i] = b - a, offset[i] = static_cast<int>(weight.size());
        for (int k = a; k < b; ++k)
          weight.push_back(static_cast<int>(std::min(hi, static_cast<long>(k + 1) * out) -
                                            std::max(lo, static_cast<long>(k) * out)));
      } else if (out >= source) {
        // Larger: each pixel is the source pixel under its centre.
        first[i] = static_cast<int>((2L * i + 1) * source / (2L * out)), count[i] = 1;
      } else {
        // Smaller: each pixel stands for the source pixels it covers.
        first[i] = static_cast<int>(static_cast<long>(i) * source / out);
        count[i] = static_cast<int>(static_cast<long>(i + 1) * source / out) - first[i];
      }
    }
    const int cells = (out + cell_size - 1) / cell_size;
    span_first.assign(cells, INT_MAX), span_end.assign(cells, 0);
    own_first.assign(cells, 0), own_end.assign(cells, 0);
    for (int k = source - 1; k >= 0; --k) {
      const int cell = static_cast<int>((2L * k + 1) * out / (2L * source)) / cell_size;
      if (own_end[cell] == 0) own_end[cell] = k + 1;
      own_first[cell] = k;
    }
    std::vector<int> owner(source);
    for (int k = 0; k < source; ++k)
      owner[k] = static_cast<int>((2L * k + 1) * out / (2L * source)) / cell_size;
    cell_lo.assign(source, INT_MAX), cell_hi.assign(source, -1);
    for (int i = 0; i < out; ++i) {
      span_first[i / cell_size] = std::min(span_first[i / cell_size], first[i]);
      span_end[i / cell_size] = std::max(span_end[i / cell_size], first[i] + count[i]);
      for (int k = first[i]; k < first[i] + count[i]; ++k) {
        cell_lo[k] = std::min(cell_lo[k], i / cell_size);
        cell_hi[k] = std::max(cell_hi[k], i / cell_size);
      }
    }
    for (int k = 0; neighbours && k < source; ++k) {
      cell_lo[k] = std::min(cell_lo[k], owner[std::max(k - 1, 0)]);
      cell_hi[k] = std::max(cell_hi[k], owner[std::min(k + 1, source - 1)]);
    }
  }
};

namespace {

// An output pixel from its source pixels and their weights, as RGBA:
// computed the same wherever it is asked, so that a cell rendered alone is
// the cell of the whole picture.
template <typename Axis>
void box_pixel(const uint8_t* screen, const Axis& xs, const Axis& ys, int ox, int oy,
               uint8_t* rgba) {
  int r = 0, g = 0, b = 0;
  for (int j = 0; j < ys.count[oy]; ++j) {
    const int wy = ys.weight[ys.offset[oy] + j];
    const uint8_t* row = screen + static_cast<size_t>(ys.first[oy] + j) * kScreenWidth;
    int rr = 0, gg = 0, bb = 0;
    for (int i = 0; i < xs.count[ox]; ++i) {
      const int wx = xs.weight[xs.offset[ox] + i];
      const Rgb& c = kPalette[row[xs.first[ox] + i] & (kColors - 1)];
      rr += wx * c.r, gg += wx * c.g, bb += wx * c.b;
    }
    r += wy * rr, g += wy * gg, b += wy * bb;
  }
  // The weights of each axis sum to its source size: the screen's.
  constexpr int total = kScreenWidth * kScreenHeight;
  rgba[0] = static_cast<uint8_t>((r + total / 2) / total);
  rgba[1] = static_cast<uint8_t>((g + total / 2) / total);
  rgba[2] = static_cast<uint8_t>((b + total / 2) / total);
  rgba[3] = 255;
}

// The colour of an image pixel. Index 0 is the cleared screen and
// everything drawn is in another, so any drawn colour under a pixel wins:
// thin lines survive a smaller picture.
template <typename Axis>
uint8_t drawn_pixel(const uint8_t* screen, const Axis& xs, const Axis& ys, int ox, int oy) {
  const uint8_t* base = screen + static_cast<size_t>(ys.first[oy]) * kScreenWidth + xs.first[ox];
  if (xs.count[ox] == 1 && ys.count[oy] == 1) return *base & (kColors - 1);
  int counts[kColors] = {};
  for (int j = 0; j < ys.count[oy]; ++j)
    for (int i = 0; i < xs.count[ox]; ++i) ++counts[base[j * kScreenWidth + i] & (kColors - 1)];
  int best = 0;
  for (int c = 1; c < kColors; ++c)
    if (counts[c] > counts[best] || (best == 0 && counts[c] > 0)) best = c;
  return static_cast<uint8_t>(best);
}

void append_move(std::string* out, int row, int col) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "\033[%d;%dH", row + 1, col + 1);
  *out += buf;
}

}  // namespace

// ---------------------------------------------------------------------------

Picture::Picture(PictureMode mode, ChafaCanvasMode canvas_mode, const SymbolStyle& style,
                 bool characters)
    : mode_(mode),
      canvas_mode_(canvas_mode),
      style_(style),
      characters_(characters && mode == PictureMode::kSymbols),
      xs_(std::make_unique<Axis>()),
      ys_(std::make_unique<Axis>()) {
  // Pictures change a few cells at a time: one thread does them at a
  // fraction of the CPU that handing each canvas around a pool costs.
  static const bool one_thread = (chafa_set_n_threads(1), true);
  (void)one_thread;
}

Picture::~Picture() {
  for (auto& entry : canvases_) chafa_canvas_unref(entry.second);
}

void Picture::place(const PictureGeometry& geometry) {
  if (placed_ && geometry == geometry_) return;
  geometry_ = geometry;
  placed_ = true;
  rendered_ = false;
  const bool box = mode_ == PictureMode::kSymbols;
  xs_->build(kScreenWidth, geometry_.pixel_width(), geometry_.cell_width, box, characters_);
  ys_->build(kScreenHeight, geometry_.pixel_height(), geometry_.cell_height, box, characters_);
  dirty_.assign(static_cast<size_t>(geometry_.width) * geometry_.height, 0);
  cells_.reset(geometry_.width, geometry_.height);
  shown_cells_.reset(0, 0);
  seen_cells_.clear();  // remembered for the picture at its size
  sent_.reset(0, 0);
  image_.clear();
}

ChafaCanvas* Picture::canvas(int width) {
  ChafaCanvas** slot = &canvases_[width];
  if (*slot) return *slot;
  ChafaCanvasConfig* config = chafa_canvas_config_new();
  chafa_canvas_config_set_geometry(config, width, 1);
  chafa_canvas_config_set_canvas_mode(config, canvas_mode_);
  // Line drawings: no dithering, the dominant colour of a cell rather than
  // a blend, and the pixels as they are.
  chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
  chafa_canvas_config_set_color_extractor(config, CHAFA_COLOR_EXTRACTOR_MEDIAN);
  chafa_canvas_config_set_preprocessing_enabled(config, FALSE);
  chafa_canvas_config_set_work_factor(config, style_.work_factor);
  ChafaSymbolMap* symbols = new_symbol_map(style_);
  chafa_canvas_config_set_symbol_map(config, symbols);
  chafa_symbol_map_unref(symbols);
  *slot = chafa_canvas_new(config);
  chafa_canvas_config_unref(config);
  return *slot;
}

Cell cell_at(ChafaCanvas* canvas, ChafaCanvasMode mode, int x, int y) {
  Cell cell;
  cell.glyph = utf8_glyph(chafa_canvas_get_char_at(canvas, x, y));
  int fg = 0, bg = 0;
  chafa_canvas_get_raw_colors_at(canvas, x, y, &fg, &bg);
  auto color = [](Cell::ColorForm form, int value) {
    Cell::Color c;
    if (value >= 0) c.form = form, c.value = static_cast<uint32_t>(value);
    return c;
  };
  Cell::ColorForm form = Cell::kDefault;  // FGBG modes: the terminal's own colours
  if (mode == CHAFA_CANVAS_MODE_TRUECOLOR)
    form = Cell::kRgb;
  else if (mode == CHAFA_CANVAS_MODE_INDEXED_256 || mode == CHAFA_CANVAS_MODE_INDEXED_240)
    form = Cell::kIndexed;
  else if (mode == CHAFA_CANVAS_MODE_INDEXED_16 || mode == CHAFA_CANVAS_MODE_INDEXED_16_8 ||
           mode == CHAFA_CANVAS_MODE_INDEXED_8)
    form = Cell::kBasic;
  if (fg < 0 && bg >= 0 && mode != CHAFA_CANVAS_MODE_FGBG) {
    // The symbol in the terminal's own background colour: printed in
    // reverse video, the cell's colour then drawing the rest.
    cell.attrs |= Cell::kInverse;
    if (form != Cell::kDefault) cell.fg = color(form, bg);
  } else if (form != Cell::kDefault) {
    // Bright foregrounds where only eight are allowed: bold, plain colour.
    if (mode == CHAFA_CANVAS_MODE_INDEXED_16_8 && fg >= 8) cell.attrs |= Cell::kBold, fg -= 8;
    cell.fg = color(form, fg), cell.bg = color(form, bg);
  }
  return as_seen(cell);
}

// A cell whose source pixels are all one colour: chafa gives every such
// cell the same symbol and colours, so it is asked once per colour.
bool Picture::uniform(int row, int col, const uint8_t* screen, uint8_t* color) const {
  const int x0 = xs_->span_first[col], x1 = xs_->span_end[col];
  const int y0 = ys_->span_first[row], y1 = ys_->span_end[row];
  const uint8_t c = screen[static_cast<size_t>(y0) * kScreenWidth + x0];
  for (int y = y0; y < y1; ++y) {
    const uint8_t* p = screen + static_cast<size_t>(y) * kScreenWidth;
    for (int x = x0; x < x1; ++x)
      if (p[x] != c) return false;
  }
  *color = c & (kColors - 1);
  return true;
}

// The same for the pixels whose middle is in the cell: with lines drawn as
// characters, a line in the cell beside is that cell's alone.
bool Picture::uniform_own(int row, int col, const uint8_t* screen, uint8_t* color) const {
  const int x0 = xs_->own_first[col], x1 = xs_->own_end[col];
  const int y0 = ys_->own_first[row], y1 = ys_->own_end[row];
  if (x0 == x1 || y0 == y1) return false;
  const uint8_t c = screen[static_cast<size_t>(y0) * kScreenWidth + x0];
  for (int y = y0; y < y1; ++y) {
    const uint8_t* p = screen + static_cast<size_t>(y) * kScreenWidth;
    for (int x = x0; x < x1; ++x)
      if (p[x] != c) return false;
  }
  *color = c & (kColors - 1);
  return true;
}

const Cell& Picture::uniform_cell(uint8_t color) {
  Cell& cell = uniform_cells_[color];
  if (!uniform_known_[color]) {
    const Rgb& c = kPalette[color];
    uint8_t rgba[CHAFA_SYMBOL_WIDTH_PIXELS * CHAFA_SYMBOL_HEIGHT_PIXELS * 4];
    for (size_t i = 0; i < sizeof rgba; i += 4)
      rgba[i] = c.r, rgba[i + 1] = c.g, rgba[i + 2] = c.b, rgba[i + 3] = 255;
    ChafaCanvas* one = canvas(1);
    chafa_canvas_draw_all_pixels(one, CHAFA_PIXEL_RGBA8_UNASSOCIATED, rgba,
                                 CHAFA_SYMBOL_WIDTH_PIXELS, CHAFA_SYMBOL_HEIGHT_PIXELS,
                                 CHAFA_SYMBOL_WIDTH_PIXELS * 4);
    cell = cell_at(one, canvas_mode_, 0, 0);
    uniform_known_[color] = true;
  }
  return cell;
}

// Renders the symbol cells that `which` marks (all without it). Cells of
// one colour, and cells whose pixels chafa has seen before, are what chafa
// made of them then. The others are packed side by side, whatever their
// place, onto canvases a power of two cells wide: chafa sees each cell
// alone, so where it sits makes no difference.
void Picture::render_symbols(const uint8_t* which, const uint8_t* screen) {
  const int width = geometry_.width, cw = geometry_.cell_width, ch = geometry_.cell_height;
  pending_.clear();
  pending_index_.clear();
  waiting_.clear();
  for (int row = 0; row < geometry_.height; ++row) {
    const uint8_t* w = which ? which + static_cast<size_t>(row) * width : nullptr;
    if (w && std::find(w, w + width, 1) == w + width) continue;
    for (int col = 0; col < width; ++col) {
      if (w && !w[col]) continue;
      uint8_t color, paper;
      if (uniform(row, col, screen, &color)) {
        cells_.at(col, row) = uniform_cell(color);
        continue;
      }
      if (characters_ && uniform_own(row, col, screen, &color)) {
        cells_.at(col, row) = uniform_cell(color);
        continue;
      }
      if (characters_) {
        const uint32_t line = line_glyph(screen, xs_->own_first[col], xs_->own_end[col],
                                         ys_->own_first[row], ys_->own_end[row], &color, &paper);
        if (line) {
          cells_.at(col, row) = char_cell(utf8_glyph(line), color, paper);
          continue;
        }
      }
      CellPixels pixels;
      uint8_t rgba[4];
      for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw; ++x) {
          box_pixel(screen, *xs_, *ys_, col * cw + x, row * ch + y, rgba);
          std::memcpy(&pixels.rgb[(y * cw + x) * 3], rgba, 3);
        }
      const auto seen = seen_cells_.find(pixels);
      if (seen != seen_cells_.end()) {
        cells_.at(col, row) = seen->second;
        continue;
      }
      const auto slot = pending_index_.emplace(pixels, pending_.size());
      if (slot.second) pending_.push_back(pixels);
      waiting_.push_back({row, col, slot.first->second});
    }
  }
  if (seen_cells_.size() + pending_.size() > kMaxSeenCells) seen_cells_.clear();
  std::vector<Cell> made(pending_.size());
  for (size_t done = 0; done < pending_.size();) {
    size_t n = 1;
    while (n * 2 <= pending_.size() - done && n * 2 <= kMaxPack) n *= 2;
    const int pw = static_cast<int>(n) * cw;
    pack_.resize(static_cast<size_t>(pw) * ch * 4);
    for (size_t k = 0; k < n; ++k)
      for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw; ++x) {
          const uint8_t* from = &pending_[done + k].rgb[(y * cw + x) * 3];
          uint8_t* to = &pack_[(static_cast<size_t>(y) * pw + k * cw + x) * 4];
          to[0] = from[0], to[1] = from[1], to[2] = from[2], to[3] = 255;
        }
    ChafaCanvas* packed = canvas(static_cast<int>(n));
    chafa_canvas_draw_all_pixels(packed, CHAFA_PIXEL_RGBA8_UNASSOCIATED, pack_.data(), pw, ch,
                                 pw * 4);
    for (size_t k = 0; k < n; ++k) {
      made[done + k] = cell_at(packed, canvas_mode_, static_cast<int>(k), 0);
      seen_cells_.emplace(pending_[done + k], made[done + k]);
    }
    done += n;
  }
  for (const Waiting& w : waiting_) cells_.at(w.col, w.row) = made[w.index];
}

// Scales the screen into the image for cells [first, end) of a row; a cell
// whose image pixels come out as they were is no longer marked changed.
void Picture::scale_cells(int row, int first, int end, const uint8_t* screen) {
  const int cw = geometry_.cell_width, ch = geometry_.cell_height, pw = geometry_.pixel_width();
  for (int c = first; c < end; ++c) {
    bool changed = false;
    for (int y = row * ch; y < (row + 1) * ch; ++y) {
      uint8_t* p = &image_[static_cast<size_t>(y) * pw + static_cast<size_t>(c) * cw];
      for (int x = 0; x < cw; ++x) {
        const uint8_t v = drawn_pixel(screen, *xs_, *ys_, c * cw + x, y);
        changed = changed || p[x] != v;
        p[x] = v;
      }
    }
    if (!changed) dirty_[static_cast<size_t>(row) * geometry_.width + c] = 0;
  }
}

void Picture::render_all(const uint8_t* screen) {
  shown_.assign(screen, screen + static_cast<size_t>(kScreenWidth) * kScreenHeight);
  if (mode_ == PictureMode::kSymbols) {
    render_symbols(nullptr, screen);
  } else {
    image_.assign(static_cast<size_t>(geometry_.pixel_width()) * geometry_.pixel_height(), 0);
    for (int row = 0; row < geometry_.height; ++row) scale_cells(row, 0, geometry_.width, screen);
  }
  std::fill(dirty_.begin(), dirty_.end(), 0);
  any_dirty_ = false;
  rendered_ = true;
}

void Picture::mark_changes(const uint8_t* screen) {
  const int width = geometry_.width;
  for (int y = 0; y < kScreenHeight; ++y) {
    const uint8_t* now = screen + static_cast<size_t>(y) * kScreenWidth;
    uint8_t* was = shown_.data() + static_cast<size_t>(y) * kScreenWidth;
    if (std::memcmp(now, was, kScreenWidth) == 0) continue;
    for (int x = 0; x < kScreenWidth;) {
      // Eight pixels at a time where nothing changed.
      uint64_t a, b;
      if (x + 8 <= kScreenWidth) {
        std::memcpy(&a, now + x, 8), std::memcpy(&b, was + x, 8);
        if (a == b) {
          x += 8;
          continue;
        }
      }
      if (now[x] == was[x]) {
        ++x;
        continue;
      }
      const int start = x;
      int last = x;
      for (++x; x < kScreenWidth && x - last <= kPixelGap; ++x)
        if (now[x] != was[x]) last = x;
      // The cells a source pixel feeds only grow with it.
      const int lo = xs_->cell_lo[start], hi = xs_->cell_hi[last];
      if (hi < lo) continue;
      for (int r = ys_->cell_lo[y]; r <= ys_->cell_hi[y]; ++r)
        std::memset(&dirty_[static_cast<size_t>(r) * width + lo], 1,
                    static_cast<size_t>(hi - lo + 1));
      any_dirty_ = true;
    }
    std::memcpy(was, now, kScreenWidth);
  }
}

void Picture::update(const uint8_t* screen, bool cleared, std::string* out,
                     const std::vector<ScreenText>* texts) {
  if (!placed_) return;
  bool all = cleared;
  // Symbols: the texts written as characters are taken off the screen the
  // symbols are made of.
  chars_.clear();
  if (characters_ && texts && !texts->empty())
    chars_ = place_texts(*texts, geometry_.width, geometry_.height);
  if (!chars_.empty()) {
    without_texts_.assign(screen, screen + static_cast<size_t>(kScreenWidth) * kScreenHeight);
    erase_texts(*texts, chars_, without_texts_.data());
    screen = without_texts_.data();
  }
  if (!rendered_) {
    render_all(screen);
    all = true;
  } else {
    mark_changes(screen);
    if (mode_ == PictureMode::kKitty && next_image_id_ > kMaxKittyBands + 1 && any_dirty_)
      all = true;
  }
  const int width = geometry_.width;
  if (mode_ == PictureMode::kSymbols && any_dirty_) render_symbols(dirty_.data(), screen);
  for (int row = 0; mode_ != PictureMode::kSymbols && any_dirty_ && row < geometry_.height; ++row) {
    const uint8_t* d = &dirty_[static_cast<size_t>(row) * width];
    if (std::find(d, d + width, 1) == d + width) continue;
    for (int c = 0; c < width;) {
      if (!d[c]) {
        ++c;
        continue;
      }
      int end = c + 1;
      while (end < width && d[end]) ++end;
      scale_cells(row, c, end, screen);
      c = end;
    }
  }
  if (mode_ == PictureMode::kSymbols) {
    compose(screen);
    send_symbols(all, out);
  } else {
    send_images(all, out);
  }
  std::fill(dirty_.begin(), dirty_.end(), 0);
  any_dirty_ = false;
}

// ---------------------------------------------------------------------------
// Characters: the texts over the symbols, and lines.

// A palette colour as this canvas mode says it; the terminal's own colours
// in a mode without any.
Cell::Color Picture::solid(uint8_t color) {
  const Cell& cell = uniform_cell(color);
  return cell.attrs & Cell::kInverse ? cell.fg : cell.bg;
}

Cell Picture::char_cell(uint32_t glyph, uint8_t fg, uint8_t bg) {
  Cell cell;
  cell.glyph = glyph;
  cell.fg = solid(fg), cell.bg = solid(bg);
  if (cell.fg.form == Cell::kDefault || cell.bg.form == Cell::kDefault) {
    cell.fg = cell.bg = Cell::Color();
    return cell;
  }
  if (canvas_mode_ == CHAFA_CANVAS_MODE_INDEXED_16_8 && cell.fg.value >= 8)
    cell.attrs |= Cell::kBold, cell.fg.value -= 8;
  return as_seen(cell);
}

// The commonest colour of a cell's pixels other than the text's.
uint8_t Picture::background(int row, int col, uint8_t color, const uint8_t* screen) const {
  int x0 = xs_->own_first[col], x1 = xs_->own_end[col];
  int y0 = ys_->own_first[row], y1 = ys_->own_end[row];
  if (x0 == x1) x0 = xs_->span_first[col], x1 = xs_->span_end[col];
  if (y0 == y1) y0 = ys_->span_first[row], y1 = ys_->span_end[row];
  int counts[kColors] = {};
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      ++counts[screen[static_cast<size_t>(y) * kScreenWidth + x] & (kColors - 1)];
  counts[color] = 0;
  int best = color == 0 ? kColors - 1 : 0;
  for (int c = 0; c < kColors; ++c)
    if (counts[c] > counts[best]) best = c;
  return static_cast<uint8_t>(best);
}

// The cells to show: the rendered ones, the texts' characters over them.
void Picture::compose(const uint8_t* screen) {
  shown_cells_ = cells_;
  for (const PlacedChar& p : chars_)
    shown_cells_.at(p.col, p.row) =
        char_cell(static_cast<uint8_t>(p.ch), p.color, background(p.row, p.col, p.color, screen));
}

void Picture::send_symbols(bool all, std::string* out) {
  append_changes(all ? nullptr : &sent_, shown_cells_, geometry_.top, geometry_.left, out);
  sent_ = shown_cells_;
}

bool Picture::CellPixels::operator==(const CellPixels& o) const {
  return std::memcmp(rgb, o.rgb, sizeof rgb) == 0;
}

size_t Picture::CellPixelsHash::operator()(const CellPixels& p) const {
  uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (uint8_t b : p.rgb) h = (h ^ b) * 1099511628211ull;
  return static_cast<size_t>(h);
}

void Picture::append_image(int row, int col, int rows, int cols, bool all, std::string* out) {
  const int cw = geometry_.cell_width, ch = geometry_.cell_height, pw = geometry_.pixel_width();
  const size_t origin = static_cast<size_t>(row) * ch * pw + static_cast<size_t>(col) * cw;
  const uint8_t* before = all ? nullptr : &shown_image_[origin];
  std::string image;
  if (mode_ == PictureMode::kSixel) {
    if (!append_sixel(&image_[origin], before, pw, cols * cw, rows * ch, &image)) return;
  } else {
    append_kitty(&image_[origin], before, pw, cols * cw, rows * ch, cols, rows, next_image_id_++,
                 &image);
  }
  append_move(out, geometry_.top + row, geometry_.left + col);
  *out += image;
  for (int y = row * ch; y < (row + rows) * ch; ++y)
    std::memcpy(&shown_image_[static_cast<size_t>(y) * pw + static_cast<size_t>(col) * cw],
                &image_[static_cast<size_t>(y) * pw + static_cast<size_t>(col) * cw],
                static_cast<size_t>(cols) * cw);
}

void Picture::send_images(bool all, std::string* out) {
  if (all) {
    if (mode_ == PictureMode::kKitty) {
      *out += "\033_Ga=d,d=A,q=2\033\\";  // every image before, and its data
      next_image_id_ = 1;
    }
    shown_image_.assign(image_.size(), 0);
    append_image(0, 0, geometry_.height, geometry_.width, true, out);
    return;
  }
  if (!any_dirty_) return;
  // Bands of rows with changes, cut into blocks where many columns between
  // them are unchanged; what is unchanged inside a block costs little, as
  // it is left out.
  const int width = geometry_.width, height = geometry_.height;
  auto row_dirty = [&](int r) {
    const uint8_t* d = &dirty_[static_cast<size_t>(r) * width];
    return std::find(d, d + width, 1) != d + width;
  };
  std::vector<uint8_t> cols(static_cast<size_t>(width));
  for (int r = 0; r < height;) {
    if (!row_dirty(r)) {
      ++r;
      continue;
    }
    const int r0 = r;
    int last = r;
    for (++r; r < height && r - last <= kBandRowGap; ++r)
      if (row_dirty(r)) last = r;
    std::fill(cols.begin(), cols.end(), 0);
    for (int k = r0; k <= last; ++k)
      for (int c = 0; c < width; ++c) cols[c] |= dirty_[static_cast<size_t>(k) * width + c];
    for (int c = 0; c < width;) {
      if (!cols[c]) {
        ++c;
        continue;
      }
      int end = c + 1;
      for (int gap = 0; end < width && gap <= kBandColumnGap; ++end) gap = cols[end] ? 0 : gap + 1;
      while (!cols[end - 1]) --end;
      append_image(r0, c, last - r0 + 1, end - c, false, out);
      c = end;
    }
    r = last + 1;
  }
}

}  // namespace platform
