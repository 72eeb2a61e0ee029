#include "printable.h"

#include <cstdint>
#include <cstdio>

namespace platform {

namespace {

// The characters that change the direction of the text after them: the
// marks (U+061C, U+200E, U+200F), the embeddings and overrides (U+202A to
// U+202E) and the isolates (U+2066 to U+2069), as UTF-8: two bytes, and
// the range of the third (none for a two-byte one).
struct Bidi {
  unsigned char first, second, low, high;
};
constexpr Bidi kBidi[] = {{0xD8, 0x9C, 0, 0},
                          {0xE2, 0x80, 0x8E, 0x8F},
                          {0xE2, 0x80, 0xAA, 0xAE},
                          {0xE2, 0x81, 0xA6, 0xA9}};

bool is_bidi_control(const std::string& value, size_t i, size_t length) {
  const auto at = [&](size_t k) { return static_cast<unsigned char>(value[i + k]); };
  for (const Bidi& b : kBidi) {
    if (at(0) != b.first || at(1) != b.second) continue;
    if (length == 2 && b.low == 0) return true;
    if (length == 3 && b.low != 0 && at(2) >= b.low && at(2) <= b.high) return true;
  }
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
    if (length > 1 && is_bidi_control(value, i, length)) length = 0;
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
