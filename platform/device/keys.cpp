/*
 * Decodes one character from the front of UTF-8 text; a stray lead byte returns the default
 * result, not ok with length 1.
 */
#include "keys.h"

namespace platform {

Utf8Character read_utf8(const char* text, size_t size) {
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  const size_t length = s[0] < 0x80           ? 1
                        : (s[0] >> 5) == 0x6  ? 2
                        : (s[0] >> 4) == 0xE  ? 3
                        : (s[0] >> 3) == 0x1E ? 4
                                              : 0;
  Utf8Character c;
  if (length == 0) return c;
  // The mask drops the length bits of the lead byte: for three bytes 0x7F >> 3 is 0x0F, so 0xE2
  // gives 2.
  c.code_point = length == 1 ? s[0] : s[0] & (0x7F >> length);
  for (size_t i = 1; i < length; i++) {
    if (i >= size || (s[i] & 0xC0) != 0x80) {
      // Cut short: the byte that broke it starts the next character.
      c.code_point = 0;
      c.length = i;
      return c;
    }
    c.code_point = c.code_point << 6 | (s[i] & 0x3F);
  }
  c.length = length;
  c.ok = true;
  return c;
}

}  // namespace platform
