// The symbol picture's cells: chafa's choice for each changed cell, made
// once per distinct cell, box-drawing characters for straight lines, and
// the texts written over them.
//
//   the symbol styles
//   a cell's pixels for chafa (box_pixel)
//   chafa's canvases and their cells
//   rendering the changed cells
//   characters: the texts over the symbols
#include "term_symbols.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <unordered_map>

#include "screen/screen.h"
#include "term_chars.h"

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
// Symbols: cells remembered by their pixels, at most (some 200 bytes each).
constexpr size_t kMaxSeenCells = 20000;

// An output pixel from its source pixels and their weights, as RGBA:
// computed the same wherever it is asked, so that a cell rendered alone is
// the cell of the whole picture.
void box_pixel(const uint8_t* screen, const ScaleAxis& xs, const ScaleAxis& ys, int ox, int oy,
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

// A cell's scaled pixels, on which alone chafa's choice for it depends.
struct CellPixels {
  uint8_t rgb[CHAFA_SYMBOL_WIDTH_PIXELS * CHAFA_SYMBOL_HEIGHT_PIXELS * 3];
  bool operator==(const CellPixels& o) const { return std::memcmp(rgb, o.rgb, sizeof rgb) == 0; }
};
struct CellPixelsHash {
  size_t operator()(const CellPixels& p) const {
    uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (uint8_t b : p.rgb) h = (h ^ b) * 1099511628211ull;
    return static_cast<size_t>(h);
  }
};

class SymbolPainter final : public Painter {
 public:
  SymbolPainter(ChafaCanvasMode canvas_mode, const SymbolStyle& style, bool characters)
      : canvas_mode_(canvas_mode), style_(style), characters_(characters) {
    // Pictures change a few cells at a time: one thread does them at a
    // fraction of the CPU that handing each canvas around a pool costs.
    static const bool one_thread = (chafa_set_n_threads(1), true);
    (void)one_thread;
  }
  ~SymbolPainter() override {
    for (auto& entry : canvases_) chafa_canvas_unref(entry.second);
  }

  void set_geometry(const PictureGeometry& geometry, const ScaleAxis& xs,
                    const ScaleAxis& ys) override {
    geometry_ = geometry, xs_ = &xs, ys_ = &ys;
    cells_.reset(geometry_.width, geometry_.height);
    shown_cells_.reset(0, 0);
    seen_cells_.clear();  // remembered for the picture at its size
    sent_.reset(0, 0);
  }
  const uint8_t* screen_to_paint(const Frame& frame) override;
  void render(const uint8_t* screen, uint8_t* changed) override;
  void send(const uint8_t* screen, bool all, const uint8_t*, std::string* out) override {
    compose(screen);
    append_changes(all ? nullptr : &sent_, shown_cells_, geometry_.top, geometry_.left, out);
    sent_ = shown_cells_;
  }
  const CellGrid& cells() const override { return shown_cells_; }

 private:
  bool uniform(int row, int col, const uint8_t* screen, uint8_t* color) const;
  bool uniform_own(int row, int col, const uint8_t* screen, uint8_t* color) const;
  const Cell& uniform_cell(uint8_t color);
  bool known_cell(int row, int col, const uint8_t* screen);
  void queue_cell(int row, int col, const uint8_t* screen);
  void render_queued();
  Cell::Color solid(uint8_t color);
  Cell char_cell(uint32_t glyph, uint8_t fg, uint8_t bg);
  uint8_t background(int row, int col, uint8_t color, const uint8_t* screen) const;
  void compose(const uint8_t* screen);
  void take_dots(const Frame& frame);
  void mark_rings(const Frame& frame);
  Cell::Color dim(uint8_t color);
  ChafaCanvas* canvas(int width);

  const ChafaCanvasMode canvas_mode_;
  const SymbolStyle style_;
  const bool characters_;
  PictureGeometry geometry_;
  const ScaleAxis* xs_ = nullptr;
  const ScaleAxis* ys_ = nullptr;

  // As rendered, with the texts written over them, and as the terminal shows them.
  CellGrid cells_, shown_cells_, sent_;
  std::vector<PlacedChar> chars_;         // the texts' characters
  std::vector<uint8_t> painted_;          // ... and what is seen without them and the dots
  std::vector<uint8_t> dots_;             // per pixel: a dot of the layer's
  std::vector<int> shade_;                // per cell: the colour of its dots, -1 for none
  std::map<int, ChafaCanvas*> canvases_;  // one cell high, by width, made once
  Cell uniform_cells_[16];                // chafa's cell for one colour throughout
  bool uniform_known_[16] = {};
  std::unordered_map<CellPixels, Cell, CellPixelsHash> seen_cells_;  // chafa's, by pixels
  // Being rendered: the pixels chafa is to see, once each, and the cells
  // waiting for them.
  struct Waiting {
    int row, col;
    size_t index;
  };
  std::vector<CellPixels> pending_;
  std::unordered_map<CellPixels, size_t, CellPixelsHash> pending_index_;
  std::vector<Waiting> waiting_;
  std::vector<uint8_t> pack_;
};

}  // namespace

ChafaCanvas* SymbolPainter::canvas(int width) {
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

namespace {

// Whether the source pixels [x0, x1) x [y0, y1) are all one colour, and which.
bool one_colour(const uint8_t* screen, int x0, int x1, int y0, int y1, uint8_t* color) {
  if (x0 >= x1 || y0 >= y1) return false;
  const uint8_t c = screen[static_cast<size_t>(y0) * kScreenWidth + x0];
  for (int y = y0; y < y1; ++y) {
    const uint8_t* p = screen + static_cast<size_t>(y) * kScreenWidth;
    for (int x = x0; x < x1; ++x)
      if (p[x] != c) return false;
  }
  *color = c & (kColors - 1);
  return true;
}

}  // namespace

// A cell whose source pixels are all one colour: chafa gives every such
// cell the same symbol and colours, so it is asked once per colour.
bool SymbolPainter::uniform(int row, int col, const uint8_t* screen, uint8_t* color) const {
  return one_colour(screen, xs_->span_first[col], xs_->span_end[col], ys_->span_first[row],
                    ys_->span_end[row], color);
}

// The same for the pixels whose middle is in the cell: with lines drawn as
// characters, a line in the cell beside is that cell's alone.
bool SymbolPainter::uniform_own(int row, int col, const uint8_t* screen, uint8_t* color) const {
  return one_colour(screen, xs_->own_first[col], xs_->own_end[col], ys_->own_first[row],
                    ys_->own_end[row], color);
}

const Cell& SymbolPainter::uniform_cell(uint8_t color) {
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

// ---------------------------------------------------------------------------
// Rendering the changed cells.

// Renders the cells that `which` marks (all without it). Cells of
// one colour, and cells whose pixels chafa has seen before, are what chafa
// made of them then. The others are packed side by side, whatever their
// place, onto canvases a power of two cells wide: chafa sees each cell
// alone, so where it sits makes no difference.
void SymbolPainter::render(const uint8_t* screen, uint8_t* which) {
  const int width = geometry_.width;
  pending_.clear();
  pending_index_.clear();
  waiting_.clear();
  for (int row = 0; row < geometry_.height; ++row) {
    const uint8_t* w = which ? which + static_cast<size_t>(row) * width : nullptr;
    if (w && std::find(w, w + width, 1) == w + width) continue;
    for (int col = 0; col < width; ++col)
      if ((!w || w[col]) && !known_cell(row, col, screen)) queue_cell(row, col, screen);
  }
  render_queued();
}

// A cell made without chafa: of one colour (its own pixels, where texts
// are characters), or a line drawn as a character.
bool SymbolPainter::known_cell(int row, int col, const uint8_t* screen) {
  uint8_t color, paper;
  if (uniform(row, col, screen, &color) || (characters_ && uniform_own(row, col, screen, &color))) {
    cells_.at(col, row) = uniform_cell(color);
    return true;
  }
  if (!characters_) return false;
  const uint32_t line = line_glyph(screen, xs_->own_first[col], xs_->own_end[col],
                                   ys_->own_first[row], ys_->own_end[row], &color, &paper);
  if (line) cells_.at(col, row) = char_cell(utf8_glyph(line), color, paper);
  return line != 0;
}

// A cell for chafa: what it made of the same pixels before, or its pixels
// queued (once for all the cells that have them).
void SymbolPainter::queue_cell(int row, int col, const uint8_t* screen) {
  const int cw = geometry_.cell_width, ch = geometry_.cell_height;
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
    return;
  }
  const auto slot = pending_index_.emplace(pixels, pending_.size());
  if (slot.second) pending_.push_back(pixels);
  waiting_.push_back({row, col, slot.first->second});
}

// The queued cells through chafa, packed side by side on canvases a power
// of two cells wide, and each into the cells that wait for it.
void SymbolPainter::render_queued() {
  const int cw = geometry_.cell_width, ch = geometry_.cell_height;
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

// ---------------------------------------------------------------------------
// Characters: the texts over the symbols, and lines.

// A palette colour as this canvas mode says it; the terminal's own colours
// in a mode without any.
Cell::Color SymbolPainter::solid(uint8_t color) {
  const Cell& cell = uniform_cell(color);
  return cell.attrs & Cell::kInverse ? cell.fg : cell.bg;
}

Cell SymbolPainter::char_cell(uint32_t glyph, uint8_t fg, uint8_t bg) {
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
uint8_t SymbolPainter::background(int row, int col, uint8_t color, const uint8_t* screen) const {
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

namespace {

// How bright a cell's colour is, 0 to 255; 255 for the terminal's own.
int brightness(const Cell::Color& c) {
  static const uint8_t kBasic[16][3] = {
      {0, 0, 0},     {205, 0, 0},     {0, 205, 0},     {205, 205, 0},  {0, 0, 238}, {205, 0, 205},
      {0, 205, 205}, {229, 229, 229}, {127, 127, 127}, {255, 0, 0},    {0, 255, 0}, {255, 255, 0},
      {92, 92, 255}, {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
  int r = 255, g = 255, b = 255;
  if (c.form == Cell::kRgb) {
    r = (c.value >> 16) & 0xFF, g = (c.value >> 8) & 0xFF, b = c.value & 0xFF;
  } else if ((c.form == Cell::kBasic || c.form == Cell::kIndexed) && c.value < 16) {
    r = kBasic[c.value][0], g = kBasic[c.value][1], b = kBasic[c.value][2];
  } else if (c.form == Cell::kIndexed && c.value < 232) {
    static const int kSteps[6] = {0, 95, 135, 175, 215, 255};
    const uint32_t v = c.value - 16;
    r = kSteps[v / 36], g = kSteps[v / 6 % 6], b = kSteps[v % 6];
  } else if (c.form == Cell::kIndexed) {
    r = g = b = 8 + 10 * static_cast<int>(c.value - 232);
  }
  return (3 * r + 6 * g + b) / 10;
}
// Darker than this, a symbol's colour is the background blended with a
// little of what is drawn.
constexpr int kDark = 64;

}  // namespace

// The cells to show: the rendered ones, the texts' characters over them.
// The cells to show: the rendered ones, the texts' characters over them (a
// marked one dark on its mark's colour), and the cells of dots on the dots'
// colour, dimmed, wherever they showed the background.
void SymbolPainter::compose(const uint8_t* screen) {
  shown_cells_ = cells_;
  for (const PlacedChar& p : chars_)
    shown_cells_.at(p.col, p.row) =
        p.mark_color >= 0
            ? char_cell(static_cast<uint8_t>(p.ch), 0, static_cast<uint8_t>(p.mark_color))
            : char_cell(static_cast<uint8_t>(p.ch), p.color,
                        background(p.row, p.col, p.color, screen));
  if (shade_.empty()) return;
  for (const PlacedChar& p : chars_)
    if (p.mark_color >= 0) shade_[static_cast<size_t>(p.row) * geometry_.width + p.col] = -1;
  std::vector<uint8_t> written(shade_.size(), 0);
  for (const PlacedChar& p : chars_)
    written[static_cast<size_t>(p.row) * geometry_.width + p.col] = 1;
  const Cell::Color paper = solid(0);
  for (int row = 0; row < geometry_.height; ++row)
    for (int col = 0; col < geometry_.width; ++col) {
      const size_t at = static_cast<size_t>(row) * geometry_.width + col;
      const int c = shade_[at];
      if (c < 0) continue;
      Cell& cell = shown_cells_.at(col, row);
      // The side of the cell that shows the background: the background's
      // colour, or for a symbol the darker of two blends of it.
      Cell::Color* back = cell.bg == paper ? &cell.bg : cell.fg == paper ? &cell.fg : nullptr;
      if (!back && !written[at]) {
        Cell::Color* darker = brightness(cell.fg) < brightness(cell.bg) ? &cell.fg : &cell.bg;
        if (brightness(*darker) < kDark) back = darker;
      }
      if (!back) continue;
      // A symbol's ink in the colour drawn, not blended with the
      // background it no longer stands on.
      Cell::Color& ink = back == &cell.bg ? cell.fg : cell.bg;
      const uint8_t drawn = background(row, col, 0, screen);
      if (!(ink == paper) && !written[at] && drawn != 0) ink = solid(drawn);
      const Cell::Color shade = dim(static_cast<uint8_t>(c));
      if (cell.fg == paper || back == &cell.fg) cell.fg = shade;
      if (cell.bg == paper || back == &cell.bg) cell.bg = shade;
    }
}

namespace {

// Whether the canvas mode has colours of its own to shade cells with.
bool has_colours(ChafaCanvasMode mode) {
  return mode != CHAFA_CANVAS_MODE_FGBG && mode != CHAFA_CANVAS_MODE_FGBG_BGFG;
}

}  // namespace

const uint8_t* SymbolPainter::screen_to_paint(const Frame& frame) {
  chars_.clear();
  shade_.clear();
  const bool texts = characters_ && frame.texts && !frame.texts->empty();
  const bool layer = characters_ && frame.layer && frame.screen && has_colours(canvas_mode_);
  if (!texts && !layer) return frame.seen;
  painted_.assign(frame.seen, frame.seen + static_cast<size_t>(kScreenWidth) * kScreenHeight);
  if (texts) {
    std::vector<int> gave_way;
    chars_ = place_texts(*frame.texts, geometry_.width, geometry_.height, &gave_way);
    erase_texts(*frame.texts, chars_, painted_.data(), gave_way);
  }
  if (layer) {
    take_dots(frame);
    if (texts) mark_rings(frame);
  }
  return painted_.data();
}

namespace {

// A dot: a pixel of the layer shown, with no other of its colour this near.
constexpr int kDotSpace = 2;
// A ring: the layer's pixels of one colour met in every direction from a
// marker's middle within this many pixels.
constexpr int kRingReach = 16;

}  // namespace

// The layer's dots (a texture, one pixel here and there) are taken off the
// pixels, and their cells shaded in their colour instead: braille dots
// would bury the lines under them.
void SymbolPainter::take_dots(const Frame& frame) {
  const size_t size = static_cast<size_t>(kScreenWidth) * kScreenHeight;
  dots_.assign(size, 0);
  shade_.assign(static_cast<size_t>(geometry_.width) * geometry_.height, -1);
  const uint8_t* layer = frame.layer;
  for (int y = 0; y < kScreenHeight; ++y) {
    const uint8_t* row = layer + static_cast<size_t>(y) * kScreenWidth;
    for (int x = 0; x < kScreenWidth; ++x) {
      const uint8_t c = row[x];
      const size_t i = static_cast<size_t>(y) * kScreenWidth + x;
      if (c == 0 || frame.seen[i] != c) continue;
      bool alone = true;
      for (int dy = -kDotSpace; alone && dy <= kDotSpace; ++dy) {
        const int yy = y + dy;
        if (yy < 0 || yy >= kScreenHeight) continue;
        for (int dx = -kDotSpace; dx <= kDotSpace; ++dx) {
          const int xx = x + dx;
          if ((dx || dy) && xx >= 0 && xx < kScreenWidth &&
              layer[static_cast<size_t>(yy) * kScreenWidth + xx] == c) {
            alone = false;
            break;
          }
        }
      }
      if (!alone) continue;
      dots_[i] = 1;
      painted_[i] = frame.screen[i];
      shade_[static_cast<size_t>(ys_->own_cell[y]) * geometry_.width + xs_->own_cell[x]] = c;
    }
  }
  // A cell between two of one shade is of it too: its dots were hidden
  // under what is drawn there, or fell between its edges.
  const std::vector<int> found = shade_;
  const int w = geometry_.width, h = geometry_.height;
  for (int row = 0; row < h; ++row)
    for (int col = 0; col < w; ++col) {
      const size_t at = static_cast<size_t>(row) * w + col;
      if (found[at] >= 0) continue;
      const int left = col > 0 ? found[at - 1] : -1, right = col + 1 < w ? found[at + 1] : -1;
      const int up = row > 0 ? found[at - w] : -1, down = row + 1 < h ? found[at + w] : -1;
      if (left >= 0 && left == right)
        shade_[at] = left;
      else if (up >= 0 && up == down)
        shade_[at] = up;
    }
}

// A marker ringed on the layer is shown marked in the ring's colour, and
// the ring taken off the pixels: a ring of symbols would hide it.
void SymbolPainter::mark_rings(const Frame& frame) {
  const std::vector<ScreenText>& texts = *frame.texts;
  auto layer_at = [&](int x, int y) -> int {
    if (x < 0 || y < 0 || x >= kScreenWidth || y >= kScreenHeight) return -1;
    const size_t i = static_cast<size_t>(y) * kScreenWidth + x;
    const uint8_t c = frame.layer[i];
    return c != 0 && frame.seen[i] == c && !dots_[i] ? c : 0;
  };
  // A text the layer drew itself (a number of the lesson's) is no marker:
  // its own strokes would ring it.
  auto on_layer = [&](const ScreenText& t) {
    for (int by = 0; by < t.height; ++by)
      for (int bx = 0; bx < t.width; ++bx)
        if (t.lit_at(bx, by)) return layer_at(t.x + bx, t.y + by) == t.color;
    return false;
  };
  static const int kWays[8][2] = {{1, 0},  {1, 1},   {0, 1},  {-1, 1},
                                  {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
  for (PlacedChar& p : chars_) {
    const ScreenText& t = texts[static_cast<size_t>(p.text)];
    if (t.text.find_first_not_of(' ') != t.text.find_last_not_of(' ')) continue;
    if (on_layer(t)) continue;
    const int cx = t.x + t.width / 2, cy = t.y + t.height / 2;
    int ring = -1;
    for (const auto& way : kWays) {
      int met = -1;
      for (int k = 1; k <= kRingReach && met <= 0; ++k)
        met = layer_at(cx + way[0] * k, cy + way[1] * k);
      if (met <= 0 || (ring >= 0 && met != ring)) {
        ring = -1;
        break;
      }
      ring = met;
    }
    if (ring < 0) continue;
    p.mark_color = ring;
    for (int y = cy - kRingReach; y <= cy + kRingReach; ++y)
      for (int x = cx - kRingReach; x <= cx + kRingReach; ++x)
        if (layer_at(x, y) == ring)
          painted_[static_cast<size_t>(y) * kScreenWidth + x] =
              frame.screen[static_cast<size_t>(y) * kScreenWidth + x];
  }
}

// A colour darker, for a cell's background under what is drawn over it;
// the colour itself where the canvas mode has only a few.
Cell::Color SymbolPainter::dim(uint8_t color) {
  const Rgb& c = kPalette[color];
  const int r = c.r * 2 / 5, g = c.g * 2 / 5, b = c.b * 2 / 5;
  Cell::Color out;
  if (canvas_mode_ == CHAFA_CANVAS_MODE_TRUECOLOR) {
    out.form = Cell::kRgb;
    out.value = static_cast<uint32_t>(r << 16 | g << 8 | b);
  } else if (canvas_mode_ == CHAFA_CANVAS_MODE_INDEXED_256 ||
             canvas_mode_ == CHAFA_CANVAS_MODE_INDEXED_240) {
    // The 6 x 6 x 6 cube's nearest step.
    auto step = [](int v) { return v < 48 ? 0 : v < 115 ? 1 : (v - 35) / 40; };
    out.form = Cell::kIndexed;
    out.value = static_cast<uint32_t>(16 + 36 * step(r) + 6 * step(g) + step(b));
  } else {
    out = solid(color);
    if (out.form == Cell::kBasic && out.value >= 8) out.value -= 8;
  }
  return out;
}

std::unique_ptr<Painter> make_symbol_painter(ChafaCanvasMode canvas_mode, const SymbolStyle& style,
                                             bool characters) {
  return std::make_unique<SymbolPainter>(canvas_mode, style, characters);
}

}  // namespace platform
