/*
 * Turns the bytes of a PSF font into a Font, then copies out the bitmaps that a list of 256 code
 * points asks for. parse picks the PSF1 or PSF2 reader by the leading bytes; the reader checks the
 * sizes, copies the glyph bytes and, if the header announces a Unicode table, walks it to fill
 * glyph_of. pick_glyphs goes through that map, or takes the code itself as the glyph number when
 * there is no table. It does not repeat the readers' checks, so it needs a Font from a parse that
 * returned true.
 */
#include "psf.h"

#include <cstdio>
#include <cstring>

namespace psf {
namespace {

// The result is false in every case, so a check can give its reason and leave in one statement; a
// null why drops the reason.
bool fail(std::string* why, const char* what) {
  if (why) *why = what;
  return false;
}

uint32_t le32(const uint8_t* p) {
  // Bytes promote to int, so the top one is cast before its shift: 0x80 or more moved up 24 bits
  // would not fit an int. The bytes 72 B5 4A 86 give 0x864AB572.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}

// PSF1: 4-byte header, 8 pixels wide, 256 or 512 glyphs; Unicode table of
// 16-bit entries, 0xFFFF ends a glyph's list, 0xFFFE starts its sequences.
bool parse_psf1(const uint8_t* d, size_t size, Font* font, std::string* why) {
  if (size < 4) return fail(why, "truncated PSF1 header");
  const uint8_t mode = d[2];
  font->bytes_per_glyph = d[3];
  if (font->bytes_per_glyph != kCellSize) return fail(why, "font is not 8 pixels high");
  font->glyph_count = (mode & 0x01) ? 512 : 256;
  font->has_unicode_table = (mode & 0x06) != 0;
  const size_t glyph_bytes = size_t(font->glyph_count) * font->bytes_per_glyph;
  if (size - 4 < glyph_bytes) return fail(why, "truncated glyph data");
  font->glyphs.assign(d + 4, d + 4 + glyph_bytes);
  if (!font->has_unicode_table) return true;

  size_t pos = 4 + glyph_bytes;
  for (int g = 0; g < font->glyph_count; ++g) {
    bool in_sequence = false;
    for (;;) {
      // pos never passes size, so this unsigned subtraction cannot wrap. A list that lacks its
      // 0xFFFF runs into this check.
      if (size - pos < 2) return fail(why, "truncated Unicode table");
      const unsigned u = d[pos] | (d[pos + 1] << 8);
      pos += 2;
      if (u == 0xFFFF) break;
      if (u == 0xFFFE) in_sequence = true;
      // Entries inside sequences are read past but not mapped, since each stands for a glyph only
      // in combination. emplace leaves an existing entry alone, which keeps the first glyph
      // listed.
      if (!in_sequence) font->glyph_of.emplace(char32_t(u), g);
    }
  }
  return true;
}

// One UTF-8 code point at d[*pos] (the table is the font's own, so a bad byte
// only ends the current entry).
bool next_utf8(const uint8_t* d, size_t size, size_t* pos, char32_t* out) {
  const uint8_t b = d[*pos];
  const int extra = b < 0x80             ? 0
                    : (b & 0xE0) == 0xC0 ? 1
                    : (b & 0xF0) == 0xE0 ? 2
                    : (b & 0xF8) == 0xF0 ? 3
                                         : -1;
  // Checked before any continuation byte is read: a three-byte form at position 10 reaches byte
  // 12, so size must be at least 13.
  if (extra < 0 || *pos + extra >= size) return false;
  // The mask leaves the lead byte's own bits: 0x1F, 0x0F or 0x07 for one, two or three further
  // bytes. E2 82 AC gives 0x2, then 0x82, then 0x20AC.
  char32_t cp = extra == 0 ? b : b & (0x3F >> extra);
  for (int i = 1; i <= extra; ++i) {
    const uint8_t c = d[*pos + i];
    if ((c & 0xC0) != 0x80) return false;
    cp = (cp << 6) | (c & 0x3F);
  }
  *pos += extra + 1;
  *out = cp;
  return true;
}

// PSF2: 32-byte header; Unicode table in UTF-8, 0xFF ends a glyph's list,
// 0xFE starts its sequences.
bool parse_psf2(const uint8_t* d, size_t size, Font* font, std::string* why) {
  if (size < 32) return fail(why, "truncated PSF2 header");
  const uint32_t header_size = le32(d + 8), flags = le32(d + 12), length = le32(d + 16),
                 charsize = le32(d + 20), height = le32(d + 24), width = le32(d + 28);
  if (width != kCellSize || height != kCellSize) return fail(why, "font is not 8 x 8");
  if (charsize != kCellSize) return fail(why, "unexpected glyph size");
  if (length == 0 || length > 65536) return fail(why, "unexpected glyph count");
  font->glyph_count = int(length);
  font->bytes_per_glyph = int(charsize);
  font->has_unicode_table = (flags & 1) != 0;
  const size_t glyph_bytes = size_t(length) * charsize;
  // The order matters: header_size must be known not to exceed size before it is subtracted, or
  // the difference would wrap to a huge number.
  if (header_size < 32 || header_size > size || size - header_size < glyph_bytes)
    return fail(why, "truncated glyph data");
  font->glyphs.assign(d + header_size, d + header_size + glyph_bytes);
  if (!font->has_unicode_table) return true;

  size_t pos = header_size + glyph_bytes;
  for (int g = 0; g < font->glyph_count; ++g) {
    bool in_sequence = false;
    for (;;) {
      if (pos >= size) return fail(why, "truncated Unicode table");
      const uint8_t b = d[pos];
      // 0xFF and 0xFE occur nowhere in UTF-8, so testing for them before decoding cannot mistake
      // part of a character for a marker.
      if (b == 0xFF) {
        ++pos;
        break;
      }
      if (b == 0xFE) {
        in_sequence = true;
        ++pos;
        continue;
      }
      char32_t cp;
      if (!next_utf8(d, size, &pos, &cp)) return fail(why, "bad UTF-8 in Unicode table");
      if (!in_sequence) font->glyph_of.emplace(cp, g);
    }
  }
  return true;
}

}  // namespace

bool parse(const uint8_t* data, size_t size, Font* font, std::string* why) {
  *font = Font{};
  if (size >= 2 && data[0] == 0x36 && data[1] == 0x04) return parse_psf1(data, size, font, why);
  if (size >= 4 && le32(data) == 0x864AB572u) return parse_psf2(data, size, font, why);
  return fail(why, "not a PSF font");
}

void pick_glyphs(const Font& font, const char32_t unicode[256], uint8_t table[256][kCellSize],
                 std::string* missing) {
  std::memset(table, 0, 256 * kCellSize);
  for (int c = 1; c < 256; ++c) {
    int glyph;
    if (font.has_unicode_table) {
      const auto it = font.glyph_of.find(unicode[c]);
      if (it == font.glyph_of.end()) {
        char hex[8];
        std::snprintf(hex, sizeof hex, " %02X", c);
        *missing += hex;
        continue;
      }
      glyph = it->second;
    } else {
      // A PSF2 font may hold fewer than 256 glyphs; this keeps the copy below inside the glyph
      // data.
      if (c >= font.glyph_count) continue;
      glyph = c;
    }
    std::memcpy(table[c], &font.glyphs[size_t(glyph) * font.bytes_per_glyph], kCellSize);
  }
}

}  // namespace psf
