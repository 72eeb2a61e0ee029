// The software screen: its pixels, the drawing state shared by every
// operation, the drawing primitives (which note the pixels they set for
// whoever asks: the text records) and the last error.
#include "draw.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "graphics.h"
#include "screen.h"

namespace platform {
namespace {

// The screen, and the lesson's layer above it.
uint8_t g_surfaces[2][kScreenWidth * kScreenHeight];
// Where drawing goes now.
uint8_t* g_pixels = g_surfaces[kScreenSurface];
int g_surface = kScreenSurface;

struct State {
  // Absolute screen coordinates, always within the screen.
  int left = 0, top = 0, right = kScreenWidth - 1, bottom = kScreenHeight - 1;
  bool clip = true;
  int color = kColors - 1;
  int bkcolor = 0;
  int fill_style = SOLID_FILL;
  int fill_color = kColors - 1;
};
State g_state;
// The state of the surface not drawn on now, kept for when it is again.
State g_other_state;

// Where set pixels are noted, if anywhere.
LitPixels* g_lit = nullptr;

// graphresult clears the code, but grapherrormsg(code) still has to give the
// reason afterwards, so the message lives apart from the code.
int g_result = grOk;
int g_message_code = grOk;
std::string g_message;

// The region drawing may touch, in absolute coordinates (inclusive).
struct Box {
  int64_t x0, y0, x1, y1;
};

Box clip_box() {
  if (g_state.clip) return {g_state.left, g_state.top, g_state.right, g_state.bottom};
  return {0, 0, kScreenWidth - 1, kScreenHeight - 1};
}

void plot_absolute(int64_t x, int64_t y, const Box& box, uint8_t color) {
  if (x < box.x0 || x > box.x1 || y < box.y0 || y > box.y1) {
    if (g_lit) g_lit->clipped = true;
    return;
  }
  g_pixels[y * kScreenWidth + x] = color;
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

void fill_absolute(int64_t x0, int64_t y0, int64_t x1, int64_t y1, uint8_t color) {
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  const Box box = clip_box();
  if (g_lit && (x0 < box.x0 || y0 < box.y0 || x1 > box.x1 || y1 > box.y1)) g_lit->clipped = true;
  x0 = std::max(x0, box.x0);
  y0 = std::max(y0, box.y0);
  x1 = std::min(x1, box.x1);
  y1 = std::min(y1, box.y1);
  if (x0 > x1 || y0 > y1) return;
  for (int64_t y = y0; y <= y1; ++y) {
    std::memset(g_pixels + y * kScreenWidth + x0, color, static_cast<size_t>(x1 - x0 + 1));
    if (g_lit)
      for (int64_t x = x0; x <= x1; ++x)
        g_lit->at.push_back(static_cast<int32_t>(y * kScreenWidth + x));
  }
}

}  // namespace

uint8_t* framebuffer() {
  return g_surfaces[kScreenSurface];
}

uint8_t* layer_pixels() {
  return g_surfaces[kLessonSurface];
}

void draw_on(int surface) {
  if (surface == g_surface) return;
  std::swap(g_state, g_other_state);
  switch_text_state();
  g_surface = surface;
  g_pixels = g_surfaces[surface];
}

int drawing_on() {
  return g_surface;
}

void reset_drawing_state() {
  draw_on(kScreenSurface);
  g_state = State{};
  g_other_state = State{};
  reset_text_state();
}

void note_lit_pixels(LitPixels* lit) {
  g_lit = lit;
}

void viewport_origin(int* left, int* top) {
  *left = g_state.left;
  *top = g_state.top;
}

int current_color() {
  return g_state.color;
}

void put_pixel(int x, int y, int color) {
  plot_absolute(int64_t{g_state.left} + x, int64_t{g_state.top} + y, clip_box(),
                static_cast<uint8_t>(color & (kColors - 1)));
}

// Text is most of what is drawn: a row wholly inside is written at once.
void put_row(int x, int y, uint8_t bits, int color) {
  if (bits == 0) return;
  const Box box = clip_box();
  const int64_t ax = int64_t{g_state.left} + x, ay = int64_t{g_state.top} + y;
  const uint8_t c = static_cast<uint8_t>(color & (kColors - 1));
  // Whole inside, and no text noting its pixels: the row at once.
  if (!g_lit && ay >= box.y0 && ay <= box.y1 && ax >= box.x0 && ax + 7 <= box.x1) {
    uint8_t* row = g_pixels + ay * kScreenWidth + ax;
    for (int i = 0; i < 8; ++i)
      if (bits & (0x80 >> i)) row[i] = c;
    return;
  }
  for (int i = 0; i < 8; ++i)
    if (bits & (0x80 >> i)) plot_absolute(ax + i, ay, box, c);
}

void fill_rect(int x, int y, int w, int h, int color) {
  if (w < 1 || h < 1) return;
  const int64_t left = int64_t{g_state.left} + x, top = int64_t{g_state.top} + y;
  fill_absolute(left, top, left + w - 1, top + h - 1, static_cast<uint8_t>(color & (kColors - 1)));
}

// Every line is walked along its major axis from its canonical start (the
// end with the smaller coordinate there), so both directions and every
// redraw give the same pixels, and only the steps inside the clip region are
// visited however long the line.
void draw_line(int x1, int y1, int x2, int y2, int color) {
  const Box box = clip_box();
  const uint8_t c = static_cast<uint8_t>(color & (kColors - 1));
  int64_t ax = int64_t{g_state.left} + x1, ay = int64_t{g_state.top} + y1;
  int64_t bx = int64_t{g_state.left} + x2, by = int64_t{g_state.top} + y2;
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
      plot_absolute(u, at, box, c);
    else
      plot_absolute(at, u, box, c);
  }
}

void set_error(int code, const std::string& message) {
  g_result = code;
  g_message_code = code;
  g_message = message;
}

}  // namespace platform

using platform::g_state;

int graphresult(void) {
  const int code = platform::g_result;
  platform::g_result = grOk;
  return code;
}

const char* grapherrormsg(int errorcode) {
  if (errorcode != grOk && errorcode == platform::g_message_code)
    return platform::g_message.c_str();
  switch (errorcode) {
    case grOk:
      return "No error";
    case grNoInitGraph:
      return "Graphics not initialized (use initgraph)";
    case grNotDetected:
      return "No graphics device found";
    case grFileNotFound:
      return "Device driver file not found";
    case grInvalidDriver:
      return "Invalid device driver file";
    case grNoLoadMem:
      return "Not enough memory to load driver";
    case grFontNotFound:
      return "Font file not found";
    case grNoFontMem:
      return "Not enough memory to load font";
    case grInvalidMode:
      return "Invalid graphics mode for the selected driver";
    case grError:
      return "Graphics error";
    case grIOerror:
      return "Graphics I/O error";
    case grInvalidFont:
      return "Invalid font file";
    case grInvalidFontNum:
      return "Invalid font number";
    default:
      return "Unknown graphics error";
  }
}

int getbkcolor(void) {
  return g_state.bkcolor;
}

void setcolor(int color) {
  g_state.color = color & (platform::kColors - 1);
}

// Only solid one-pixel lines are drawn; the other valid styles are accepted
// so that a caller asking for them is not told it failed.
void setlinestyle(int linestyle, unsigned, int thickness) {
  if (linestyle < SOLID_LINE || linestyle > USERBIT_LINE ||
      (thickness != NORM_WIDTH && thickness != THICK_WIDTH))
    platform::set_error(grError, "Invalid line style");
}

// EMPTY_FILL fills with the background; every other pattern fills solid.
void setfillstyle(int pattern, int color) {
  if (pattern < EMPTY_FILL || pattern > USER_FILL) {
    platform::set_error(grError, "Invalid fill pattern");
    return;
  }
  g_state.fill_style = pattern;
  g_state.fill_color = color & (platform::kColors - 1);
}

void getviewsettings(viewporttype* viewport) {
  viewport->left = static_cast<int16_t>(g_state.left);
  viewport->top = static_cast<int16_t>(g_state.top);
  viewport->right = static_cast<int16_t>(g_state.right);
  viewport->bottom = static_cast<int16_t>(g_state.bottom);
  viewport->clip = static_cast<int16_t>(g_state.clip ? 1 : 0);
}

void setviewport(int left, int top, int right, int bottom, int clip) {
  if (left < 0 || top < 0 || right >= platform::kScreenWidth || bottom >= platform::kScreenHeight ||
      left > right || top > bottom) {
    platform::set_error(grError, "Invalid viewport (" + std::to_string(left) + ", " +
                                     std::to_string(top) + ")-(" + std::to_string(right) + ", " +
                                     std::to_string(bottom) + ")");
    return;
  }
  g_state.left = left;
  g_state.top = top;
  g_state.right = right;
  g_state.bottom = bottom;
  g_state.clip = clip != 0;
}

void clearviewport(void) {
  for (int y = g_state.top; y <= g_state.bottom; ++y)
    std::memset(platform::g_pixels + y * platform::kScreenWidth + g_state.left, g_state.bkcolor,
                static_cast<size_t>(g_state.right - g_state.left + 1));
}

void line(int x1, int y1, int x2, int y2) {
  platform::draw_line(x1, y1, x2, y2, g_state.color);
}

void rectangle(int left, int top, int right, int bottom) {
  platform::draw_line(left, top, right, top, g_state.color);
  platform::draw_line(right, top, right, bottom, g_state.color);
  platform::draw_line(right, bottom, left, bottom, g_state.color);
  platform::draw_line(left, bottom, left, top, g_state.color);
}

void bar(int left, int top, int right, int bottom) {
  const int color = g_state.fill_style == EMPTY_FILL ? g_state.bkcolor : g_state.fill_color;
  platform::fill_absolute(int64_t{g_state.left} + left, int64_t{g_state.top} + top,
                          int64_t{g_state.left} + right, int64_t{g_state.top} + bottom,
                          static_cast<uint8_t>(color));
}

unsigned getpixel(int x, int y) {
  const int64_t ax = int64_t{g_state.left} + x, ay = int64_t{g_state.top} + y;
  if (ax < 0 || ay < 0 || ax >= platform::kScreenWidth || ay >= platform::kScreenHeight) return 0;
  return platform::g_pixels[ay * platform::kScreenWidth + ax];
}

void putpixel(int x, int y, int color) {
  platform::put_pixel(x, y, color);
}
