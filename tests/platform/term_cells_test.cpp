// The symbol picture as cells: a new picture sent as its changed cells only,
// and cells that look alike taken as equal.
#include "device/terminal/term_cells.h"

#include <gtest/gtest.h>

#include <string>

#include "support/term_screen.h"

namespace {

using platform::Cell;
using platform::CellGrid;
using testing_support::TermScreen;

// The two offsets differ and neither is zero, so output that swaps or drops them misses the place
// played() reads back. The 12 x 3 picture then covers columns 7 to 18 and rows 4 to 6, inside the
// 30 x 10 screen.
constexpr int kTop = 4, kLeft = 7;

Cell cell(const char* utf8, Cell::Color fg = {}, Cell::Color bg = {}, uint8_t attrs = 0) {
  Cell c;
  c.glyph = 0;
  // The first UTF-8 byte goes into the lowest eight bits: "\xe2\x96\x80" becomes 0x8096E2, and "r"
  // stays 0x72. The glyph has room for four bytes, so the string must hold a single character.
  for (int shift = 0; *utf8; shift += 8)
    c.glyph |= static_cast<uint32_t>(static_cast<uint8_t>(*utf8++)) << shift;
  c.fg = fg, c.bg = bg, c.attrs = attrs;
  return c;
}

// A 12 x 3 picture with colours in every form the canvas modes print.
CellGrid before() {
  CellGrid g;
  g.reset(12, 3);
  for (int col = 0; col < 12; ++col) {
    g.at(col, 0) = cell("\xe2\x96\x80", {Cell::kIndexed, 1}, {Cell::kIndexed, 2});
    g.at(col, 1) = cell("r", {Cell::kBasic, 1}, {Cell::kBasic, 10}, Cell::kInverse);
    g.at(col, 2) = cell("\xe2\xa3\xbf", {Cell::kRgb, 0x090909}, {Cell::kRgb, 0x102030});
  }
  // One bold cell on the terminal's own background breaks the row of inverse ones, so a full send
  // has to switch attributes and colours on and off in mid-row.
  g.at(3, 1) = cell("b", {Cell::kBasic, 12}, {}, Cell::kBold);
  return g;
}

// What a terminal shows of the picture after the output.
CellGrid played(const std::string& out, const CellGrid* under = nullptr) {
  TermScreen screen(30, 10);
  std::string all;
  // The picture underneath is itself drawn by a full send, so a test that passes `under` relies on
  // the nullptr form of append_changes as well as on the changes it checks.
  if (under) platform::append_changes(nullptr, *under, kTop, kLeft, &all);
  screen.play(all + out);
  CellGrid g;
  g.reset(12, 3);
  // The picture is read back from its offset on the screen. Cells outside that rectangle are not
  // compared.
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 12; ++col) g.at(col, row) = screen.cells().at(kLeft + col, kTop + row);
  return g;
}

bool same(const CellGrid& a, const CellGrid& b) {
  // Sizes are compared first, so the loops below never index `b` outside its own grid.
  if (a.width() != b.width() || a.height() != b.height()) return false;
  for (int row = 0; row < a.height(); ++row)
    for (int col = 0; col < a.width(); ++col)
      if (!(a.at(col, row) == b.at(col, row))) return false;
  return true;
}

// Played on a terminal showing `from`, the changes give `to` exactly.
TEST(AppendChanges, TurnsOnePictureIntoTheOther) {
  const CellGrid from = before();
  struct Case {
    const char* name;
    void (*change)(CellGrid*);
  };
  const Case cases[] = {
      {"same", [](CellGrid*) {}},
      {"a colour only",
       [](CellGrid* g) {
         g->at(5, 0).bg = {Cell::kIndexed, 3};
       }},
      {"cells apart in a row",
       [](CellGrid* g) {
         // Two changed cells with five unchanged ones between them, then the last cell of the last
         // row: the cursor has to be moved within a row as well as across rows.
         g->at(0, 0).glyph = 'X';
         g->at(6, 0).glyph = 'Y';
         g->at(11, 2).fg = {Cell::kRgb, 0xFFFFFF};
       }},
      {"attributes dropped", [](CellGrid* g) { g->at(3, 1).attrs = 0, g->at(4, 1).attrs = 0; }},
      {"to the terminal's own colours",
       [](CellGrid* g) { g->at(2, 2).fg = {}, g->at(2, 2).bg = {}; }},
      {"all new",
       [](CellGrid* g) {
         for (int row = 0; row < 3; ++row)
           for (int col = 0; col < 12; ++col) g->at(col, row) = cell("q", {Cell::kBasic, 2});
       }},
  };
  for (const Case& c : cases) {
    // Every case starts from a new copy of `from`, so the changes of one case don't add up with
    // those of the next.
    CellGrid to = from;
    c.change(&to);
    std::string out;
    platform::append_changes(&from, to, kTop, kLeft, &out);
    EXPECT_TRUE(same(played(out, &from), to)) << c.name;
  }
}

TEST(AppendChanges, SendsOnlyWhatChanged) {
  CellGrid from;
  from.reset(40, 3);
  CellGrid to = from;
  to.at(10, 1).glyph = 'x';
  std::string out;
  platform::append_changes(&from, to, 0, 0, &out);
  // Cell (10, 1) counts from zero, but the cursor sequence counts from one and names the row
  // first, hence 2;11. Attributes are reset before the glyph, which has default colours, and again
  // at the end, so nothing leaks into later output.
  EXPECT_EQ(out, "\x1b[2;11H\x1b[0mx\x1b[0m");

  out.clear();
  // Equal pictures give no bytes at all, not even the closing reset.
  platform::append_changes(&from, from, 0, 0, &out);
  EXPECT_EQ(out, "");
}

TEST(AppendChanges, WithoutAPictureBeforeSendsEveryCell) {
  const CellGrid to = before();
  std::string out;
  platform::append_changes(nullptr, to, kTop, kLeft, &out);
  // Cells the picture leaves blank are still sent: the screen under it may hold anything.
  CellGrid noise;
  // The screen is first filled with coloured '#' cells, so a cell missing from the output would
  // still show its '#' and fail the comparison.
  noise.reset(12, 3);
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 12; ++col) noise.at(col, row) = cell("#", {Cell::kBasic, 3});
  EXPECT_TRUE(same(played(out, &noise), to));
}

TEST(AsSeen, CellsThatLookAlikeAreEqual) {
  const Cell::Color red = {Cell::kRgb, 0xFF0000}, blue = {Cell::kRgb, 0x0000FF};
  // A space shows nothing but its background and a full block nothing but its foreground, so a red
  // full block equals a space on red. A half block shows both colours, unless they are the same.
  // The terminal's own two colours are unknown, so a half block in them can't be taken for a
  // blank.
  const struct {
    const char* name;
    Cell a, b;
    bool alike;
  } cases[] = {
      {"blanks in other foregrounds", cell(" ", red, blue), cell(" ", blue, blue), true},
      {"full blocks on other backgrounds", cell("\xe2\x96\x88", red, blue), cell(" ", red, red),
       true},
      {"a symbol in its background colour", cell("\xe2\x96\x80", blue, blue), cell(" ", red, blue),
       true},
      {"blanks on other backgrounds", cell(" ", red, blue), cell(" ", red, red), false},
      {"a half block", cell("\xe2\x96\x80", red, blue), cell("\xe2\x96\x80", blue, red), false},
      {"the terminal's own colours", cell("\xe2\x96\x80"), cell(" "), false},
      {"reverse video kept", cell("\xe2\x96\x80", {}, {}, Cell::kInverse), cell("\xe2\x96\x80"),
       false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform::as_seen(c.a) == platform::as_seen(c.b), c.alike) << c.name;
}

}  // namespace
