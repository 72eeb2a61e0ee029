// The picture as a whole: where it goes, what changed since the last one,
// and, for images, the scaled picture and the bands of it sent. The
// symbols' cells are made in term_symbols.cpp.
//
//   the limits of what is sent together
//   an image's pixels (drawn_pixel)
//   placing, the changes, the update
//   images: bands of the changed rows
#include "term_picture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "screen.h"
#include "term_axis.h"
#include "term_images.h"

namespace platform {
namespace {

// Changed pixels this close in a source row count as one change.
constexpr int kPixelGap = 8;
// Images: rows of changed cells this close go in one band, and a band is
// cut where this many columns are unchanged.
constexpr int kBandRowGap = 2;
constexpr int kBandColumnGap = 8;
// Kitty: after this many bands over a picture, the next change sends it
// whole, so that the terminal need not keep them all.
constexpr int kMaxKittyBands = 32;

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
// Images: bands of the changed rows.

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
