// Text: the text style, its metrics and outtextxy, drawn through the screen
// primitives so clipping and the viewport apply as to any other drawing,
// and each text recorded with the pixels it lit (text_records.h).
//
// Font 0 is the 8 x 8 bitmap font, each pixel a size x size square. Fonts 1
// and 2 are stroked: every glyph is a set of line segments between rounded,
// scaled points. Vertical justification: top is the top of the line, bottom
// its last row, centre the middle of a capital letter. VERT_DIR is
// accepted but drawn horizontally like HORIZ_DIR.

#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "bitmap_font.h"
#include "draw.h"
#include "graphics.h"
#include "screen.h"
#include "stroke_font.h"
#include "text_records.h"

namespace platform {

namespace {

constexpr int kCell = 8;
constexpr int kMaxSize = 10;
constexpr unsigned char kLeftHalfBlock = 0xDD;

struct TextState {
  int size = 1;
  int horiz = LEFT_TEXT;
  int vert = TOP_TEXT;
  const StrokeFont* stroke = nullptr;  // fonts 1 and 2
};
TextState g_text;
TextState g_other_text;  // the other surface's

int round_px(double v) {
  return int(std::floor(v + 0.5));
}

// Font 0's capital 'H': first and last lit rows, for centring on a capital.
void bitmap_cap_rows(int* top, int* bottom) {
  const uint8_t* rows = platform::kFont8x8[unsigned{'H'}];
  *top = 0;
  *bottom = kCell - 1;
  while (*top < *bottom && rows[*top] == 0) ++*top;
  while (*bottom > *top && rows[*bottom] == 0) --*bottom;
}

double stroke_scale() {
  return g_text.stroke->scale * g_text.size;
}
int stroke_line_height() {
  return g_text.stroke->line_height * g_text.size;
}

// Width of the stroked 0xDD block: half an 'H' advance.
int block_width() {
  const StrokeGlyph* h = g_text.stroke->glyph('H');
  return h ? round_px(advance_units(*h) * stroke_scale()) / 2 : 0;
}

// Unrounded advance of a string in the stroked font, in pixels.
double stroke_advance(const unsigned char* s) {
  const double scale = stroke_scale();
  const int block = block_width();
  double pen = 0;
  for (; *s; ++s) {
    if (*s == kLeftHalfBlock) {
      pen += block;
    } else if (const StrokeGlyph* g = g_text.stroke->glyph(*s)) {
      pen += advance_units(*g) * scale;
    }
  }
  return pen;
}

double horizontal_offset(double width) {
  switch (g_text.horiz) {
    case CENTER_TEXT:
      return width / 2;
    case RIGHT_TEXT:
      return width;
    default:
      return 0;
  }
}

void draw_bitmap(int x, int y, const unsigned char* s, int color) {
  const int n = g_text.size;
  const int width = int(std::strlen(reinterpret_cast<const char*>(s))) * kCell * n;
  x -= int(horizontal_offset(width));
  if (g_text.vert == BOTTOM_TEXT) {
    y -= kCell * n - 1;
  } else if (g_text.vert != TOP_TEXT) {
    int cap_top, cap_bottom;
    bitmap_cap_rows(&cap_top, &cap_bottom);
    y -= (cap_top * n + (cap_bottom + 1) * n - 1) / 2;
  }
  for (; *s; ++s, x += kCell * n) {
    const uint8_t* rows = kFont8x8[*s];
    for (int r = 0; r < kCell; ++r) {
      if (n == 1) {
        put_row(x, y + r, rows[r], color);
        continue;
      }
      for (int c = 0; c < kCell; ++c)
        if (rows[r] & (0x80 >> c)) fill_rect(x + c * n, y + r * n, n, n, color);
    }
  }
}

void draw_stroked(int x, int y, const unsigned char* s, int color) {
  const StrokeFont& font = *g_text.stroke;
  const double scale = stroke_scale();
  const int line = stroke_line_height();
  const int block = block_width();
  // The font's body sits centred in its line.
  const int pad = (line - 1 - round_px((font.bottom - font.top) * scale)) / 2;

  const double left = x - horizontal_offset(stroke_advance(s));
  // Screen row of font-unit y = top_row + (y - font.top) * scale.
  double top_row;
  switch (g_text.vert) {
    case TOP_TEXT:
      top_row = y + pad;
      break;
    case BOTTOM_TEXT:
      top_row = y - (line - 1) + pad;
      break;
    default:
      top_row = y - (font.cap_middle - font.top) * scale;
  }

  double pen = 0;
  for (; *s; ++s) {
    if (*s == kLeftHalfBlock) {
      fill_rect(round_px(left + pen), round_px(top_row) - pad, block, line, color);
      pen += block;
      continue;
    }
    const StrokeGlyph* g = font.glyph(*s);
    if (g == nullptr) continue;
    const double origin = left + pen - (g->left + kSideTrim) * scale;
    bool down = false;
    int px = 0, py = 0;
    for (uint32_t i = g->first; i < g->first + g->count; ++i) {
      const StrokeVertex& v = font.vertices[i];
      if (v.x == kPenUp) {
        down = false;
        continue;
      }
      const int nx = round_px(origin + v.x * scale);
      const int ny = round_px(top_row + (v.y - font.top) * scale);
      const bool last_of_stroke = i + 1 == g->first + g->count || font.vertices[i + 1].x == kPenUp;
      if (down)
        draw_line(px, py, nx, ny, color);
      else if (last_of_stroke)
        put_pixel(nx, ny, color);  // a stroke of one point is a dot
      px = nx;
      py = ny;
      down = true;
    }
    pen += advance_units(*g) * scale;
  }
}

}  // namespace

void reset_text_state() {
  g_text = TextState{};
  g_other_text = TextState{};
}

void switch_text_state() {
  std::swap(g_text, g_other_text);
}

}  // namespace platform

using platform::g_text;

void settextstyle(int font, int direction, int charsize) {
  if (font < DEFAULT_FONT || font > SMALL_FONT) {
    platform::set_error(grInvalidFontNum, "Invalid font number");
    return;
  }
  if (direction != HORIZ_DIR && direction != VERT_DIR) {
    platform::set_error(grError, "Invalid text direction");
    return;
  }
  const platform::StrokeFont* stroke = nullptr;
  if (font != DEFAULT_FONT) {
    int code;
    std::string message;
    stroke = platform::stroke_font(font, &code, &message);
    if (stroke == nullptr) {
      platform::set_error(code, message);
      return;  // the previous style stays
    }
  }
  // Sizes outside 1 .. 10 are brought to the nearest of them.
  g_text.size = charsize < 1 ? 1 : charsize > platform::kMaxSize ? platform::kMaxSize : charsize;
  g_text.stroke = stroke;
}

void settextjustify(int horiz, int vert) {
  if (horiz < LEFT_TEXT || horiz > RIGHT_TEXT || vert < BOTTOM_TEXT || vert > TOP_TEXT) {
    platform::set_error(grError, "Invalid text justification");
    return;
  }
  g_text.horiz = horiz;
  g_text.vert = vert;
}

void outtextxy(int x, int y, const char* textstring) {
  if (textstring == nullptr) return;
  const auto* s = reinterpret_cast<const unsigned char*>(textstring);
  const int color = platform::current_color();
  platform::TextDrawing drawing;
  if (g_text.stroke)
    platform::draw_stroked(x, y, s, color);
  else
    platform::draw_bitmap(x, y, s, color);
  drawing.keep(textstring, x, y, static_cast<uint8_t>(color));
}

int textheight(const char*) {
  return g_text.stroke ? platform::stroke_line_height() : platform::kCell * g_text.size;
}

int textwidth(const char* textstring) {
  if (textstring == nullptr) return 0;
  if (!g_text.stroke) return int(std::strlen(textstring)) * platform::kCell * g_text.size;
  return platform::round_px(
      platform::stroke_advance(reinterpret_cast<const unsigned char*>(textstring)));
}
