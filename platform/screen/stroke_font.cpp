#include "stroke_font.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "api/graph_errors.h"
#include "system/printable.h"
#include "system/read_file.h"

namespace platform {

namespace {

// A JHF record: a 5-character glyph number, a 3-character vertex count, then
// that many coordinate pairs, each coordinate a character offset from 'R'.
// The first pair holds the side bearings; " R" lifts the pen. Long records
// may wrap onto further lines.
constexpr size_t kHeaderChars = 8;
constexpr size_t kRequiredGlyphs = 95;  // the printable ASCII set, ' ' to '~'
constexpr size_t kMaxGlyphs = 256 - StrokeFont::kFirstCode;
constexpr size_t kMaxFileBytes = 1 << 20;

bool is_coordinate(uint8_t c) {
  return c > ' ' && c <= '~';
}

// Reads a right-aligned decimal field: blanks, then at least one digit.
bool read_field(const uint8_t* p, size_t width, unsigned* value) {
  size_t i = 0;
  while (i < width && p[i] == ' ') ++i;
  if (i == width) return false;
  unsigned v = 0;
  for (; i < width; ++i) {
    if (p[i] < '0' || p[i] > '9') return false;
    v = v * 10 + (p[i] - '0');
  }
  *value = v;
  return true;
}

// A JHF file read record by record into a font; a fault in a record
// names its line.
class JhfReader {
 public:
  JhfReader(const uint8_t* data, size_t size, std::string* why)
      : data_(data), size_(size), why_(why) {}

  bool read(StrokeFont* font) {
    while (next_record()) {
      if (size_ - pos_ < kHeaderChars) return fail("truncated record header");
      unsigned number, count;
      if (!read_field(data_ + pos_, 5, &number)) return fail("bad glyph number");
      if (!read_field(data_ + pos_ + 5, 3, &count)) return fail("bad vertex count");
      if (count == 0) return fail("glyph without side bearings");
      if (font->glyphs.size() == kMaxGlyphs) return fail("too many glyphs");
      pos_ += kHeaderChars;
      if (!read_glyph(count, font)) return false;
      // The record must end here, at the end of its line.
      while (pos_ < size_ && is_blank(data_[pos_])) ++pos_;
      if (pos_ < size_ && data_[pos_] != '\n') return fail("unexpected text after glyph");
    }
    return true;
  }

  bool any_vertex() const { return any_vertex_; }

 private:
  static bool is_blank(uint8_t c) { return c == ' ' || c == '\t' || c == '\r'; }

  bool fail(const char* what) {
    if (why_) *why_ = "line " + std::to_string(line_) + ": " + what;
    return false;
  }

  // Past the blank lines between records: false at the end.
  bool next_record() {
    for (;;) {
      size_t p = pos_;
      while (p < size_ && is_blank(data_[p])) ++p;
      if (p == size_) return false;
      if (data_[p] != '\n') return true;
      pos_ = p + 1;
      ++line_;
    }
  }

  // The glyph's side bearings and its count - 1 vertices, which may wrap
  // onto further lines.
  bool read_glyph(unsigned count, StrokeFont* font) {
    StrokeGlyph glyph;
    glyph.first = uint32_t(font->vertices.size());
    for (unsigned v = 0; v < count; ++v) {
      uint8_t pair[2];
      if (!read_pair(pair)) return false;
      const bool pen_up = pair[0] == ' ' && pair[1] == 'R';
      if (!pen_up && !(is_coordinate(pair[0]) && is_coordinate(pair[1])))
        return fail("bad coordinate");
      const int x = pair[0] - 'R', y = pair[1] - 'R';
      if (v == 0) {
        if (pen_up || x > y) return fail("bad side bearings");
        glyph.left = int8_t(x);
        glyph.right = int8_t(y);
      } else if (pen_up) {
        font->vertices.push_back({kPenUp, 0});
      } else {
        font->vertices.push_back({int8_t(x), int8_t(y)});
        font->top = any_vertex_ ? std::min(font->top, y) : y;
        font->bottom = any_vertex_ ? std::max(font->bottom, y) : y;
        any_vertex_ = true;
      }
    }
    glyph.count = uint32_t(font->vertices.size()) - glyph.first;
    font->glyphs.push_back(glyph);
    return true;
  }

  // A coordinate pair, over line ends.
  bool read_pair(uint8_t* pair) {
    for (int k = 0; k < 2; ++k) {
      while (pos_ < size_ && (data_[pos_] == '\n' || data_[pos_] == '\r')) {
        if (data_[pos_] == '\n') ++line_;
        ++pos_;
      }
      if (pos_ == size_) return fail("truncated glyph");
      pair[k] = data_[pos_++];
    }
    return true;
  }

  const uint8_t* data_;
  const size_t size_;
  std::string* why_;
  size_t pos_ = 0;
  int line_ = 1;
  bool any_vertex_ = false;
};

}  // namespace

bool parse_jhf(const uint8_t* data, size_t size, StrokeFont* out, std::string* why) {
  // A fault of the whole file names no line.
  auto fail_file = [&](const std::string& what) {
    if (why) *why = what;
    return false;
  };
  if (data == nullptr || size == 0) return fail_file("empty");
  StrokeFont font;
  JhfReader reader(data, size, why);
  if (!reader.read(&font)) return false;
  if (font.glyphs.size() < kRequiredGlyphs)
    return fail_file(std::to_string(font.glyphs.size()) + " glyphs, fewer than the " +
                     std::to_string(kRequiredGlyphs) + " printable characters");
  if (!reader.any_vertex()) return fail_file("no strokes");
  *out = std::move(font);
  return true;
}

std::vector<std::string> font_search_path(const std::string& list) {
  std::vector<std::string> dirs;
  if (!list.empty()) {
    size_t start = 0;
    for (;;) {
      const size_t end = list.find(':', start);
      const std::string dir = list.substr(start, end - start);
      dirs.push_back(dir.empty() ? "." : dir);  // an empty entry is the current directory
      if (end == std::string::npos) break;
      start = end + 1;
    }
    return dirs;
  }
  dirs.push_back(".");
  char exe[4096];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n > 0) {
    std::string dir(exe, size_t(n));
    dir.erase(std::min(dir.find_last_of('/'), dir.size()));
    dirs.push_back(dir + "/fonts");
    dirs.push_back(dir + "/../share/percept/fonts");
  }
#ifdef PERCEPT_HERSHEY_DIR
  dirs.push_back(PERCEPT_HERSHEY_DIR);
#endif
  return dirs;
}

namespace {

// What a file is when it is not a regular file: the end of a message.
std::string not_a_file(mode_t mode) {
  const char* kind = S_ISDIR(mode)    ? "a directory"
                     : S_ISFIFO(mode) ? "a FIFO"
                     : S_ISCHR(mode)  ? "a character device"
                     : S_ISBLK(mode)  ? "a block device"
                     : S_ISSOCK(mode) ? "a socket"
                                      : "something else";
  return std::string(kind) + ", not a regular file";
}

}  // namespace

std::string find_font_file(const std::string& name, const std::string& dirs,
                           std::string* unusable) {
  if (unusable) unusable->clear();
  for (const std::string& dir : font_search_path(dirs)) {
    const std::string path = dir + "/" + name;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) continue;
    if (S_ISREG(st.st_mode)) return path;
    if (unusable && unusable->empty())
      *unusable = printable_whole(path) + ": " + not_a_file(st.st_mode);
  }
  return {};
}

namespace {

// How each stroked font is sized: triplex by its 'H', which advances 12
// pixels in a line 20 high at size 1; the small font by its capitals, which
// span 8 rows at size 2 in a line 12 high.
struct Role {
  const char* file;
  enum {
    kAdvanceOfH,      // target: pixels 'H' advances at size 1
    kCapRowsAtSize2,  // target: rows 'H' spans at size 2
  } rule;
  double target;
  int line_height;  // pixels at size 1
};
const Role kRoles[] = {
    {nullptr, Role::kAdvanceOfH, 0, 0},
    {"rowmant.jhf", Role::kAdvanceOfH, 12, 20},
    {"rowmans.jhf", Role::kCapRowsAtSize2, 8, 6},
};

// Sizes the font for its role; on failure says why.
bool fit_role(const Role& role, StrokeFont* font, std::string* why) {
  const StrokeGlyph* h = font->glyph('H');
  if (h == nullptr || h->count == 0) {
    *why = "no strokes for 'H'";
    return false;
  }
  int cap_top = 127, cap_bottom = -128;
  for (uint32_t i = h->first; i < h->first + h->count; ++i) {
    const StrokeVertex& v = font->vertices[i];
    if (v.x == kPenUp) continue;
    cap_top = std::min(cap_top, int(v.y));
    cap_bottom = std::max(cap_bottom, int(v.y));
  }
  if (cap_top >= cap_bottom || advance_units(*h) == 0) {
    *why = "'H' has no height or no width";
    return false;
  }

  // A capital spans (cap height) * 2 * scale + 1 rows at size 2.
  font->scale = role.rule == Role::kAdvanceOfH ? role.target / advance_units(*h)
                                               : (role.target - 1) / (2.0 * (cap_bottom - cap_top));
  font->line_height = role.line_height;
  font->cap_middle = (cap_top + cap_bottom) / 2.0;
  // Every glyph must stay inside its line (this also holds at larger sizes).
  const double body = (font->bottom - font->top) * font->scale;
  if (std::floor(body + 0.5) > font->line_height - 1) {
    *why = "glyphs too tall for a line";
    return false;
  }
  return true;
}

// settextstyle's fonts, loaded once and kept as the interface's own state
// (its operations take no handle); the font path they were found along.
std::unique_ptr<StrokeFont> g_fonts[3];
std::string g_found_along;

}  // namespace

const StrokeFont* stroke_font(int font, const std::string& dirs, int* code, std::string* message) {
  if (font < 1 || font > 2) {
    *code = grInvalidFontNum;
    *message = "Invalid font number";
    return nullptr;
  }
  if (dirs != g_found_along) {
    forget_stroke_fonts();
    g_found_along = dirs;
  }
  if (g_fonts[font]) return g_fonts[font].get();

  const Role& role = kRoles[font];
  std::string unusable;
  const std::string path = find_font_file(role.file, dirs, &unusable);
  if (path.empty() && !unusable.empty()) {
    *code = grInvalidFont;
    *message = "Invalid font file " + unusable;
    return nullptr;
  }
  if (path.empty()) {
    std::string searched;
    for (const std::string& dir : font_search_path(dirs))
      searched += (searched.empty() ? "" : ", ") + printable_whole(dir);
    *code = grFontNotFound;
    *message = std::string("Font file not found (") + role.file + "; searched: " + searched + ")";
    return nullptr;
  }
  // Up to kMaxFileBytes + 1 bytes.
  std::vector<uint8_t> data;
  const FileRead read = read_regular_file(path, kMaxFileBytes, &data);
  if (!read.ok()) {
    // No longer a regular file since the search.
    *code = read.mode ? grInvalidFont : grIOerror;
    *message = (read.mode ? "Invalid font file " : "Cannot read ") + printable_whole(path) + ": " +
               (read.mode ? not_a_file(read.mode) : std::strerror(read.err));
    return nullptr;
  }
  std::string why;
  auto loaded = std::make_unique<StrokeFont>();
  bool valid = false;
  if (data.size() > kMaxFileBytes)
    why = "larger than " + std::to_string(kMaxFileBytes >> 20) + " MiB";
  else
    valid = parse_jhf(data.data(), data.size(), loaded.get(), &why) &&
            fit_role(role, loaded.get(), &why);
  if (!valid) {
    *code = grInvalidFont;
    *message = "Invalid font file " + printable_whole(path) + ": " + why;
    return nullptr;
  }
  g_fonts[font] = std::move(loaded);
  return g_fonts[font].get();
}

void forget_stroke_fonts() {
  for (auto& f : g_fonts) f.reset();
}

namespace {
std::string g_font_path;  // settextstyle's, as the settings give it: the interface's state
}  // namespace

void use_font_path(const std::string& dirs) {
  g_font_path = dirs;
}

const std::string& font_path() {
  return g_font_path;
}

}  // namespace platform
