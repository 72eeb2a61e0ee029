#include "printable.h"

#include <cstdint>
#include <cstdio>

namespace platform {

namespace {

// The characters that are escaped though well-formed, as ranges of code
// points: those that turn the direction of the text after them (the marks
// U+061C, U+200E, U+200F, the embeddings and overrides U+202A to U+202E,
// the isolates U+2066 to U+2069), and those that show nothing and join or
// shape nothing beside them (the soft hyphen, zero-width spaces and word
// joiners, the line and paragraph separators, fillers, tags, and the
// default-ignorable characters not yet assigned). The joiners U+200C and
// U+200D and the variation selectors shape what they stand beside: kept.
struct Range {
  uint32_t low, high;
};
constexpr Range kEscaped[] = {
    {0x00AD, 0x00AD},   {0x034F, 0x034F},   {0x061C, 0x061C},   {0x17B4, 0x17B5},
    {0x200B, 0x200B},   {0x200E, 0x200F},   {0x2028, 0x2029},   {0x202A, 0x202E},
    {0x2060, 0x206F},   {0x3164, 0x3164},   {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0},
    {0xFFF9, 0xFFFB},   {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0000, 0xE00FF},
    {0xE01F0, 0xE0FFF},
};

// The code point of the well-formed sequence of length bytes at i.
uint32_t code_point(const std::string& value, size_t i, size_t length) {
  const auto byte = static_cast<unsigned char>(value[i]);
  uint32_t c = length == 2 ? byte & 0x1F : length == 3 ? byte & 0x0F : byte & 0x07;
  for (size_t k = 1; k < length; ++k)
    c = c << 6 | (static_cast<unsigned char>(value[i + k]) & 0x3F);
  return c;
}

bool is_escaped(uint32_t c) {
  for (const Range& r : kEscaped)
    if (c >= r.low && c <= r.high) return true;
  return false;
}

std::string escaped(const std::string& value, size_t max_characters) {
  std::string out;
  size_t shown = 0;
  for (size_t i = 0; i < value.size();) {
    if (shown == max_characters) return out + "\u2026";
    const auto byte = static_cast<unsigned char>(value[i]);
    // The length of a well-formed UTF-8 sequence starting here, or 0.
    size_t length = 0;
    if (byte >= 0x20 && byte < 0x7F) {
      length = 1;
    } else if (byte >= 0xC2 && byte <= 0xF4) {
      length = byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
      if (i + length > value.size()) length = 0;
      for (size_t k = 1; k < length; ++k)
        if ((static_cast<unsigned char>(value[i + k]) & 0xC0) != 0x80) length = 0;
      if (length >= 3) {
        const auto second = static_cast<unsigned char>(value[i + 1]);
        // Overlong forms, surrogates and values past U+10FFFF.
        if ((byte == 0xE0 && second < 0xA0) || (byte == 0xED && second >= 0xA0) ||
            (byte == 0xF0 && second < 0x90) || (byte == 0xF4 && second >= 0x90))
          length = 0;
      }
      // C1 controls are U+0080 to U+009F: C2 80 .. C2 9F.
      if (length == 2 && byte == 0xC2 && static_cast<unsigned char>(value[i + 1]) < 0xA0)
        length = 0;
    }
    if (length > 1 && is_escaped(code_point(value, i, length))) length = 0;
    if (length == 1 && byte == '\\') {
      // So that an escape in the value reads apart from one made here.
      out += "\\\\";
      i += 1;
    } else if (length == 0) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      out += escaped;
      i += 1;
    } else {
      out.append(value, i, length);
      i += length;
    }
    ++shown;
  }
  return out;
}

}  // namespace

std::string printable(const std::string& value) {
  return escaped(value, 200);
}

std::string printable_whole(const std::string& value) {
  return escaped(value, SIZE_MAX);
}

std::string quoted(const std::string& value) {
  return "\"" + printable(value) + "\"";
}

}  // namespace platform
