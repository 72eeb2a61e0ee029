// The symbol picture as cells: chafa's printed rows read into cells, and a
// new picture sent as its changed cells only.
#include "device/term_cells.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::Cell;
using platform::CellGrid;

// Reads text into a blank grid as rows split by newlines, with no offset given. Text past the
// right edge is dropped, so width and height must fit what a test wants to look at.
CellGrid grid(int width, int height, const std::string& text) {
  CellGrid g;
  g.reset(width, height);
  g.apply(text.data(), text.size());
  return g;
}

// Sizes are compared first, since the loops run over a's bounds and would otherwise read b outside
// its own.
bool same(const CellGrid& a, const CellGrid& b) {
  if (a.width() != b.width() || a.height() != b.height()) return false;
  for (int row = 0; row < a.height(); ++row)
    for (int col = 0; col < a.width(); ++col)
      if (!(a.at(col, row) == b.at(col, row))) return false;
  return true;
}

// Packs the UTF-8 bytes with the first in the lowest eight bits: e2 96 80 gives 0x8096e2, and an
// ASCII letter stays its own code. Four bytes at most fit in the result.
uint32_t glyph(const char* utf8) {
  uint32_t g = 0;
  for (int shift = 0; *utf8; shift += 8)
    g |= static_cast<uint32_t>(static_cast<uint8_t>(*utf8++)) << shift;
  return g;
}

TEST(CellGrid, ReadsColoursInEveryForm) {
  struct Case {
    const char* name;
    std::string text;
    Cell::Color fg, bg;
    uint8_t attrs;
    int col = 0;  // where the X lands
  };
  // Bright codes continue the basic colours from 8, so 102 is 10 and 94 is 12. Inverse stays a
  // flag: the expected foreground and background are not swapped.
  const Case cases[] = {
      {"256", "\x1b[38;5;196;48;5;16mX", {Cell::kIndexed, 196}, {Cell::kIndexed, 16}, 0},
      {"direct", "\x1b[38;2;1;2;3mX", {Cell::kRgb, 0x010203}, {}, 0},
      {"basic and bright", "\x1b[31;102mX", {Cell::kBasic, 1}, {Cell::kBasic, 10}, 0},
      {"inverse and bold",
       "\x1b[7m\x1b[1m\x1b[94mX",
       {Cell::kBasic, 12},
       {},
       Cell::kInverse | Cell::kBold},
      {"reset in between", "\x1b[7;31m\x1b[0m\x1b[32mX", {Cell::kBasic, 2}, {}, 0},
      {"attributes kept across cells", "\x1b[38;5;9mYX", {Cell::kIndexed, 9}, {}, 0, 1},
  };
  for (const Case& c : cases) {
    const CellGrid g = grid(4, 1, c.text);
    const Cell& cell = g.at(c.col, 0);
    EXPECT_EQ(cell.glyph, static_cast<uint32_t>('X')) << c.name;
    EXPECT_TRUE(cell.fg == c.fg) << c.name;
    EXPECT_TRUE(cell.bg == c.bg) << c.name;
    EXPECT_EQ(cell.attrs, c.attrs) << c.name;
  }
}

TEST(CellGrid, ReadsRowsAndWideBytes) {
  // The literal is split after \xbf because b, c and d are hex digits and would be read as part of
  // that escape.
  const CellGrid g = grid(3, 2,
                          "a\xe2\x96\x80\n\xe2\xa3\xbf"
                          "bcd");  // "a▀" then "⣿bc", d cut off
  EXPECT_EQ(g.at(0, 0).glyph, static_cast<uint32_t>('a'));
  EXPECT_EQ(g.at(1, 0).glyph, glyph("\xe2\x96\x80"));
  EXPECT_EQ(g.at(2, 0).glyph, static_cast<uint32_t>(' '));
  EXPECT_EQ(g.at(0, 1).glyph, glyph("\xe2\xa3\xbf"));
  EXPECT_EQ(g.at(2, 1).glyph, static_cast<uint32_t>('c'));
}

// Played on a terminal showing `from`, the changes give `to` exactly.
TEST(AppendChanges, TurnsOnePictureIntoTheOther) {
  // The last row has 13 characters for 12 columns, so its final w is cut off. The cases below vary
  // this picture: one changes only columns 0, 5 and 9 of the first row, another keeps every glyph
  // and loses only colours and attributes.
  const std::string before =
      "\x1b[38;5;1;48;5;2m\xe2\x96\x80\xe2\x96\x80    \x1b[0m  \x1b[38;2;9;9;9mzz\n"
      "\x1b[7m\x1b[31mrow two\x1b[0m   \n"
      "unchanged row";
  const struct {
    const char* name;
    std::string after;
  } cases[] = {
      {"same", before},
      {"a colour only",
       "\x1b[38;5;1;48;5;3m\xe2\x96\x80\xe2\x96\x80    \x1b[0m  \x1b[38;2;9;9;9mzz\n"
       "\x1b[7m\x1b[31mrow two\x1b[0m   \n"
       "unchanged row"},
      {"cells apart in a row",
       "\x1b[38;5;1;48;5;2mX\xe2\x96\x80   Y\x1b[0m  \x1b[38;2;9;9;9mzZ\n"
       "\x1b[7m\x1b[31mrow two\x1b[0m   \n"
       "unchanged row"},
      {"attributes dropped", "\xe2\x96\x80\xe2\x96\x80      zz\nrow two   \nunchanged row"},
      {"all new", "\x1b[32mqqqqqqqqqqqq\nqqqqqqqqqqqq\nqqqqqqqqqqqq"},
  };
  for (const auto& c : cases) {
    const CellGrid from = grid(12, 3, before);
    const CellGrid to = grid(12, 3, c.after);
    std::string out;
    platform::append_changes(&from, to, 4, 7, &out);
    // The changes are played over a copy of the old picture, so a changed cell left out keeps its
    // old value and fails the comparison. Both calls need the same 4 and 7, or the positions would
    // not match.
    CellGrid played = from;
    played.apply(out.data(), out.size(), 4, 7);
    EXPECT_TRUE(same(played, to)) << c.name;
  }
}

TEST(AppendChanges, SendsOnlyWhatChanged) {
  const CellGrid from =
      grid(40, 3, std::string(40, 'a') + "\n" + std::string(40, 'b') + "\n" + std::string(40, 'c'));
  CellGrid to = from;
  const std::string one = "\x1b[2;11Hx";  // row 1, column 10
  to.apply(one.data(), one.size());
  std::string out;
  platform::append_changes(&from, to, 0, 0, &out);
  // The text is compared exactly: one cursor move, counted from 1, and one of 120 cells, with a
  // reset on either side of it.
  EXPECT_EQ(out, "\x1b[2;11H\x1b[0mx\x1b[0m");

  // Without this the first result would still be in out. Equal pictures must add nothing, not even
  // a reset.
  out.clear();
  platform::append_changes(&from, from, 0, 0, &out);
  EXPECT_EQ(out, "");
}

TEST(AppendChanges, WithoutAPictureBeforeSendsEveryCell) {
  const CellGrid to = grid(5, 2, "\x1b[38;5;4mab\ncd");
  std::string out;
  platform::append_changes(nullptr, to, 1, 2, &out);
  CellGrid played;
  played.reset(5, 2);
  // Cells the picture leaves blank are still sent: the screen under it may hold anything.
  const std::string noise = "#####\n#####";
  // The picture has no #, so any of the ten cells not sent would show up as a difference.
  played.apply(noise.data(), noise.size());
  played.apply(out.data(), out.size(), 1, 2);
  EXPECT_TRUE(same(played, to));
}

}  // namespace
