// The image picture: the scaled screen, and the bands of it sent.
//
//   the limits of what is sent together
//   an image's pixels (drawn_pixel)
//   scaling the changed cells; bands of the changed rows
#include "term_bands.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "screen/screen.h"
#include "term_images.h"

namespace platform {
namespace {

// Rows of changed cells this close go in one band, and a band is cut where
// this many columns are unchanged.
constexpr int kBandRowGap = 2;
constexpr int kBandColumnGap = 8;
// Kitty: after this many bands over a picture, the next change sends it
// whole, so that the terminal need not keep them all.
constexpr int kMaxKittyBands = 32;

// The colour of an image pixel. Index 0 is the cleared screen and
// everything drawn is in another, so any drawn colour under a pixel wins:
// thin lines survive a smaller picture.
uint8_t drawn_pixel(const uint8_t* screen, const ScaleAxis& xs, const ScaleAxis& ys, int ox,
                    int oy) {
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

class ImagePainter final : public Painter {
 public:
  explicit ImagePainter(PictureMode mode) : mode_(mode) {}

  void set_geometry(const PictureGeometry& geometry, const ScaleAxis& xs,
                    const ScaleAxis& ys) override {
    geometry_ = geometry, xs_ = &xs, ys_ = &ys;
    image_.clear();
    shown_image_.clear();
  }

  void render(const uint8_t* screen, uint8_t* changed) override {
    const int width = geometry_.width;
    if (!changed) {
      image_.assign(static_cast<size_t>(geometry_.pixel_width()) * geometry_.pixel_height(), 0);
      for (int row = 0; row < geometry_.height; ++row) scale_cells(row, 0, width, screen, nullptr);
      return;
    }
    for (int row = 0; row < geometry_.height; ++row) {
      uint8_t* d = &changed[static_cast<size_t>(row) * width];
      if (std::find(d, d + width, 1) == d + width) continue;
      for (int c = 0; c < width;) {
        if (!d[c]) {
          ++c;
          continue;
        }
        int end = c + 1;
        while (end < width && d[end]) ++end;
        scale_cells(row, c, end, screen, d);
        c = end;
      }
    }
  }

  bool due_whole() const override {
    return mode_ == PictureMode::kKitty && next_image_id_ > kMaxKittyBands + 1;
  }

  void send(const uint8_t* screen, bool all, const uint8_t* changed, std::string* out) override;

  const CellGrid& cells() const override { return no_cells_; }

 private:
  void scale_cells(int row, int first, int end, const uint8_t* screen, uint8_t* changed);
  void append_image(int row, int col, int rows, int cols, bool all, std::string* out);

  const PictureMode mode_;
  PictureGeometry geometry_;
  const ScaleAxis* xs_ = nullptr;
  const ScaleAxis* ys_ = nullptr;
  std::vector<uint8_t> image_;        // the scaled picture, palette indices
  std::vector<uint8_t> shown_image_;  // ... as the terminal shows it
  int next_image_id_ = 1;             // kitty: each band is an image over the last
  CellGrid no_cells_;
};

// Scales the screen into the image for cells [first, end) of a row; a cell
// whose image pixels come out as they were is no longer marked changed.
void ImagePainter::scale_cells(int row, int first, int end, const uint8_t* screen,
                               uint8_t* changed) {
  const int cw = geometry_.cell_width, ch = geometry_.cell_height, pw = geometry_.pixel_width();
  for (int c = first; c < end; ++c) {
    bool differs = false;
    for (int y = row * ch; y < (row + 1) * ch; ++y) {
      uint8_t* p = &image_[static_cast<size_t>(y) * pw + static_cast<size_t>(c) * cw];
      for (int x = 0; x < cw; ++x) {
        const uint8_t v = drawn_pixel(screen, *xs_, *ys_, c * cw + x, y);
        differs = differs || p[x] != v;
        p[x] = v;
      }
    }
    if (changed && !differs) changed[c] = 0;
  }
}

void ImagePainter::append_image(int row, int col, int rows, int cols, bool all, std::string* out) {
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

void ImagePainter::send(const uint8_t*, bool all, const uint8_t* changed, std::string* out) {
  if (all) {
    if (mode_ == PictureMode::kKitty) {
      *out += "\033_Ga=d,d=A,q=2\033\\";  // every image before, and its data
      next_image_id_ = 1;
    }
    shown_image_.assign(image_.size(), 0);
    append_image(0, 0, geometry_.height, geometry_.width, true, out);
    return;
  }
  if (!changed) return;
  // Bands of rows with changes, cut into blocks where many columns between
  // them are unchanged; what is unchanged inside a block costs little, as
  // it is left out.
  const int width = geometry_.width, height = geometry_.height;
  auto row_changed = [&](int r) {
    const uint8_t* d = &changed[static_cast<size_t>(r) * width];
    return std::find(d, d + width, 1) != d + width;
  };
  std::vector<uint8_t> cols(static_cast<size_t>(width));
  for (int r = 0; r < height;) {
    if (!row_changed(r)) {
      ++r;
      continue;
    }
    const int r0 = r;
    int last = r;
    for (++r; r < height && r - last <= kBandRowGap; ++r)
      if (row_changed(r)) last = r;
    std::fill(cols.begin(), cols.end(), 0);
    for (int k = r0; k <= last; ++k)
      for (int c = 0; c < width; ++c) cols[c] |= changed[static_cast<size_t>(k) * width + c];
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

}  // namespace

std::unique_ptr<Painter> make_image_painter(PictureMode mode) {
  return std::make_unique<ImagePainter>(mode);
}

}  // namespace platform
