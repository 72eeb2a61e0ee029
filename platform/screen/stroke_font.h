// Stroked fonts 1 (triplex) and 2 (small): Hershey fonts in their JHF text
// form, read from file the first time they are selected and then kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// A glyph vertex in font units (x right, y down); kPenUp in x lifts the pen.
struct StrokeVertex {
  int8_t x, y;
};
constexpr int8_t kPenUp = INT8_MIN;

struct StrokeGlyph {
  int8_t left = 0, right = 0;     // side bearings: the natural advance is right - left
  uint32_t first = 0, count = 0;  // its vertices in StrokeFont::vertices
};

struct StrokeFont {
  static constexpr int kFirstCode = 32;  // records are in code order from here

  std::vector<StrokeGlyph> glyphs;  // code kFirstCode + i
  std::vector<StrokeVertex> vertices;
  int top = 0, bottom = 0;  // vertical extent of all vertices

  // Layout, set when the font is selected for its role (triplex or small).
  double scale = 1.0;     // pixels per font unit at size 1
  int line_height = 0;    // pixels at size 1
  double cap_middle = 0;  // font-unit y of the vertical middle of a capital

  const StrokeGlyph* glyph(unsigned char code) const {
    const unsigned i = code - unsigned(kFirstCode);
    return code >= kFirstCode && i < glyphs.size() ? &glyphs[i] : nullptr;
  }
};

// Units taken off each side bearing: the Hershey spacing is generous, and so
// trimmed the font sets text about as tight as the bitmap font does.
constexpr int kSideTrim = 1;

inline int advance_units(const StrokeGlyph& g) {
  const int a = g.right - g.left - 2 * kSideTrim;
  return a > 0 ? a : 0;
}

// Parses a JHF font held in memory. Never reads outside [data, data + size);
// on failure returns false, leaves *out alone and says why ("line 3: bad
// coordinate", or a fault of the whole file without a line).
bool parse_jhf(const uint8_t* data, size_t size, StrokeFont* out, std::string* why);

// The directories searched for the font files, in order, from `dirs` (the
// settings' font path): its ':'-separated entries (an empty one is the
// current directory); when it is empty, the usual places: the current
// directory, the fonts directory beside the program (build tree, then
// installed layout) and the system's Hershey directory.
std::vector<std::string> font_search_path(const std::string& dirs);

// The first regular file called `name` along the search path; empty if none.
// Then, when something else has that name (a directory, a FIFO, a device),
// *unusable says which and what it is ("./rowmant.jhf: a FIFO, not a
// regular file"); a later regular file is still found.
std::string find_font_file(const std::string& name, const std::string& dirs,
                           std::string* unusable = nullptr);

// Font 1 or 2, found along dirs (as font_search_path takes them), loaded on
// first use and kept while dirs stay the same. On failure returns nullptr and
// sets *code (grFontNotFound, grIOerror, grInvalidFont) and *message: the
// directories searched, or the file's path and what is wrong with it (also
// what it is when it is no regular file).
const StrokeFont* stroke_font(int font, const std::string& dirs, int* code, std::string* message);

// Drops the kept fonts, so the next selection reads the files again.
void forget_stroke_fonts();

// The font path settextstyle looks along (as font_search_path takes it),
// given by the run's settings.
void use_font_path(const std::string& dirs);
const std::string& font_path();

}  // namespace platform
