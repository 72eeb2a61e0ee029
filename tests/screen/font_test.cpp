// The fonts themselves: the generated 8 x 8 table, the JHF parser over good
// and broken bytes, where the font files are looked for, and how a bad file
// makes settextstyle fail.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "api/graphics.h"
#include "run/run.h"
#include "screen/bitmap_font.h"
#include "screen/stroke_font.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace {

using platform::kFont8x8;
using platform::StrokeFont;

using testing_support::Slurp;
using testing_support::WriteFile;

const std::string kTriplexPath = std::string(PERCEPT_FONT_DIR) + "/rowmant.jhf";
const std::string kSmallPath = std::string(PERCEPT_FONT_DIR) + "/rowmans.jhf";

bool parse(const std::string& text, StrokeFont* font = nullptr, std::string* why = nullptr) {
  StrokeFont scratch;
  return platform::parse_jhf(reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                             font ? font : &scratch, why);
}

int lit_pixels(unsigned char code) {
  int n = 0;
  for (uint8_t row : kFont8x8[code]) n += __builtin_popcount(row);
  return n;
}

TEST(BitmapFont, GlyphsComeFromTheCodePageMapping) {
  EXPECT_EQ(lit_pixels(0x00), 0);
  EXPECT_EQ(lit_pixels(' '), 0);
  EXPECT_EQ(lit_pixels(0xDB), 64);  // full block
  EXPECT_GT(lit_pixels('A'), 10);
  EXPECT_GT(lit_pixels(0x01), 10);  // smiling face, from the control-code symbols
  EXPECT_GT(lit_pixels(0x7F), 5);   // house
  for (int r = 0; r < 8; ++r) {
    EXPECT_EQ(kFont8x8[0xDD][r], 0xF0) << "left half block, row " << r;
    EXPECT_EQ(kFont8x8[0xDE][r], 0x0F) << "right half block, row " << r;
  }
  // Box drawing: a full-height vertical stroke, and a single horizontal row.
  for (int r = 0; r < 8; ++r) EXPECT_EQ(kFont8x8[0xB3][r], kFont8x8[0xB3][0]);
  EXPECT_NE(kFont8x8[0xB3][0], 0);
  int rows_lit = 0;
  for (uint8_t row : kFont8x8[0xC4]) rows_lit += row != 0;
  EXPECT_EQ(rows_lit, 1);
  // Upper and lower case differ, digits are not letters.
  EXPECT_NE(std::vector<uint8_t>(kFont8x8['A'], kFont8x8['A'] + 8),
            std::vector<uint8_t>(kFont8x8['a'], kFont8x8['a'] + 8));
  EXPECT_NE(std::vector<uint8_t>(kFont8x8['0'], kFont8x8['0'] + 8),
            std::vector<uint8_t>(kFont8x8['O'], kFont8x8['O'] + 8));
}

TEST(ParseJhf, ReadsTheHersheyFonts) {
  for (const std::string& path : {kTriplexPath, kSmallPath}) {
    StrokeFont font;
    std::string why;
    ASSERT_TRUE(parse(Slurp(path), &font, &why)) << path << ": " << why;
    EXPECT_EQ(font.glyphs.size(), 96u) << path;  // codes 32 .. 127
    EXPECT_EQ(font.top, -16);
    EXPECT_EQ(font.bottom, 16);
    EXPECT_EQ(font.glyph(' ')->count, 0u);
    EXPECT_EQ(font.glyph(31), nullptr);
    EXPECT_EQ(font.glyph(0xDD), nullptr);
  }
  StrokeFont triplex;
  ASSERT_TRUE(parse(Slurp(kTriplexPath), &triplex));
  const platform::StrokeGlyph& h = *triplex.glyph('H');
  EXPECT_EQ(h.left, -12);
  EXPECT_EQ(h.right, 12);
  // Three stems and a bar, each stroke ends with a lifted pen.
  int pen_ups = 0;
  for (uint32_t i = h.first; i < h.first + h.count; ++i)
    pen_ups += triplex.vertices[i].x == platform::kPenUp;
  EXPECT_GT(pen_ups, 3);
}

// Long records may continue on further lines, even between the two halves
// of a coordinate pair.
TEST(ParseJhf, RecordsMayWrapOverLines) {
  const std::string original = Slurp(kTriplexPath);
  std::string wrapped;
  std::istringstream lines(original);
  std::string line;
  while (std::getline(lines, line)) {
    for (size_t i = 0; i < line.size(); i += 71) wrapped += line.substr(i, 71) + "\r\n";
  }
  StrokeFont a, b;
  std::string why;
  ASSERT_TRUE(parse(original, &a));
  ASSERT_TRUE(parse(wrapped, &b, &why)) << why;
  ASSERT_EQ(a.glyphs.size(), b.glyphs.size());
  ASSERT_EQ(a.vertices.size(), b.vertices.size());
  for (size_t i = 0; i < a.vertices.size(); ++i) {
    EXPECT_EQ(a.vertices[i].x, b.vertices[i].x);
    EXPECT_EQ(a.vertices[i].y, b.vertices[i].y);
  }
}

// A font cut anywhere inside a record is refused.
TEST(ParseJhf, EveryTruncationInsideARecordFails) {
  const std::string text = Slurp(kTriplexPath);
  for (size_t cut = 0; cut < text.size(); ++cut) {
    const size_t line_start = cut == 0 ? 0 : text.rfind('\n', cut - 1) + 1;
    const std::string tail = text.substr(line_start, cut - line_start);
    const bool whole_record = text[cut] == '\n';
    if (whole_record || tail.find_first_not_of(' ') == std::string::npos) continue;
    EXPECT_FALSE(parse(text.substr(0, cut))) << "cut at " << cut;
  }
}

// Garbage never crashes the parser or passes as a font.
TEST(ParseJhf, RandomAndMutatedBytesAreHandled) {
  std::mt19937 rng(1234);
  for (int round = 0; round < 300; ++round) {
    std::string junk(rng() % 4096, '\0');
    for (char& c : junk) c = char(rng());
    EXPECT_FALSE(parse(junk));
  }
  // Mutated real fonts may or may not parse; they must only be handled.
  const std::string text = Slurp(kSmallPath);
  for (int round = 0; round < 2000; ++round) {
    std::string mutated = text;
    for (int k = 0; k < 4; ++k) mutated[rng() % mutated.size()] = char(rng());
    StrokeFont font;
    if (parse(mutated, &font)) {
      for (const auto& g : font.glyphs) EXPECT_LE(g.first + g.count, font.vertices.size());
    }
  }
}

// The font path of the runs' settings, which the font search follows.
void UseFontPath(const std::string& dirs) {
  platform::Settings settings;
  settings.font_path = dirs;
  platform::use_settings(settings);
}

// Temp directories, the working directory and the font path are put back
// after each test, and the kept fonts are dropped before and after.
class FontFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    cwd_ = cwd;
    UseFontPath("");
    platform::forget_stroke_fonts();
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
    graphresult();
  }
  void TearDown() override {
    EXPECT_EQ(chdir(cwd_.c_str()), 0);
    UseFontPath("");
    dirs_.clear();
    platform::forget_stroke_fonts();
  }

  std::string temp_dir() { return dirs_.emplace_back().path(); }

  // Selects `font` and returns the message of its failure, "" on success.
  static std::string select(int font) {
    graphresult();
    settextstyle(font, HORIZ_DIR, 1);
    const int code = graphresult();
    return code == grOk ? "" : grapherrormsg(code);
  }

 private:
  std::string cwd_;
  std::deque<testing_support::TempDir> dirs_;
};

std::string exe_dir() {
  char exe[4096];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string path(exe, n > 0 ? size_t(n) : 0);
  return path.substr(0, path.find_last_of('/'));
}

TEST_F(FontFiles, SearchPathAndItsReplacement) {
  const std::vector<std::string> dirs = platform::font_search_path("");
  ASSERT_EQ(dirs.size(), 4u);
  EXPECT_EQ(dirs[0], ".");
  EXPECT_EQ(dirs[1], exe_dir() + "/fonts");
  EXPECT_EQ(dirs[2], exe_dir() + "/../share/percept/fonts");
  struct stat st;
  EXPECT_EQ(stat((dirs[3] + "/rowmant.jhf").c_str(), &st), 0) << dirs[3];

  EXPECT_EQ(platform::font_search_path("/a::/b/c"), (std::vector<std::string>{"/a", ".", "/b/c"}));
}

TEST_F(FontFiles, CurrentDirectoryComesFirst) {
  // The tests run beside the build tree's fonts directory.
  char real[4096];
  ASSERT_NE(realpath(platform::find_font_file("rowmant.jhf", "").c_str(), real), nullptr);
  char expected[4096];
  ASSERT_NE(realpath(kTriplexPath.c_str(), expected), nullptr);
  EXPECT_STREQ(real, expected);

  const std::string here = temp_dir();
  ASSERT_EQ(chdir(here.c_str()), 0);
  WriteFile("rowmant.jhf", "not a font\n");
  EXPECT_EQ(platform::find_font_file("rowmant.jhf", ""), "./rowmant.jhf");
  EXPECT_EQ(select(TRIPLEX_FONT), "Invalid font file ./rowmant.jhf: line 1: bad glyph number");
  // The small font is not here, so it still comes from beside the program.
  EXPECT_EQ(select(SMALL_FONT), "");
}

TEST_F(FontFiles, FontPathReplacesTheWholeList) {
  const std::string here = temp_dir(), good = temp_dir(), empty = temp_dir();
  ASSERT_EQ(chdir(here.c_str()), 0);
  WriteFile("rowmant.jhf", "not a font\n");
  WriteFile(good + "/rowmant.jhf", Slurp(kTriplexPath));

  UseFontPath(empty + ":" + good);
  EXPECT_EQ(select(TRIPLEX_FONT), "");  // the broken one in "." is not looked at

  // What is no file is passed over while a file of the name comes later.
  const std::string fifo = temp_dir();
  ASSERT_EQ(mkfifo((fifo + "/rowmant.jhf").c_str(), 0644), 0);
  UseFontPath(fifo + ":" + good);
  EXPECT_EQ(select(TRIPLEX_FONT), "");

  platform::forget_stroke_fonts();
  UseFontPath(empty);
  EXPECT_EQ(select(TRIPLEX_FONT), "Font file not found (rowmant.jhf; searched: " + empty + ")");
  UseFontPath(empty + ":/no\x1b[31mwhere");
  EXPECT_EQ(select(SMALL_FONT),
            "Font file not found (rowmans.jhf; searched: " + empty + ", /no\\x1b[31mwhere)");
}

TEST_F(FontFiles, ReadOnceThenKept) {
  const std::string dir = temp_dir();
  WriteFile(dir + "/rowmans.jhf", Slurp(kSmallPath));
  UseFontPath(dir);
  ASSERT_EQ(select(SMALL_FONT), "");
  const int width = textwidth("H");
  WriteFile(dir + "/rowmans.jhf", "");
  EXPECT_EQ(select(DEFAULT_FONT), "");
  EXPECT_EQ(select(SMALL_FONT), "");
  EXPECT_EQ(textwidth("H"), width);
}

// Each broken file makes the selection fail naming the file and what is
// wrong with it, and the style selected before stays in effect.
TEST_F(FontFiles, BrokenFilesFailTheSelection) {
  const std::string good = Slurp(kTriplexPath);
  size_t h = 0;  // start of the record of 'H', the 41st line
  for (int line = 0; line < 'H' - 32; ++line) h = good.find('\n', h) + 1;
  ASSERT_EQ(good.compare(h, 5, " 3008"), 0);
  // Offsets in a record: 5 number, 3 count, the bearings, then x, y pairs.
  std::string below_line = good, control_byte = good, bad_count = good, reversed = good;
  below_line[h + 11] = '~';
  control_byte[h + 11] = '\x01';
  bad_count.replace(h + 5, 3, "999");
  reversed[h + 8] = 'Z', reversed[h + 9] = 'J';  // left bearing beyond the right
  std::string trailing = good;
  trailing.insert(good.find('\n'), "xx");
  struct Case {
    const char* name;
    std::function<void(const std::string& dir)> make;
    std::string message;  // DIR stands for the font directory
  };
  const std::string not_found = "Font file not found (rowmant.jhf; searched: DIR)";
  const std::string invalid = "Invalid font file DIR/rowmant.jhf: ";
  auto file = [](std::string text) {
    return [text](const std::string& dir) { WriteFile(dir + "/rowmant.jhf", text); };
  };
  std::string random_bytes(3000, '\0');
  std::mt19937 rng(99);
  for (char& c : random_bytes) c = char(rng());
  const Case cases[] = {
      {"missing", [](const std::string&) {}, not_found},
      // What is not a file is named for what it is, and never opened to wait.
      {"a directory", [](const std::string& d) { mkdir((d + "/rowmant.jhf").c_str(), 0755); },
       invalid + "a directory, not a regular file"},
      {"a FIFO", [](const std::string& d) { mkfifo((d + "/rowmant.jhf").c_str(), 0644); },
       invalid + "a FIFO, not a regular file"},
      {"a device", [](const std::string& d) { symlink("/dev/null", (d + "/rowmant.jhf").c_str()); },
       invalid + "a character device, not a regular file"},
      // Reading memory address 0 fails even for root.
      {"a read error",
       [](const std::string& d) { symlink("/proc/self/mem", (d + "/rowmant.jhf").c_str()); },
       "Cannot read DIR/rowmant.jhf: Input/output error"},
      {"empty", file(""), invalid + "empty"},
      {"blank lines", file("\n\n  \n"),
       invalid + "0 glyphs, fewer than the 95 printable characters"},
      {"truncated in a record", file(good.substr(0, good.size() / 2)),
       invalid + "line 49: truncated glyph"},
      {"only the first glyphs", file(good.substr(0, good.find('\n', 2000) + 1)),
       invalid + "25 glyphs, fewer than the 95 printable characters"},
      {"larger than a font can be", file(std::string(1 << 20, '\n') + good),
       invalid + "larger than 1 MiB"},
      {"random bytes", file(random_bytes), invalid + "line 1: bad glyph number"},
      {"vertex count beyond the record", file(bad_count), invalid + "line 42: bad coordinate"},
      {"coordinate outside the line", file(below_line), invalid + "glyphs too tall for a line"},
      {"control byte as coordinate", file(control_byte), invalid + "line 41: bad coordinate"},
      {"side bearings reversed", file(reversed), invalid + "line 41: bad side bearings"},
      {"text after a record", file(trailing), invalid + "line 1: unexpected text after glyph"},
      {"letters in the glyph number", file("  A32  1JZ\n" + good),
       invalid + "line 1: bad glyph number"},
      {"a zero vertex count", file("\n12345  0\n" + good),
       invalid + "line 2: glyph without side bearings"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = temp_dir();
    c.make(dir);
    UseFontPath(dir);
    platform::forget_stroke_fonts();
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 2);
    std::string expected = c.message;
    expected.replace(expected.find("DIR"), 3, dir);
    EXPECT_EQ(select(TRIPLEX_FONT), expected);
    EXPECT_EQ(textwidth("H"), 16) << "font 0 at size 2 stays selected";
  }
}

}  // namespace
