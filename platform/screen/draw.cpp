// The two surfaces and which is drawn on, the drawing primitives (which
// note the pixels they set for whoever asks: the text records), the picture
// of both together, and the last error.
#include "draw.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "api/graph_errors.h"
#include "screen.h"

namespace platform {
namespace {

// The drawing interface's own state, as its operations take no handle: the
// screen, and the lesson's layer above it; drawing goes to one of them.
Surface g_surfaces[2];
Surface* g_drawn = &g_surfaces[kScreenSurface];

// The screen with the layer, when there is a layer.
uint8_t g_screen_over_layer[kScreenWidth * kScreenHeight];

// Where set pixels are noted, if anywhere.
LitPixels* g_lit = nullptr;

// The interface's result: graphresult clears the code, but
// grapherrormsg(code) still has to give the reason afterwards, so the
// message lives apart from the code.
int g_result = grOk;
int g_message_code = grOk;
std::string g_message;

// The region drawing may touch, in absolute coordinates (inclusive).
struct Box {
  int64_t x0, y0, x1, y1;
};

Box clip_box(const DrawingState& d) {
  if (d.clip) return {d.left, d.top, d.right, d.bottom};
  return {0, 0, kScreenWidth - 1, kScreenHeight - 1};
}

// Inlined: it is the inner step of every line and every pixel.
[[gnu::always_inline]] inline void plot_absolute(uint8_t* pixels, int64_t x, int64_t y,
                                                 const Box& box, uint8_t color) {
  if (x < box.x0 || x > box.x1 || y < box.y0 || y > box.y1) {
    if (g_lit) g_lit->clipped = true;
    return;
  }
  pixels[y * kScreenWidth + x] = color;
  if (g_lit) g_lit->at.push_back(static_cast<int32_t>(y * kScreenWidth + x));
}

// Position on a line's minor axis, step by step along its major axis: after
// `step` steps it is floor((2 * step * minor + major) / (2 * major)), the
// rounding of step * minor / major with halves going up. Worked out once at
// the first step, then carried as quotient and remainder: each step adds
// 2 * minor to the numerator, at most one carry since minor <= major. Exact
// for any int coordinates. A point (major 0) never moves.
class MinorAxis {
 public:
  MinorAxis(int64_t step, int64_t minor, int64_t major)
      : twice_minor_(2 * minor), twice_major_(2 * std::max<int64_t>(major, 1)) {
    const __int128 num = static_cast<__int128>(2) * step * minor + twice_major_ / 2;
    offset_ = static_cast<int64_t>(num / twice_major_);
    remainder_ = static_cast<int64_t>(num % twice_major_);
  }
  int64_t offset() const { return offset_; }
  void next() {
    remainder_ += twice_minor_;
    if (remainder_ >= twice_major_) {
      remainder_ -= twice_major_;
      ++offset_;
    }
  }

 private:
  int64_t twice_minor_, twice_major_;
  int64_t offset_, remainder_;
};

void fill_absolute(Surface& surface, int64_t x0, int64_t y0, int64_t x1, int64_t y1,
                   uint8_t color) {
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  const Box box = clip_box(surface.drawing);
  if (g_lit && (x0 < box.x0 || y0 < box.y0 || x1 > box.x1 || y1 > box.y1)) g_lit->clipped = true;
  x0 = std::max(x0, box.x0);
  y0 = std::max(y0, box.y0);
  x1 = std::min(x1, box.x1);
  y1 = std::min(y1, box.y1);
  if (x0 > x1 || y0 > y1) return;
  for (int64_t y = y0; y <= y1; ++y) {
    std::memset(surface.pixels + y * kScreenWidth + x0, color, static_cast<size_t>(x1 - x0 + 1));
    if (g_lit)
      for (int64_t x = x0; x <= x1; ++x)
        g_lit->at.push_back(static_cast<int32_t>(y * kScreenWidth + x));
  }
}

}  // namespace

Surface& drawn_on() {
  return *g_drawn;
}

uint8_t* framebuffer() {
  return g_surfaces[kScreenSurface].pixels;
}

uint8_t* layer_pixels() {
  return g_surfaces[kLessonSurface].pixels;
}

void draw_on(int surface) {
  g_drawn = &g_surfaces[surface == kLessonSurface ? kLessonSurface : kScreenSurface];
}

int drawing_on() {
  return g_drawn == &g_surfaces[kLessonSurface] ? kLessonSurface : kScreenSurface;
}

void reset_drawing_state() {
  for (Surface& surface : g_surfaces) {
    surface.drawing = DrawingState{};
    surface.text = TextState{};
  }
  g_drawn = &g_surfaces[kScreenSurface];
}

// The screen where it is lit, the layer elsewhere, sixteen pixels at a
// time in the compiler's vectors: it is done for every picture.
const uint8_t* screen_over_layer() {
  const uint8_t* screen = framebuffer();
  const uint8_t* layer = layer_pixels();
  uint8_t* out = g_screen_over_layer;
  typedef uint8_t Pixels __attribute__((vector_size(16)));
  for (int i = 0; i < kScreenWidth * kScreenHeight; i += 16) {
    Pixels s, l;
    std::memcpy(&s, screen + i, 16);
    std::memcpy(&l, layer + i, 16);
    const Pixels clear = (Pixels)(s == 0);  // all ones where the screen is background
    const Pixels shown = s | (l & clear);
    std::memcpy(out + i, &shown, 16);
  }
  return out;
}

void note_lit_pixels(LitPixels* lit) {
  g_lit = lit;
}

void put_pixel(int x, int y, int color) {
  const DrawingState& d = g_drawn->drawing;
  plot_absolute(g_drawn->pixels, int64_t{d.left} + x, int64_t{d.top} + y, clip_box(d),
                static_cast<uint8_t>(color & (kColors - 1)));
}

// Text is most of what is drawn: a row wholly inside is written at once.
void put_row(int x, int y, uint8_t bits, int color) {
  if (bits == 0) return;
  const DrawingState& d = g_drawn->drawing;
  const Box box = clip_box(d);
  const int64_t ax = int64_t{d.left} + x, ay = int64_t{d.top} + y;
  const uint8_t c = static_cast<uint8_t>(color & (kColors - 1));
  // Whole inside, and no text noting its pixels: the row at once.
  if (!g_lit && ay >= box.y0 && ay <= box.y1 && ax >= box.x0 && ax + 7 <= box.x1) {
    uint8_t* row = g_drawn->pixels + ay * kScreenWidth + ax;
    for (int i = 0; i < 8; ++i)
      if (bits & (0x80 >> i)) row[i] = c;
    return;
  }
  for (int i = 0; i < 8; ++i)
    if (bits & (0x80 >> i)) plot_absolute(g_drawn->pixels, ax + i, ay, box, c);
}

void fill_rect(int x, int y, int w, int h, int color) {
  if (w < 1 || h < 1) return;
  const DrawingState& d = g_drawn->drawing;
  const int64_t left = int64_t{d.left} + x, top = int64_t{d.top} + y;
  fill_absolute(*g_drawn, left, top, left + w - 1, top + h - 1,
                static_cast<uint8_t>(color & (kColors - 1)));
}

void fill_between(int x0, int y0, int x1, int y1, int color) {
  const DrawingState& d = g_drawn->drawing;
  fill_absolute(*g_drawn, int64_t{d.left} + x0, int64_t{d.top} + y0, int64_t{d.left} + x1,
                int64_t{d.top} + y1, static_cast<uint8_t>(color & (kColors - 1)));
}

// Every line is walked along its major axis from its canonical start (the
// end with the smaller coordinate there), so both directions and every
// redraw give the same pixels, and only the steps inside the clip region are
// visited however long the line.
void draw_line(int x1, int y1, int x2, int y2, int color) {
  const DrawingState& d = g_drawn->drawing;
  uint8_t* pixels = g_drawn->pixels;
  const Box box = clip_box(d);
  const uint8_t c = static_cast<uint8_t>(color & (kColors - 1));
  int64_t ax = int64_t{d.left} + x1, ay = int64_t{d.top} + y1;
  int64_t bx = int64_t{d.left} + x2, by = int64_t{d.top} + y2;
  const bool x_major = (bx > ax ? bx - ax : ax - bx) >= (by > ay ? by - ay : ay - by);
  if (x_major ? ax > bx : ay > by) {
    std::swap(ax, bx);
    std::swap(ay, by);
  }
  // u along the major axis, v along the minor one.
  const int64_t au = x_major ? ax : ay, av = x_major ? ay : ax;
  const int64_t bu = x_major ? bx : by, bv = x_major ? by : bx;
  const int64_t major = bu - au, minor = bv > av ? bv - av : av - bv;
  const int64_t dir = bv >= av ? 1 : -1;
  const int64_t from = std::max(au, x_major ? box.x0 : box.y0);
  const int64_t to = std::min(bu, x_major ? box.x1 : box.y1);
  if (g_lit && (from > au || to < bu)) g_lit->clipped = true;
  MinorAxis v(from - au, minor, major);
  for (int64_t u = from; u <= to; ++u, v.next()) {
    const int64_t at = av + dir * v.offset();
    if (x_major)
      plot_absolute(pixels, u, at, box, c);
    else
      plot_absolute(pixels, at, u, box, c);
  }
}

void set_error(int code, const std::string& message) {
  g_result = code;
  g_message_code = code;
  g_message = message;
}

int take_error() {
  const int code = g_result;
  g_result = grOk;
  return code;
}

const char* error_message(int code) {
  return code != grOk && code == g_message_code ? g_message.c_str() : nullptr;
}

}  // namespace platform
