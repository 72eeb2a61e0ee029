/*
 * Makes a string fit to show on a terminal or in a message: well-formed UTF-8 passes through,
 * while control characters and malformed bytes become \x escapes. Both entry points share one scan
 * and differ only in the length limit.
 */
#include "printable.h"

#include <cstdint>
#include <cstdio>

namespace platform {

namespace {

std::string escaped(const std::string& value, size_t max_characters) {
  std::string out;
  size_t shown = 0;
  for (size_t i = 0; i < value.size();) {
    // Tested only while bytes remain, so exactly max_characters characters get no ellipsis. An
    // escape counts as one character, though it prints four.
    if (shown == max_characters) return out + "\u2026";
    const auto byte = static_cast<unsigned char>(value[i]);
    // The length of a well-formed UTF-8 sequence starting here, or 0.
    size_t length = 0;
    if (byte >= 0x20 && byte < 0x7F) {
      length = 1;
    } else if (byte >= 0xC2 && byte <= 0xF4) {
      length = byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
      // A sequence cut short becomes 0, which also skips the checks below that would read past the
      // end.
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
    if (length == 0) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      out += escaped;
      // Only one byte is consumed, so the next is judged afresh: E2 41 gives \xe2 and then A.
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

}  // namespace platform
