// Inside the graphics layer: the two surfaces drawing goes to (the screen
// and the lesson's layer above it), the drawing primitives that the
// operations build on, and the last error. Not for the program's units.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "screen.h"

namespace platform {

struct StrokeFont;

// Where text goes from its point, along one axis: from it on (left or top),
// centred on it, or up to it (right or bottom).
enum class TextAnchor : uint8_t { kStart, kMiddle, kEnd };

// How a surface is drawn on, as initgraph leaves it.
struct DrawingState {
  // The viewport, in absolute screen coordinates, always within the screen.
  int left = 0, top = 0, right = kScreenWidth - 1, bottom = kScreenHeight - 1;
  bool clip = true;
  int color = kColors - 1;
  int bkcolor = 0;
  // Bars fill in fill_color, or in the background colour (EMPTY_FILL).
  int fill_color = kColors - 1;
  bool fill_with_background = false;
};

// How text is drawn on a surface, as initgraph leaves it: font 0, size 1,
// left and top of its point.
struct TextState {
  int size = 1;                        // 1 .. 10
  const StrokeFont* stroke = nullptr;  // fonts 1 and 2; none for font 0
  TextAnchor across = TextAnchor::kStart, down = TextAnchor::kStart;
};

// One surface: its pixels and the state drawing on it uses, so drawing on
// one leaves the other's as it was.
struct Surface {
  // kScreenWidth * kScreenHeight palette indices, row by row.
  uint8_t pixels[kScreenWidth * kScreenHeight];
  DrawingState drawing;
  TextState text;
};

// The surface drawing goes to now: the screen, or the layer while the
// lesson draws.
Surface& drawn_on();

// The screen the program draws.
uint8_t* framebuffer();

// The lesson's layer above it; 0 is clear, showing the screen.
uint8_t* layer_pixels();

// Which surface drawing goes to.
constexpr int kScreenSurface = 0;
constexpr int kLessonSurface = 1;
void draw_on(int surface);
int drawing_on();

// Both surfaces' state as initgraph leaves it; drawing goes to the screen.
void reset_drawing_state();

// The picture shown with the lesson: the screen where it is lit, the layer
// where the screen is background. Valid until the next call.
const uint8_t* screen_over_layer();

// Sets one pixel at viewport-relative (x, y), clipped to the viewport when
// its clip flag is on and always to the screen.
void put_pixel(int x, int y, int color);

// Sets the pixels of a row of eight from viewport-relative (x, y) where
// bits has them, the highest bit leftmost; clipped like put_pixel.
void put_row(int x, int y, uint8_t bits, int color);

// A solid one-pixel line between viewport-relative points, clipped like
// put_pixel. The same segment always sets the same pixels, whichever end
// comes first.
void draw_line(int x1, int y1, int x2, int y2, int color);

// Fills the w x h rectangle whose top-left corner is viewport-relative
// (x, y), clipped like put_pixel; nothing when w or h is below 1.
void fill_rect(int x, int y, int w, int h, int color);

// Fills the rectangle between the viewport-relative corners (x0, y0) and
// (x1, y1), in either order, clipped like put_pixel.
void fill_between(int x0, int y0, int x1, int y1, int color);

// The pixels drawing sets while someone notes them, as y * kScreenWidth + x,
// and whether clipping left any out.
struct LitPixels {
  std::vector<int32_t> at;
  bool clipped = false;
};
// Every pixel set from now on is noted in *lit (nothing with nullptr).
void note_lit_pixels(LitPixels* lit);

// Records a failed operation for graphresult/grapherrormsg; message is the
// text grapherrormsg(code) gives until the next failure.
void set_error(int code, const std::string& message);
// The code of the last failure, then no failure until the next (graphresult).
int take_error();
// The message of the last failure when it had this code; nullptr otherwise.
const char* error_message(int code);

}  // namespace platform
