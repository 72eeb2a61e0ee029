// The picture as a whole: where it goes, what changed since the last one,
// and the painter that makes and sends the changed cells.
#include "term_picture.h"

#include <algorithm>
#include <cstring>

#include "screen/screen.h"
#include "term_bands.h"

namespace platform {
namespace {

// Changed pixels this close in a source row count as one change.
constexpr int kPixelGap = 8;

}  // namespace

// The symbol painter is given the member characters_, not the parameter, so the class must declare
// characters_ before painter_: members are initialised in that order.
Picture::Picture(PictureMode mode, ChafaCanvasMode canvas_mode, const SymbolStyle& style,
                 bool characters)
    : mode_(mode),
      characters_(characters && mode == PictureMode::kSymbols),
      painter_(mode == PictureMode::kSymbols ? make_symbol_painter(canvas_mode, style, characters_)
                                             : make_image_painter(mode)) {}

void Picture::set_geometry(const PictureGeometry& geometry) {
  // The same place again keeps the picture made so far, so calling this repeatedly costs no
  // redraw.
  if (placed_ && geometry == geometry_) return;
  geometry_ = geometry;
  placed_ = true;
  // Makes the next update() render and send everything, as the old cells no longer fit.
  rendered_ = false;
  const bool box = mode_ == PictureMode::kSymbols;
  xs_.build(kScreenWidth, geometry_.pixel_width(), geometry_.cell_width, box, characters_);
  ys_.build(kScreenHeight, geometry_.pixel_height(), geometry_.cell_height, box, characters_);
  changed_.assign(static_cast<size_t>(geometry_.width) * geometry_.height, 0);
  // Comes after both builds, as the painter is handed the axes themselves and may read them at
  // once.
  painter_->set_geometry(geometry_, xs_, ys_);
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
      // memcpy reads the eight bytes at any alignment. The last few pixels of a row are compared
      // singly.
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
      // With a change at 10, another at 18 joins it and one at 19 starts a new span. Unchanged
      // pixels between joined changes mark their cells too.
      for (++x; x < kScreenWidth && x - last <= kPixelGap; ++x)
        if (now[x] != was[x]) last = x;
      // The cells a source pixel feeds only grow with it.
      const int lo = xs_.cell_lo[start], hi = xs_.cell_hi[last];
      // The span feeds no cell at this scale, and the length below would wrap.
      if (hi < lo) continue;
      for (int r = ys_.cell_lo[y]; r <= ys_.cell_hi[y]; ++r)
        std::memset(&changed_[static_cast<size_t>(r) * width + lo], 1,
                    static_cast<size_t>(hi - lo + 1));
      any_changed_ = true;
    }
    // The next update compares with this row, so it is copied only once all its spans are found.
    std::memcpy(was, now, kScreenWidth);
  }
}

void Picture::update(const uint8_t* screen, bool cleared, std::string* out,
                     const std::vector<ScreenText>* texts) {
  Frame frame;
  frame.screen = frame.seen = screen;
  frame.texts = texts;
  update(frame, cleared, out);
}

void Picture::update(const Frame& frame, bool cleared, std::string* out) {
  if (!placed_) return;
  bool all = cleared;
  const uint8_t* screen = painter_->screen_to_paint(frame);
  if (!rendered_) {
    // A copy is needed, as the painter's pixels are valid only until its next call.
    shown_.assign(screen, screen + static_cast<size_t>(kScreenWidth) * kScreenHeight);
    painter_->render(screen, nullptr);
    rendered_ = true;
    all = true;
  } else {
    mark_changes(screen);
    // A cleared terminal alone sets `all` without rendering: the cells made before are still right
    // and are just sent again.
    if (any_changed_ && painter_->due_whole()) all = true;
    if (any_changed_) painter_->render(screen, changed_.data());
  }
  // Called even when nothing changed, with nullptr for the marks.
  painter_->send(screen, all, any_changed_ ? changed_.data() : nullptr, out);
  // Marks are added to, never removed, by mark_changes(), so they must be cleared once sent.
  std::fill(changed_.begin(), changed_.end(), 0);
  any_changed_ = false;
}

}  // namespace platform
