// Characters in the symbol picture: where texts go, which cells are lines,
// and a run's texts, taken from the screen as it is drawn, as a terminal
// shows them.
#include "device/terminal/term_chars.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "api/graphics.h"
#include "device/terminal/term_picture.h"
#include "graphic.h"
#include "lesson.h"
#include "percept.h"
#include "run/run.h"
#include "screen/screen.h"
#include "support/fake_device.h"
#include "support/program_run.h"
#include "support/term_screen.h"

namespace {

using platform::Cell;
using platform::kScreenHeight;
using platform::kScreenWidth;
using platform::PictureMode;
using platform::PlacedChar;
using platform::ScreenText;
using testing_support::TermScreen;

// A text whose box is (x, y, w, h), all of it lit.
ScreenText text(const std::string& s, int x, int y, int w, int h) {
  ScreenText t{s, x, y, w, h, 15, {}};
  // One bit per pixel, rounded up to whole 64-bit words: a 40 x 20 box has 800 bits and takes (800
  // + 63) / 64 = 13 words. The spare bits of the last word are set too, beyond the box.
  t.lit.assign((static_cast<size_t>(w) * h + 63) / 64, ~uint64_t{0});
  return t;
}

// A text set in the box (x, y, w, h) as aligned, its lit pixels the box.
ScreenText set_text(const std::string& s, int x, int y, int w, int h,
                    ScreenText::Align align = ScreenText::kAlignStart) {
  ScreenText t = text(s, x, y, w, h);
  t.align = align;
  // The box the text was set in is made equal to its pixel box, so the tests can read the expected
  // column straight from x, or from x + w for text aligned to its end.
  t.set_x = x, t.set_y = y, t.set_width = w, t.set_height = h;
  return t;
}

// The characters placed, as rows of the grid, '.' where none.
std::vector<std::string> grid(const std::vector<PlacedChar>& placed, int cols, int rows) {
  std::vector<std::string> g(static_cast<size_t>(rows),
                             std::string(static_cast<size_t>(cols), '.'));
  for (const PlacedChar& p : placed) {
    // A second character in a cell fails the test here, since the row strings alone would show
    // just the later one. Row and column must lie inside the grid: the indexing doesn't check
    // them.
    EXPECT_EQ(g[p.row][p.col], '.') << "two characters in one cell";
    g[p.row][p.col] = p.ch;
  }
  return g;
}

TEST(PlaceTexts, EachAtTheCellsNearestItsPlace) {
  // 16 x 4 cells, each 40 x 120 pixels.
  const std::string none = "................";
  // A text is centred on the middle of its box: "abc" at 300 to 340 has its middle at 320, which
  // is 8 cells, less half of 3 characters is 6.5, and it starts in column 7. The middle at y = 140
  // falls in row 1, which covers 120 to 239. Both markers "X" and "O" have their middles in column
  // 7 (316 and 318), so the later one moves to column 8. The "7" at 401 belongs in column 10, and
  // stays there once "abc" no longer occupies column 9.
  const struct {
    const char* name;
    std::vector<ScreenText> texts;
    std::vector<std::string> want;
  } cases[] = {
      {"centred on its box, in the row of its middle",
       {text("abc", 300, 130, 40, 20)},
       {none, ".......abc......", none, none}},
      {"kept inside the picture at its edges",
       {text("left", 0, 0, 10, 10), text("right", 630, 470, 10, 10)},
       {"left............", none, none, "...........right"}},
      {"blanks at its ends take no cells",
       {text("  7 ", 300, 250, 40, 20)},
       {none, none, "........7.......", none}},
      {"too long, or not printable: not written",
       {text(std::string(17, 'a'), 0, 0, 640, 10), text("\xDD\xDD\xDD", 300, 130, 40, 20),
        text("caf\x82", 300, 300, 40, 20)},
       {none, none, none, none}},
      {"a later text over an earlier: the earlier is not written at all",
       {text("first", 300, 130, 40, 20), text("later", 340, 130, 40, 20)},
       {none, ".......later....", none, none}},
      {"two markers in one cell: the later takes the nearest free one",
       {text("X", 312, 200, 8, 8), text("O", 314, 200, 8, 8)},
       {none, ".......XO.......", none, none}},
      {"a marker over a text: the text goes",
       {text("abc", 300, 130, 40, 20), text("X", 316, 136, 8, 8)},
       {none, "........X.......", none, none}},
      {"a text over a marker: the marker goes",
       {text("X", 316, 136, 8, 8), text("abc", 300, 130, 40, 20)},
       {none, ".......abc......", none, none}},
      {"a text that goes frees all its cells: what follows them is not kept apart",
       {text("abc", 300, 130, 40, 20), text("X", 316, 136, 8, 8), text("7", 401, 130, 10, 20)},
       {none, "........X.7.....", none, none}},
      {"markers side by side stay side by side",
       {text("X", 312, 200, 8, 8), text("O", 330, 200, 8, 8)},
       {none, ".......XO.......", none, none}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(grid(platform::place_texts(c.texts, 16, 4), 16, 4), c.want) << c.name;
}

// Texts keep their alignment, and lines of one column stay legible where
// the picture's rows are too few for them.
TEST(PlaceTexts, AlignedTextsAndColumnsOfLines) {
  // 16 x 4 cells, each 40 x 120 pixels; lines of 8 pixels, 12 apart.
  const std::string none = "................";
  // The lines share the left edge x = 40, so they start in column 1, and their boxes are 8 pixels
  // wide per character. At 12 pixels apart, lines at y = 130, 142 and 154 fall in the same row of
  // cells, which is the conflict these cases are about.
  auto line = [](const std::string& s, int y) { return set_text(s, 40, y, 8 * s.size(), 8); };
  // Text aligned to its end finishes at its right edge: 480 + 80 = 560 is cell 14, so "cd" takes
  // columns 12 and 13. The counter "7" has its middle at 170, in column 4 right behind "abcd", and
  // is moved on to column 5. In the crowded cases "end" holds row 3, which leaves row 2 alone for
  // the lines. Compacted to "a 1  b 2  c 3" they need 13 of the 15 columns from column 1, while
  // two lines of ten letters need 22, so one is dropped.
  const struct {
    const char* name;
    std::vector<ScreenText> texts;
    std::vector<std::string> want;
  } cases[] = {
      {"left-aligned: from its left edge's cell; right-aligned: to its right edge's",
       {set_text("ab", 80, 130, 40, 20), set_text("cd", 480, 250, 80, 20, ScreenText::kAlignEnd)},
       {none, "..ab............", "............cd..", none}},
      {"a counter after its label keeps a blank between them",
       {set_text("abcd", 0, 130, 100, 20), text("7", 165, 130, 10, 20)},
       {none, "abcd.7..........", none, none}},
      {"but not past the picture's edge",
       {set_text("abcd", 440, 130, 160, 20), text("7", 615, 130, 10, 20)},
       {none, "...........abcd7", none, none}},
      {"nor over the text after the blank",
       {set_text("abcd", 0, 130, 100, 20), text("yz", 200, 130, 40, 20),
        text("7", 165, 130, 10, 20)},
       {none, "abcd7yz.........", none, none}},
      {"lines in other columns are no column of lines",
       {line("one", 130), set_text("two", 400, 142, 24, 8)},
       {none, ".one......two...", none, none}},
      {"texts far apart on one pixel row are no line",
       {set_text("ab", 40, 130, 16, 8), set_text("cd", 400, 130, 16, 8), line("ef", 142)},
       {none, ".ef.......cd....", none, none}},
      {"laid out anew down past texts beside the column",
       {set_text("one", 200, 130, 24, 8), set_text("two", 200, 142, 24, 8),
        set_text("six", 200, 154, 24, 8), text("ab", 0, 250, 80, 20), text("yz", 520, 250, 80, 20)},
       {none, ".....one........", "ab...two.....yz.", ".....six........"}},
      {"lines that would share a row: a row each, in one column",
       {line("one", 130), line("two", 142), line("six", 154)},
       {none, ".one............", ".two............", ".six............"}},
      {"too few rows: compacted, side by side",
       {line("a   1", 250), line("b   2", 262), line("c  3", 274), text("end", 300, 370, 40, 20)},
       {none, none, ".a 1  b 2  c 3..", ".......end......"}},
      {"longer than the picture: cut at a blank",
       {line("first line", 130), line("and a longer one", 142)},
       {none, ".first line.....", ".and a longer...", ".one............"}},
      {"still too few: the first lines give way",
       {line("aaaaaaaaaa", 250), line("bbbbbbbbbb", 262), text("end", 300, 370, 40, 20)},
       {none, none, ".bbbbbbbbbb.....", ".......end......"}},
      {"a first paragraph, set apart by a blank line, gives way before the rest, whose last "
       "lines give way to its first",
       {line("aaaaaaaaaa", 250), line("verdict", 274), line("cccccccccc", 286),
        text("end", 300, 370, 40, 20)},
       {none, none, ".verdict........", ".......end......"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(grid(platform::place_texts(c.texts, 16, 4), 16, 4), c.want) << c.name;
}

// The lines that gave way are named, so that their pixels are taken off
// the symbols too rather than left there as blocks no one can read.
TEST(PlaceTexts, TheLinesThatGaveWayAreErasedToo) {
  auto line = [](const std::string& s, int y) { return set_text(s, 40, y, 8 * s.size(), 8); };
  // These are the texts of the last case above: the 24 pixels between the first two lines, twice
  // the usual step, set the first apart as a paragraph. "verdict" and "cccccccccc" then need 7 + 2
  // + 10 = 19 columns where 15 are free.
  std::vector<ScreenText> texts = {line("aaaaaaaaaa", 250), line("verdict", 274),
                                   line("cccccccccc", 286), text("end", 300, 370, 40, 20)};
  for (ScreenText& t : texts) {
    t.color = 15;
    t.lit.assign((static_cast<size_t>(t.width) * t.height + 63) / 64, ~uint64_t{0});
  }
  std::vector<int> gave_way;
  const std::vector<PlacedChar> placed = platform::place_texts(texts, 16, 4, &gave_way);
  // The entries are indices into `texts`: 0 is the first paragraph and 2 the line after "verdict".
  // Neither has a placed character, so erase_texts could not learn of them from `placed`.
  EXPECT_EQ(gave_way, (std::vector<int>{0, 2}));
  std::vector<uint8_t> screen(static_cast<size_t>(kScreenWidth) * kScreenHeight, 0);
  for (const ScreenText& t : texts)
    for (int y = 0; y < t.height; ++y)
      for (int x = 0; x < t.width; ++x)
        screen[static_cast<size_t>(t.y + y) * kScreenWidth + t.x + x] = 15;
  // The texts are erased in place in the screen buffer: 1 and 3 because they have placed
  // characters, 0 and 2 because they are listed in `gave_way`.
  platform::erase_texts(texts, placed, screen.data(), gave_way);
  EXPECT_EQ(std::count(screen.begin(), screen.end(), 15), 0) << "a piece of a text left";
}

// A text written as characters leaves no piece of itself to the symbols:
// its pixels become the colour around it, but where a line it was drawn
// over runs through.
TEST(EraseTexts, TheirPixelsGoLinesThroughThemStay) {
  // The background is colour 1 rather than 0, so that filling with black instead of the
  // surrounding colour would be noticed.
  std::vector<uint8_t> screen(static_cast<size_t>(kScreenWidth) * kScreenHeight, 1);
  auto at = [&](int x, int y) -> uint8_t& {
    return screen[static_cast<size_t>(y) * kScreenWidth + x];
  };
  for (int x = 0; x < kScreenWidth; ++x) at(x, 104) = 15;  // the line, then the text over it
  ScreenText t{"|", 100, 100, 9, 9, 15, {}};
  // The 9 x 9 box has 81 pixels, so its bits need two words.
  t.lit.assign(2, 0);
  for (int k = 0; k < 9; ++k) {
    // Bits run row by row over the box, here for its middle column. Row 6 gives bit 58, still in
    // the first word, and row 7 gives bit 67, which is bit 3 of the second.
    const size_t down = k * 9 + 4;
    t.lit[down / 64] |= uint64_t{1} << (down % 64);
    at(104, 100 + k) = 15;
  }
  ScreenText unplaced = t;
  unplaced.x = 300;
  for (int k = 0; k < 9; ++k) at(304, 100 + k) = 15;
  // Placement sees the first text alone, while erasing is given both. The copy at x = 300 has no
  // characters in the picture, so its pixels must stay for the symbols to show.
  platform::erase_texts({t, unplaced}, platform::place_texts({t}, 64, 24), screen.data());
  for (int k = 0; k < 9; ++k) {
    // At k = 4 the stroke crosses the line at (104, 104). That pixel belongs to both, and keeping
    // it leaves the line without a gap.
    EXPECT_EQ(at(104, 100 + k), k == 4 ? 15 : 1) << "the text's own pixel at row " << k;
    EXPECT_EQ(at(100 + k, 104), 15) << "the line at column " << k;
    EXPECT_EQ(at(304, 100 + k), 15) << "a text not written";
  }
}

// Straight lines in a cell of 10 x 20 pixels at (100, 200).
TEST(LineGlyph, OnePixelLinesReachingTheEdges) {
  using Screen = std::vector<uint8_t>;
  // Both ends are included, and they may lie outside the cell, which covers x = 100 to 109 and y =
  // 200 to 219. A line from 90 to 120 therefore passes through both sides.
  auto hline = [](Screen& s, int y, int from, int to, uint8_t c = 15) {
    for (int x = from; x <= to; ++x) s[static_cast<size_t>(y) * kScreenWidth + x] = c;
  };
  auto vline = [](Screen& s, int x, int from, int to, uint8_t c = 15) {
    for (int y = from; y <= to; ++y) s[static_cast<size_t>(y) * kScreenWidth + x] = c;
  };
  const struct {
    const char* name;
    std::function<void(Screen&)> draw;
    uint32_t want;
  } cases[] = {
      {"across", [&](Screen& s) { hline(s, 210, 90, 120); }, 0x2500},
      {"down", [&](Screen& s) { vline(s, 105, 190, 230); }, 0x2502},
      {"crossing", [&](Screen& s) { hline(s, 210, 90, 120), vline(s, 105, 190, 230); }, 0x253C},
      {"a corner", [&](Screen& s) { hline(s, 205, 104, 130), vline(s, 104, 205, 230); }, 0x250C},
      {"a tee", [&](Screen& s) { hline(s, 210, 90, 120), vline(s, 105, 210, 230); }, 0x252C},
      {"ending past the middle", [&](Screen& s) { hline(s, 210, 90, 106); }, 0x2574},
      {"ending short of the middle", [&](Screen& s) { hline(s, 210, 90, 102); }, 0},
      {"met on its first column from the cell beside",
       [&](Screen& s) { vline(s, 100, 190, 230), hline(s, 210, 80, 100); }, 0x2524},
      {"a corner on its last row, going on below",
       [&](Screen& s) { hline(s, 219, 103, 130), vline(s, 103, 219, 240); }, 0x250C},
      {"a diagonal",
       [&](Screen& s) {
         // One pixel right for every two down crosses the cell from its top left (100, 200) to
         // (109, 218), so no row or column holds a straight run.
         for (int k = 0; k < 10; ++k)
           s[static_cast<size_t>(200 + 2 * k) * kScreenWidth + 100 + k] = 15;
       },
       0},
      {"two lines side by side", [&](Screen& s) { hline(s, 205, 90, 120), hline(s, 215, 90, 120); },
       0},
      {"a dot", [&](Screen& s) { hline(s, 210, 105, 105); }, 0},
      {"three colours", [&](Screen& s) { hline(s, 210, 90, 120), hline(s, 203, 102, 102, 4); }, 0},
  };
  for (const auto& c : cases) {
    Screen screen(static_cast<size_t>(kScreenWidth) * kScreenHeight, 0);
    c.draw(screen);
    uint8_t ink = 0, paper = 0;
    // The bounds are the left and right, then the top and bottom pixel, with the right and bottom
    // ones outside the cell. The colours are passed because the call needs them, but are checked
    // separately below.
    EXPECT_EQ(platform::line_glyph(screen.data(), 100, 110, 200, 220, &ink, &paper), c.want)
        << c.name;
  }
  Screen screen(static_cast<size_t>(kScreenWidth) * kScreenHeight, 1);
  hline(screen, 210, 90, 120, 14);
  uint8_t ink = 0, paper = 0;
  // An assertion that stops the test, because the two colours are worth comparing only once the
  // line has been recognised. Neither is 0, the value the variables start with, so both must have
  // been written.
  ASSERT_EQ(platform::line_glyph(screen.data(), 100, 110, 200, 220, &ink, &paper), 0x2500u);
  EXPECT_EQ(ink, 14);
  EXPECT_EQ(paper, 1);
}

// A line's character looks at the pixels just beyond its cell: a change
// there redraws it too.
TEST(LineGlyph, RedrawnWhenTheCellBesideChanges) {
  using Screen = std::vector<uint8_t>;
  Screen before(static_cast<size_t>(kScreenWidth) * kScreenHeight, 0);
  for (int y = 150; y < 300; ++y) before[static_cast<size_t>(y) * kScreenWidth + 100] = 15;
  Screen after = before;
  // The new pixels end at x = 99, the last column of cell 9. No pixel of cell 10 changes, yet its
  // character must turn from a plain vertical line into a tee.
  for (int x = 60; x < 100; ++x) after[static_cast<size_t>(210) * kScreenWidth + x] = 15;
  // 64 x 24 cells of 10 x 20 pixels: the line is the first column of cell 10.
  const platform::PictureGeometry g = platform::fit_picture({80, 24}, PictureMode::kSymbols);
  platform::Picture by_changes(PictureMode::kSymbols), fresh(PictureMode::kSymbols);
  by_changes.set_geometry(g), fresh.set_geometry(g);
  std::string out;
  by_changes.update(before.data(), true, &out);
  // An update by changes on top of the full one before it. If cells were redrawn only for pixels
  // of their own, cell (10, 10) would keep its old character here.
  by_changes.update(after.data(), false, &out);
  fresh.update(after.data(), true, &out);
  // The expected tee is checked in the full redraw first, so the comparison below can't pass with
  // both pictures wrong in the same way.
  EXPECT_EQ(fresh.cells().at(10, 10).glyph, platform::utf8_glyph(0x2524));
  EXPECT_TRUE(by_changes.cells().at(10, 10) == fresh.cells().at(10, 10));
}

// ---------------------------------------------------------------------------
// Texts as they are drawn, in pictures.

struct Shot {
  std::vector<uint8_t> seen;
  std::vector<ScreenText> texts;
};

// What the device is given at each pause of a whole run, the program's
// own drawing and training in process.
std::vector<Shot> whole_run() {
  std::vector<Shot> shots;
  testing_support::RunInProcess({}, 16, [&](const testing_support::FakeLog& log) {
    // Pixels and texts are copied at every call, so later drawing in the log leaves the earlier
    // shots as they were.
    shots.push_back({log.last, log.texts});
  });
  return shots;
}

// The rows of a played picture as text: the characters, each symbol a '~'.
std::vector<std::string> rows_of(const TermScreen& term, int cols, int rows) {
  std::vector<std::string> text;
  for (int r = 0; r < rows; ++r) {
    std::string row;
    for (int c = 0; c < cols; ++c) {
      const uint32_t g = term.cells().at(c, r).glyph;
      // Glyphs are packed UTF-8, so a value below 0x80 is a single ASCII byte. One char is added
      // per cell, multi-byte symbols included, which keeps a position in the string equal to the
      // column on the screen.
      row += g < 0x80 ? static_cast<char>(g) : '~';
    }
    text.push_back(row);
  }
  return text;
}

// Sent change by change, texts and all, the run's picture is at every
// pause the one a full redraw there gives.
TEST(TextCells, ChangesAddUpToAFullRedraw) {
  const std::vector<Shot> shots = whole_run();
  ASSERT_EQ(shots.size(), 16u);
  // The sizes give different cell shapes, among them an odd and narrow 37 x 23, where texts have
  // far fewer columns and rows to fit in.
  for (const platform::TermSize size :
       {platform::TermSize{80, 24}, platform::TermSize{100, 40}, platform::TermSize{37, 23}}) {
    const platform::PictureGeometry g = platform::fit_picture(size, PictureMode::kSymbols);
    platform::Picture picture(PictureMode::kSymbols);
    picture.set_geometry(g);
    // The output of all pauses collects in this one string. It has to outlive the inner loop, as
    // only its first part is a full redraw and the later parts make sense only after it.
    std::string by_changes;
    for (size_t i = 0; i < shots.size(); ++i) {
      picture.update(shots[i].seen.data(), i == 0, &by_changes, &shots[i].texts);
      TermScreen changed(size.cols, size.rows), full(size.cols, size.rows);
      // A new terminal plays everything sent so far, so a cell left wrong at an early pause still
      // shows at the later ones until something redraws it.
      changed.play(by_changes);
      platform::Picture fresh(PictureMode::kSymbols);
      // The full redraw comes from a picture object with no history, so it can't inherit a mistake
      // from the one updated by changes.
      fresh.set_geometry(g);
      std::string whole;
      fresh.update(shots[i].seen.data(), true, &whole, &shots[i].texts);
      full.play(whole);
      const auto a = changed.seen_cells(), b = full.seen_cells();
      // Differing cells are counted and reported once per pause, rather than with a message for
      // each cell.
      int differ = 0;
      for (int r = 0; r < size.rows; ++r)
        for (int c = 0; c < size.cols; ++c) differ += !(a.at(c, r) == b.at(c, r));
      EXPECT_EQ(differ, 0) << size.cols << "x" << size.rows << " at pause " << i + 1;
    }
  }
}

// The lesson draws its numbers on its layer: they read as text, in its
// colour, over the screen's picture; without characters (blocks) they don't.
TEST(TextCells, TheLessonsNumbersReadOnItsLayer) {
  platform::Settings settings;
  settings.lesson = true;
  // The layer is this test's alone: the lesson would draw its own on it.
  graph_before_picture(nullptr);
  auto log = testing_support::OpenScreen({' '}, settings);
  ASSERT_EQ(graphresult(), grOk);
  rectangle(0, 0, getmaxx(), getmaxy());
  // A line on the screen itself, ten pixels below the top of the text drawn next, so the text has
  // a drawing close by on the other layer.
  line(0, 310, getmaxx(), 310);
  setlayer(LESSON_LAYER);
  setcolor(14);
  outtextxy(20, 300, "w0 4.46  w1 -7.70  t 0.42");
  // Drawing goes back to the screen layer before the pause, so the layer's text has to reach the
  // device without its layer being the current one.
  setlayer(SCREEN_LAYER);
  getch();
  closegraph();
  // The hook and the settings are shared by the whole process, so they are put back before the
  // assertion below, which would leave the test at once if it failed.
  graph_before_picture(LessonPicture);
  platform::use_settings({});
  ASSERT_EQ(log->texts.size(), 1u);

  const platform::PictureGeometry g = platform::fit_picture({100, 40}, PictureMode::kSymbols);
  // The same frame is rendered twice, and the constructor's last argument alone decides whether
  // texts become characters. The second round proves that the first doesn't find the text by
  // accident.
  for (const bool characters : {true, false}) {
    platform::Picture picture(PictureMode::kSymbols, CHAFA_CANVAS_MODE_TRUECOLOR,
                              platform::kLineSymbols, characters);
    picture.set_geometry(g);
    std::string out;
    picture.update(log->last.data(), true, &out, &log->texts);
    TermScreen term(100, 40);
    term.play(out);
    const std::vector<std::string> rows = rows_of(term, 100, 40);
    int found = -1;
    for (int r = 0; r < 40; ++r)
      if (rows[r].find("w0 4.46  w1 -7.70  t 0.42") != std::string::npos) found = r;
    if (!characters) {
      EXPECT_EQ(found, -1) << "blocks wrote a text";
      continue;
    }
    ASSERT_GE(found, 0);
    // The position in the string serves as the column, since rows_of gives one char per cell. The
    // digit '4' is looked at rather than the start of the text, so it is a cell inside the text
    // whose colours are checked.
    const int col = static_cast<int>(rows[found].find("4.46"));
    const Cell& four = term.cells().at(col, found);
    const platform::Rgb& yellow = platform::kPalette[14];
    EXPECT_EQ(four.fg.form, Cell::kRgb);
    // Colour 14, set before outtextxy, is expected as a true colour packed with red in the high
    // byte, green in the middle and blue in the low one.
    EXPECT_EQ(four.fg.value, static_cast<uint32_t>(yellow.r << 16 | yellow.g << 8 | yellow.b));
    EXPECT_EQ(four.bg.value, 0u);
  }
}

// The layer's dots shade their cells instead of being symbols, a line
// through them stays a run of box-drawing characters, and a point ringed
// on the layer is its letter on the ring's colour, the ring gone.
TEST(TextCells, TheLayersDotsShadeCellsAndARingMarksItsPoint) {
  const size_t size = static_cast<size_t>(kScreenWidth) * kScreenHeight;
  std::vector<uint8_t> screen(size, 0), layer(size, 0), seen(size);
  auto at = [](std::vector<uint8_t>& p, int x, int y) -> uint8_t& {
    return p[static_cast<size_t>(y) * kScreenWidth + x];
  };
  for (int x = 100; x <= 500; ++x) at(screen, x, 300) = 15;  // the line
  ScreenText marker{"X", 300, 100, 5, 5, 15, {}};            // the point, a 5 x 5 cross
  marker.lit.assign(1, 0);
  for (int k = 0; k < 5; ++k)
    for (int x : {k, 4 - k}) {
      at(screen, 300 + x, 100 + k) = 15;
      marker.lit[0] |= uint64_t{1} << (k * 5 + x);
    }
  // The dots stand 4 pixels apart both ways, and every other row is shifted by 2, starting at x =
  // 0, 2, 0 and so on. No dot lies above y = 240.
  for (int y = 240, row = 0; y < kScreenHeight; y += 4, ++row)  // the dots, below y = 240
    for (int x = (row % 2) * 2; x < kScreenWidth; x += 4) at(layer, x, y) = 2;
  // The ring has a radius of 10 around (302, 102), the middle pixel of the 5 x 5 marker, so it
  // surrounds the marker without touching it.
  for (int a = 0; a < 360; ++a)  // the ring
    at(layer, 302 + static_cast<int>(std::lround(10 * std::cos(a * M_PI / 180))),
       102 + static_cast<int>(std::lround(10 * std::sin(a * M_PI / 180)))) = 14;
  // The layer shows only where the screen has colour 0. Screen pixels win elsewhere, so the line
  // at y = 300 runs unbroken through the dots.
  for (size_t i = 0; i < size; ++i) seen[i] = screen[i] == 0 && layer[i] ? layer[i] : screen[i];
  const std::vector<ScreenText> texts = {marker};
  platform::Frame frame;
  // The frame holds pointers into these vectors, so they must stay alive and keep their size until
  // update() has returned.
  frame.seen = seen.data(), frame.screen = screen.data(), frame.layer = layer.data();
  frame.texts = &texts;

  const platform::PictureGeometry g = platform::fit_picture({100, 40}, PictureMode::kSymbols);
  platform::Picture picture(PictureMode::kSymbols);
  picture.set_geometry(g);
  std::string out;
  picture.update(frame, true, &out);
  const auto& cells = picture.cells();
  // The size of a cell in screen pixels, kept as a fraction because the picture's width and height
  // need not divide the screen evenly.
  const double cw = static_cast<double>(kScreenWidth) / g.width;
  const double ch = static_cast<double>(kScreenHeight) / g.height;
  auto rgb = [](int c) {
    const platform::Rgb& p = platform::kPalette[c];
    return static_cast<uint32_t>(p.r << 16 | p.g << 8 | p.b);
  };
  int shaded_below = 0, cells_below = 0, shaded_above = 0;
  for (int row = 0; row < g.height; ++row)
    for (int col = 0; col < g.width; ++col) {
      const Cell& cell = cells.at(col, row);
      const bool shaded = cell.bg.value != 0;
      const double y0 = row * ch, y1 = (row + 1) * ch;
      // Cells that straddle the start of the dots at y = 240 are left out by a margin of 4 pixels
      // on either side. A cell in the ring's colour doesn't count as shaded by dots.
      if (y0 >= 244) cells_below++, shaded_below += shaded && cell.bg.value != rgb(14);
      // The marker's own cell is excepted, as it is meant to have the ring's colour behind it.
      // Other cells up here must keep a black background, those the ring passes through included.
      if (y1 <= 236 && shaded && cell.glyph != 'X') ++shaded_above;
    }
  // The cells holding the line are counted too, so they need the dots' shade behind their
  // box-drawing character.
  EXPECT_EQ(shaded_below, cells_below) << "cells of dots without a background";
  EXPECT_EQ(shaded_above, 0) << "cells without dots with a background";
  const int line_row = static_cast<int>(300 / ch);
  // The line runs from x = 100 to 500. Starting one cell after the one at 110, and stopping before
  // the one at 490, keeps clear of its ends, where it may fill just part of a cell.
  for (int col = static_cast<int>(110 / cw) + 1; col < static_cast<int>(490 / cw); ++col)
    EXPECT_EQ(cells.at(col, line_row).glyph, platform::utf8_glyph(0x2500)) << "column " << col;
  const int mrow = static_cast<int>(102 / ch), mcol = static_cast<int>(302 / cw);
  EXPECT_EQ(cells.at(mcol, mrow).glyph, static_cast<uint32_t>('X'));
  EXPECT_EQ(cells.at(mcol, mrow).bg.value, rgb(14));
  // The ring covers x = 292 to 312 and y = 92 to 112, and this block of 7 x 5 cells around the
  // marker looks for what is left of it. The cells must be blanks, as the ring is now told by the
  // marker's background.
  for (int row = mrow - 2; row <= mrow + 2; ++row)
    for (int col = mcol - 3; col <= mcol + 3; ++col) {
      if (row == mrow && col == mcol) continue;
      EXPECT_EQ(cells.at(col, row).glyph, static_cast<uint32_t>(' ')) << "the ring at " << col;
    }
}

}  // namespace
