// The console-font reader over any bytes, and the glyph pick that follows
// it: neither reads outside what it was given.
// Fuzz sources: platform/screen/tools/psf.cpp
#include <cstddef>
#include <cstdint>
#include <string>

#include "screen/tools/psf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  psf::Font font;
  std::string why;
  if (!psf::parse(data, size, &font, &why)) {
    if (why.empty()) __builtin_trap();
    return 0;
  }
  if (font.glyphs.size() != size_t(font.glyph_count) * font.bytes_per_glyph) __builtin_trap();
  for (const auto& [code_point, glyph] : font.glyph_of)
    if (glyph < 0 || glyph >= font.glyph_count) __builtin_trap();
  // Code points as in code page 437 but for a few, and two the fonts lack.
  char32_t unicode[256];
  for (int c = 0; c < 256; ++c) unicode[c] = char32_t(c);
  unicode[1] = 0x263A;
  unicode[0xDB] = 0x2588;
  unicode[0xFE] = 0x10FFFF;
  unicode[0xFF] = 0;
  uint8_t table[256][psf::kCellSize];
  std::string missing;
  psf::pick_glyphs(font, unicode, table, &missing);
  return 0;
}
