// The graphics operations other than text's, on the surface drawn on: the
// error result, colours, styles, the viewport, lines, rectangles, bars and
// pixels.
#include <cstdint>
#include <cstring>
#include <string>

#include "api/graphics.h"
#include "draw.h"
#include "screen.h"

using platform::drawn_on;

int graphresult(void) {
  // Reading the result also clears it: a second call returns no failure until another operation
  // fails, so a caller that needs the code twice must keep it.
  return platform::take_error();
}

const char* grapherrormsg(int errorcode) {
  // The recorded message comes first because it can say more than the code: grError alone covers a
  // bad line style, fill pattern and viewport. The texts below serve codes other than the last
  // failure's.
  if (const char* message = platform::error_message(errorcode)) return message;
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
  return drawn_on().drawing.bkcolor;
}

void setcolor(int color) {
  // The mask keeps the low four bits, so 17 becomes 1 and -1 becomes 15, with no error recorded.
  // This works only while kColors is a power of two.
  drawn_on().drawing.color = color & (platform::kColors - 1);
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
  platform::DrawingState& d = drawn_on().drawing;
  // Only the choice is stored, not the background colour itself; bar looks that up when it draws.
  d.fill_with_background = pattern == EMPTY_FILL;
  d.fill_color = color & (platform::kColors - 1);
}

void getviewsettings(viewporttype* viewport) {
  const platform::DrawingState& d = drawn_on().drawing;
  viewport->left = static_cast<int16_t>(d.left);
  viewport->top = static_cast<int16_t>(d.top);
  viewport->right = static_cast<int16_t>(d.right);
  viewport->bottom = static_cast<int16_t>(d.bottom);
  viewport->clip = static_cast<int16_t>(d.clip ? 1 : 0);
}

void setviewport(int left, int top, int right, int bottom, int clip) {
  // Both edges belong to the viewport, so left == right is a valid one-pixel width and 639 the
  // largest right. A refused call keeps the previous viewport. clearviewport relies on these
  // bounds, as it writes to the pixels unclipped.
  if (left < 0 || top < 0 || right >= platform::kScreenWidth || bottom >= platform::kScreenHeight ||
      left > right || top > bottom) {
    platform::set_error(grError, "Invalid viewport (" + std::to_string(left) + ", " +
                                     std::to_string(top) + ")-(" + std::to_string(right) + ", " +
                                     std::to_string(bottom) + ")");
    return;
  }
  platform::DrawingState& d = drawn_on().drawing;
  d.left = left;
  d.top = top;
  d.right = right;
  d.bottom = bottom;
  d.clip = clip != 0;
}

void clearviewport(void) {
  platform::Surface& surface = drawn_on();
  const platform::DrawingState& d = surface.drawing;
  // Rows are cleared one by one since the viewport may be narrower than the screen. The edges are
  // inclusive, hence the + 1: left 10 and right 19 clear 10 bytes, one per pixel.
  for (int y = d.top; y <= d.bottom; ++y)
    std::memset(surface.pixels + y * platform::kScreenWidth + d.left, d.bkcolor,
                static_cast<size_t>(d.right - d.left + 1));
}

void line(int x1, int y1, int x2, int y2) {
  platform::draw_line(x1, y1, x2, y2, drawn_on().drawing.color);
}

void rectangle(int left, int top, int right, int bottom) {
  const int color = drawn_on().drawing.color;
  platform::draw_line(left, top, right, top, color);
  platform::draw_line(right, top, right, bottom, color);
  platform::draw_line(right, bottom, left, bottom, color);
  platform::draw_line(left, bottom, left, top, color);
}

void bar(int left, int top, int right, int bottom) {
  const platform::DrawingState& d = drawn_on().drawing;
  platform::fill_between(left, top, right, bottom,
                         d.fill_with_background ? d.bkcolor : d.fill_color);
}

unsigned getpixel(int x, int y) {
  const platform::Surface& surface = drawn_on();
  // The sums are 64-bit because a large x plus the viewport's left could overflow an int.
  const int64_t ax = int64_t{surface.drawing.left} + x, ay = int64_t{surface.drawing.top} + y;
  // Only the screen bounds count here, whatever the clip flag: with left at 100, x = -10 reads
  // column 90. Off the screen the result is 0, which is also a valid colour.
  if (ax < 0 || ay < 0 || ax >= platform::kScreenWidth || ay >= platform::kScreenHeight) return 0;
  return surface.pixels[ay * platform::kScreenWidth + ax];
}

void putpixel(int x, int y, int color) {
  platform::put_pixel(x, y, color);
}
