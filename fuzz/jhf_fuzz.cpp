// The stroked-font parser over any bytes: it never reads outside them, and a
// font it accepts has every glyph's vertices inside the font's list.
#include <cstddef>
#include <cstdint>
#include <string>

#include "screen/stroke_font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::StrokeFont font;
  std::string why;
  if (platform::parse_jhf(data, size, &font, &why)) {
    for (const platform::StrokeGlyph& g : font.glyphs)
      if (g.first + g.count > font.vertices.size()) __builtin_trap();
  } else if (why.empty()) {
    __builtin_trap();
  }
  return 0;
}
