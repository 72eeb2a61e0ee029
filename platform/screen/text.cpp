// Text: the text style, its metrics and outtextxy, on the surface drawn on
// and through the drawing primitives, so clipping and the viewport apply as
// to any other drawing, and each text recorded with the pixels it lit
// (text_records.h).
//
// Font 0 is the 8 x 8 bitmap font, each pixel a size x size square. Fonts 1
// and 2 are stroked: every glyph is a set of line segments between rounded,
// scaled points. Vertical justification: top is the top of the line, bottom
// its last row, centre the middle of a capital letter. VERT_DIR is
// accepted but drawn horizontally like HORIZ_DIR.

#include <cmath>
#include <cstring>
#include <string>

#include "api/graphics.h"
#include "bitmap_font.h"
#include "draw.h"
#include "screen.h"
#include "stroke_font.h"
#include "text_records.h"

namespace platform {

namespace {

constexpr int kCell = 8;
constexpr int kMaxSize = 10;
constexpr unsigned char kLeftHalfBlock = 0xDD;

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

double stroke_scale(const TextState& t) {
  return t.stroke->scale * t.size;
}
int stroke_line_height(const TextState& t) {
  return t.stroke->line_height * t.size;
}

// Width of the stroked 0xDD block: half an 'H' advance.
int block_width(const TextState& t) {
  const StrokeGlyph* h = t.stroke->glyph('H');
  return h ? round_px(advance_units(*h) * stroke_scale(t)) / 2 : 0;
}

// Unrounded advance of a string in the stroked font, in pixels.
double stroke_advance(const TextState& t, const unsigned char* s) {
  const double scale = stroke_scale(t);
  const int block = block_width(t);
  double pen = 0;
  for (; *s; ++s) {
    if (*s == kLeftHalfBlock) {
      pen += block;
    } else if (const StrokeGlyph* g = t.stroke->glyph(*s)) {
      pen += advance_units(*g) * scale;
    }
  }
  return pen;
}

double horizontal_offset(const TextState& t, double width) {
  switch (t.across) {
    case TextAnchor::kMiddle:
      return width / 2;
    case TextAnchor::kEnd:
      return width;
    default:
      return 0;
  }
}

void draw_bitmap(const TextState& t, int x, int y, const unsigned char* s, int color) {
  const int n = t.size;
  const int width = int(std::strlen(reinterpret_cast<const char*>(s))) * kCell * n;
  x -= int(horizontal_offset(t, width));
  if (t.down == TextAnchor::kEnd) {
    y -= kCell * n - 1;
  } else if (t.down == TextAnchor::kMiddle) {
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

void draw_stroked(const TextState& t, int x, int y, const unsigned char* s, int color) {
  const StrokeFont& font = *t.stroke;
  const double scale = stroke_scale(t);
  const int line = stroke_line_height(t);
  const int block = block_width(t);
  // The font's body sits centred in its line.
  const int pad = (line - 1 - round_px((font.bottom - font.top) * scale)) / 2;

  const double left = x - horizontal_offset(t, stroke_advance(t, s));
  // Screen row of font-unit y = top_row + (y - font.top) * scale.
  double top_row;
  switch (t.down) {
    case TextAnchor::kStart:
      top_row = y + pad;
      break;
    case TextAnchor::kEnd:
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

}  // namespace platform

namespace {

// Where text goes from its point, for a justification of settextjustify.
platform::TextAnchor anchor(int justify, int start, int end) {
  return justify == start ? platform::TextAnchor::kStart
         : justify == end ? platform::TextAnchor::kEnd
                          : platform::TextAnchor::kMiddle;
}

}  // namespace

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
    stroke = platform::stroke_font(font, platform::font_path(), &code, &message);
    if (stroke == nullptr) {
      platform::set_error(code, message);
      return;  // the previous style stays
    }
  }
  // Sizes outside 1 .. 10 are brought to the nearest of them.
  platform::TextState& text = platform::drawn_on().text;
  text.size = charsize < 1 ? 1 : charsize > platform::kMaxSize ? platform::kMaxSize : charsize;
  text.stroke = stroke;
}

void settextjustify(int horiz, int vert) {
  if (horiz < LEFT_TEXT || horiz > RIGHT_TEXT || vert < BOTTOM_TEXT || vert > TOP_TEXT) {
    platform::set_error(grError, "Invalid text justification");
    return;
  }
  platform::TextState& text = platform::drawn_on().text;
  text.across = anchor(horiz, LEFT_TEXT, RIGHT_TEXT);
  text.down = anchor(vert, TOP_TEXT, BOTTOM_TEXT);
}

void outtextxy(int x, int y, const char* textstring) {
  if (textstring == nullptr) return;
  const auto* s = reinterpret_cast<const unsigned char*>(textstring);
  const platform::Surface& surface = platform::drawn_on();
  const int color = surface.drawing.color;
  platform::TextDrawing drawing(platform::texts_recorded());
  if (surface.text.stroke)
    platform::draw_stroked(surface.text, x, y, s, color);
  else
    platform::draw_bitmap(surface.text, x, y, s, color);
  drawing.keep(textstring, x, y, static_cast<uint8_t>(color), surface.text.across,
               surface.text.down, textwidth(textstring), textheight(textstring));
}

int textheight(const char*) {
  const platform::TextState& text = platform::drawn_on().text;
  return text.stroke ? platform::stroke_line_height(text) : platform::kCell * text.size;
}

int textwidth(const char* textstring) {
  if (textstring == nullptr) return 0;
  const platform::TextState& text = platform::drawn_on().text;
  if (!text.stroke) return int(std::strlen(textstring)) * platform::kCell * text.size;
  return platform::round_px(
      platform::stroke_advance(text, reinterpret_cast<const unsigned char*>(textstring)));
}
