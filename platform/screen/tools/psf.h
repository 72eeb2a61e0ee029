// The reader of PSF console fonts (PSF1 and PSF2, already uncompressed) that
// the build's font generator uses: the glyph bitmaps and the Unicode table
// that says which glyph shows which character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace psf {

constexpr int kCellSize = 8;  // only 8 x 8 fonts are taken

struct Font {
  int glyph_count = 0;
  int bytes_per_glyph = 0;
  std::vector<uint8_t> glyphs;       // glyph_count * bytes_per_glyph
  std::map<char32_t, int> glyph_of;  // first glyph listed for a code point
  bool has_unicode_table = false;
};

// Parses a font held in memory. Never reads outside [data, data + size); on
// failure returns false and says why.
bool parse(const uint8_t* data, size_t size, Font* font, std::string* why);

// The rows of the glyph that shows each code point unicode[c], code by code
// from 1 (0 stays blank). Without a Unicode table the font is taken to be
// laid out in code order. Codes the font has no glyph for stay blank and
// are listed in *missing as " %02X".
void pick_glyphs(const Font& font, const char32_t unicode[256], uint8_t table[256][kCellSize],
                 std::string* missing);

}  // namespace psf
