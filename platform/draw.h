// Inside the graphics layer: the framebuffer and the drawing primitives that
// the text renderer builds on. Not for the program's units.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// kScreenWidth * kScreenHeight palette indices, row by row: the screen the
// program draws.
uint8_t* framebuffer();

// The lesson's layer above it, the same size; 0 is clear, showing the screen.
uint8_t* layer_pixels();

// Which surface drawing goes to. Each keeps its own viewport, colours and
// styles, text style included, so drawing on one leaves the other's as it was.
constexpr int kScreenSurface = 0;
constexpr int kLessonSurface = 1;
void draw_on(int surface);
int drawing_on();

// Both surfaces' drawing state, text style included, as initgraph leaves
// it; drawing goes to the screen.
void reset_drawing_state();

// Current drawing colour (setcolor).
int current_color();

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

// The pixels drawing sets while someone notes them, as y * kScreenWidth + x,
// and whether clipping left any out.
struct LitPixels {
  std::vector<int32_t> at;
  bool clipped = false;
};
// Every pixel set from now on is noted in *lit (nothing with nullptr).
void note_lit_pixels(LitPixels* lit);

// The absolute screen position of the current viewport's top-left corner.
void viewport_origin(int* left, int* top);

// Records a failed operation for graphresult/grapherrormsg; message is the
// text grapherrormsg(code) gives until the next failure.
void set_error(int code, const std::string& message);

// Text state, owned by the text renderer: back to font 0, size 1,
// horizontal, left/top, for both surfaces (called by reset_drawing_state).
void reset_text_state();
// The other surface's text state becomes current (called by draw_on).
void switch_text_state();

}  // namespace platform
