// Build-time generator of font 0: reads an 8 x 8 PSF console font (PSF1 or
// PSF2, gzip-compressed or not), picks through its Unicode table the glyph of
// every code page 437 code and writes the table declared in bitmap_font.h.
//
//   psf2cpp <font.psf[.gz]> <output.cpp>

#include <iconv.h>
#include <zlib.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kCellSize = 8;

// The control codes show the classic symbols on screen; iconv maps them to
// control characters, so they are listed here. 0x00 stays blank.
const char32_t kControlSymbols[32] = {
    0,      0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};
constexpr char32_t kHouse = 0x2302;  // 0x7F

struct Font {
  int glyph_count = 0;
  int bytes_per_glyph = 0;
  std::vector<uint8_t> glyphs;       // glyph_count * bytes_per_glyph
  std::map<char32_t, int> glyph_of;  // first glyph listed for a code point
  bool has_unicode_table = false;
};

bool fail(const std::string& message) {
  std::fprintf(stderr, "psf2cpp: %s\n", message.c_str());
  return false;
}

bool read_all(const char* path, std::vector<uint8_t>* out) {
  gzFile f = gzopen(path, "rb");  // reads plain files unchanged too
  if (!f) return fail(std::string(path) + ": " + std::strerror(errno));
  uint8_t chunk[16384];
  int n;
  while ((n = gzread(f, chunk, sizeof chunk)) > 0) out->insert(out->end(), chunk, chunk + n);
  int err = Z_OK;
  const char* msg = gzerror(f, &err);
  bool ok = n == 0 && err == Z_OK;
  if (!ok) fail(std::string(path) + ": " + (err == Z_ERRNO ? std::strerror(errno) : msg));
  gzclose(f);
  return ok;
}

uint32_t le32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}

// PSF1: 4-byte header, 8 pixels wide, 256 or 512 glyphs; Unicode table of
// 16-bit entries, 0xFFFF ends a glyph's list, 0xFFFE starts its sequences.
bool parse_psf1(const std::vector<uint8_t>& d, Font* font) {
  if (d.size() < 4) return fail("truncated PSF1 header");
  const uint8_t mode = d[2];
  font->bytes_per_glyph = d[3];
  if (font->bytes_per_glyph != kCellSize) return fail("font is not 8 pixels high");
  font->glyph_count = (mode & 0x01) ? 512 : 256;
  font->has_unicode_table = (mode & 0x06) != 0;
  const size_t glyph_bytes = size_t(font->glyph_count) * font->bytes_per_glyph;
  if (d.size() < 4 + glyph_bytes) return fail("truncated glyph data");
  font->glyphs.assign(d.begin() + 4, d.begin() + 4 + glyph_bytes);
  if (!font->has_unicode_table) return true;

  size_t pos = 4 + glyph_bytes;
  for (int g = 0; g < font->glyph_count; ++g) {
    bool in_sequence = false;
    for (;;) {
      if (pos + 2 > d.size()) return fail("truncated Unicode table");
      const unsigned u = d[pos] | (d[pos + 1] << 8);
      pos += 2;
      if (u == 0xFFFF) break;
      if (u == 0xFFFE) in_sequence = true;
      if (!in_sequence) font->glyph_of.emplace(char32_t(u), g);
    }
  }
  return true;
}

// One UTF-8 code point at d[*pos] (the table is the font's own, so a bad byte
// only ends the current entry).
bool next_utf8(const std::vector<uint8_t>& d, size_t* pos, char32_t* out) {
  const uint8_t b = d[*pos];
  int extra = b < 0x80             ? 0
              : (b & 0xE0) == 0xC0 ? 1
              : (b & 0xF0) == 0xE0 ? 2
              : (b & 0xF8) == 0xF0 ? 3
                                   : -1;
  if (extra < 0 || *pos + extra >= d.size()) return false;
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
bool parse_psf2(const std::vector<uint8_t>& d, Font* font) {
  if (d.size() < 32) return fail("truncated PSF2 header");
  const uint32_t header_size = le32(&d[8]), flags = le32(&d[12]), length = le32(&d[16]),
                 charsize = le32(&d[20]), height = le32(&d[24]), width = le32(&d[28]);
  if (width != kCellSize || height != kCellSize) return fail("font is not 8 x 8");
  if (charsize != kCellSize) return fail("unexpected glyph size");
  if (length == 0 || length > 65536) return fail("unexpected glyph count");
  font->glyph_count = int(length);
  font->bytes_per_glyph = int(charsize);
  font->has_unicode_table = (flags & 1) != 0;
  const size_t glyph_bytes = size_t(length) * charsize;
  if (header_size < 32 || d.size() < size_t(header_size) + glyph_bytes)
    return fail("truncated glyph data");
  font->glyphs.assign(d.begin() + header_size, d.begin() + header_size + glyph_bytes);
  if (!font->has_unicode_table) return true;

  size_t pos = header_size + glyph_bytes;
  for (int g = 0; g < font->glyph_count; ++g) {
    bool in_sequence = false;
    for (;;) {
      if (pos >= d.size()) return fail("truncated Unicode table");
      const uint8_t b = d[pos];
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
      if (!next_utf8(d, &pos, &cp)) return fail("bad UTF-8 in Unicode table");
      if (!in_sequence) font->glyph_of.emplace(cp, g);
    }
  }
  return true;
}

// Code page 437 code -> Unicode, 0 when there is nothing to show.
bool code_page_map(char32_t out[256]) {
  iconv_t cd = iconv_open("UTF-32LE", "CP437");
  if (cd == iconv_t(-1)) return fail(std::string("iconv CP437: ") + std::strerror(errno));
  bool ok = true;
  for (int c = 0; c < 256; ++c) {
    if (c < 0x20) {
      out[c] = kControlSymbols[c];
      continue;
    }
    if (c == 0x7F) {
      out[c] = kHouse;
      continue;
    }
    char in = char(c);
    uint8_t utf32[4];
    char* inp = &in;
    char* outp = reinterpret_cast<char*>(utf32);
    size_t in_left = 1, out_left = sizeof utf32;
    if (iconv(cd, &inp, &in_left, &outp, &out_left) == size_t(-1) || out_left != 0) {
      ok = fail("iconv has no mapping for code " + std::to_string(c));
      break;
    }
    out[c] = le32(utf32);
  }
  iconv_close(cd);
  return ok;
}

bool write_table(const char* path, const uint8_t table[256][kCellSize]) {
  FILE* f = std::fopen(path, "w");
  if (!f) return fail(std::string(path) + ": " + std::strerror(errno));
  std::fprintf(f,
               "// Generated by psf2cpp; do not edit.\n"
               "#include \"bitmap_font.h\"\n\n"
               "namespace platform {\n\n"
               "const uint8_t kFont8x8[256][8] = {\n");
  for (int c = 0; c < 256; ++c) {
    std::fprintf(f, "    {");
    for (int r = 0; r < kCellSize; ++r) std::fprintf(f, "0x%02X%s", table[c][r], r < 7 ? ", " : "");
    std::fprintf(f, "},  // 0x%02X\n", c);
  }
  std::fprintf(f, "};\n\n}  // namespace platform\n");
  const bool ok = !std::ferror(f);
  if (std::fclose(f) != 0 || !ok) {
    std::remove(path);
    return fail(std::string(path) + ": write failed");
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: psf2cpp <font.psf[.gz]> <output.cpp>\n");
    return 2;
  }
  std::vector<uint8_t> data;
  if (!read_all(argv[1], &data)) return 1;

  Font font;
  bool parsed;
  if (data.size() >= 2 && data[0] == 0x36 && data[1] == 0x04)
    parsed = parse_psf1(data, &font);
  else if (data.size() >= 4 && le32(data.data()) == 0x864AB572u)
    parsed = parse_psf2(data, &font);
  else
    parsed = fail(std::string(argv[1]) + ": not a PSF font");
  if (!parsed) return 1;

  char32_t unicode[256];
  if (!code_page_map(unicode)) return 1;

  uint8_t table[256][kCellSize] = {};
  std::string missing;
  for (int c = 1; c < 256; ++c) {
    int glyph;
    if (font.has_unicode_table) {
      auto it = font.glyph_of.find(unicode[c]);
      if (it == font.glyph_of.end()) {
        char hex[8];
        std::snprintf(hex, sizeof hex, " %02X", c);
        missing += hex;
        continue;
      }
      glyph = it->second;
    } else {
      if (c >= font.glyph_count) continue;
      glyph = c;  // no table: the font is laid out in code page order
    }
    std::memcpy(table[c], &font.glyphs[size_t(glyph) * font.bytes_per_glyph], kCellSize);
  }
  if (!missing.empty())
    std::fprintf(stderr, "psf2cpp: left blank (not in font):%s\n", missing.c_str());
  return write_table(argv[2], table) ? 0 : 1;
}
