// The terminal's picture: which mode a terminal gets, where the picture
// goes, and that what is sent, change by change, shows what a full redraw
// shows.
#include "device/terminal/term_picture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/screen.h"
#include "support/files.h"
#include "support/png_io.h"
#include "support/term_screen.h"

namespace {

using platform::Cell;
using platform::CellGrid;
using platform::Picture;
using platform::PictureGeometry;
using platform::PictureMode;
using platform::TerminalMode;
using platform::TermSize;
using testing_support::TermScreen;

using Screen = std::vector<uint8_t>;

// A reviewed frame as the screen's palette indices.
Screen golden(int number) {
  const std::string path =
      testing_support::FramePath(std::string(PERCEPT_TEST_DATA) + "/golden", number);
  const std::vector<int> indices = testing_support::ReadIndices(path);
  // A wrong count is reported with the path but does not stop the test, so the resize below still
  // has work to do.
  EXPECT_EQ(indices.size(), static_cast<size_t>(platform::kScreenWidth) * platform::kScreenHeight)
      << path;
  Screen screen(indices.begin(), indices.end());
  // Cuts or pads with colour 0 to the full size. The tests index the screen by row and column
  // without checking, and a short frame would otherwise be read past its end.
  screen.resize(static_cast<size_t>(platform::kScreenWidth) * platform::kScreenHeight, 0);
  return screen;
}

// A pixel shows a palette colour: sixel says colours in percent, so a
// level may come back one or two off.
bool shows(uint32_t pixel, int index) {
  const platform::Rgb& p = platform::kPalette[index];
  const int want[3] = {p.r, p.g, p.b};
  // Takes red, green and blue in turn from a 0xRRGGBB pixel with shifts of 16, 8 and 0. One
  // percent is 2.55 levels, so a whole percent lies up to 1.275 levels from the true one, and
  // rounding back can make that 2. Level 85 is 33.3 percent; sent as 33 it comes back as about 84.
  for (int k = 0; k < 3; ++k) {
    const int got = static_cast<int>((pixel >> (16 - 8 * k)) & 0xFF);
    if (got < want[k] - 2 || got > want[k] + 2) return false;
  }
  return true;
}

TEST(FitPicture, LargestFourByThreeCentred) {
  // For 100 x 40 cells taken as 10 x 20 pixels, the full width is 1000 pixels, which wants 750 of
  // height, or 37.5 rows: 38 rows, with one of the two spare rows above. At 200 x 60 the height
  // binds: 1200 pixels want 1600 of width, or 160 columns, with 20 free on the left.
  const struct {
    const char* name;
    // Columns and rows, then the cell's width and height in pixels where the terminal told them.
    // Square cells of 10 pixels make 40 rows only 400 pixels high, so the picture is 53 columns
    // wide instead of 80.
    TermSize size;
    PictureMode mode;
    // Left, top, width and height count cells. The cell size is in pixels: for images it is the
    // told size within limits, or 10 x 20, while for symbols it is 8 x 8 even where another size
    // was told. A told size then changes only the picture's shape.
    PictureGeometry want;  // left, top, width, height, cell width, cell height
  } cases[] = {
      {"symbols, width bound", {100, 40}, PictureMode::kSymbols, {0, 1, 100, 38, 8, 8}},
      {"symbols, height bound", {200, 60}, PictureMode::kSymbols, {20, 0, 160, 60, 8, 8}},
      {"symbols, 80 x 24", {80, 24}, PictureMode::kSymbols, {8, 0, 64, 24, 8, 8}},
      {"symbols, square cells told",
       {100, 40, 10, 10},
       PictureMode::kSymbols,
       {23, 0, 53, 40, 8, 8}},
      {"one cell", {1, 1}, PictureMode::kSymbols, {0, 0, 1, 1, 8, 8}},
      {"sixel keeps the last row free", {100, 40}, PictureMode::kSixel, {0, 0, 100, 38, 10, 20}},
      {"sixel with the cells told", {120, 50, 8, 16}, PictureMode::kSixel, {0, 2, 120, 45, 8, 16}},
      {"kitty on a one-row terminal", {10, 1}, PictureMode::kKitty, {3, 0, 3, 1, 10, 20}},
      // What no terminal is: taken as the most any is.
      {"symbols, 65535 x 65535 cells",
       {65535, 65535},
       PictureMode::kSymbols,
       {0, 62, 1000, 375, 8, 8}},
      {"sixel, 65535 x 65535 cells",
       {65535, 65535},
       PictureMode::kSixel,
       {296, 173, 408, 153, 10, 20}},
      {"sixel, cells of 100000 pixels",
       {80, 24, 100000, 100000},
       PictureMode::kSixel,
       {32, 8, 16, 6, 256, 512}},
      {"symbols, cells of 1 x 100000 pixels",
       {80, 24, 1, 100000},
       PictureMode::kSymbols,
       {0, 11, 80, 1, 8, 8}},
  };
  for (const auto& c : cases) {
    // Sixel keeps a row free, so top is worked out from one row less: 50 rows with a 45-row
    // picture give (49 - 45) / 2 = 2. A picture has at least one row, as the case of cells 1 x
    // 100000 shows.
    const PictureGeometry g = platform::fit_picture(c.size, c.mode);
    EXPECT_TRUE(g == c.want) << c.name << ": at " << g.left << "," << g.top << " " << g.width << "x"
                             << g.height << " cells of " << g.cell_width << "x" << g.cell_height;
  }
}

TEST(TerminalChoice, AsksOnlyWhenTheAnswerMatters) {
  // A multiplexer changes what is worth asking. In automatic mode nothing is sent inside one,
  // while forced sixel asks for the attributes even when the cell size is known.
  platform::TerminalEnvironment plain, tmux;
  tmux.multiplexer = true;
  // The id 31 has to be the one that KeyDecoder accepts in an answer. With another id here the
  // reply would be ignored and the terminal would look as if it could not show kitty images.
  const std::string kitty_query = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
  const struct {
    const char* name;
    TerminalMode choice;
    const platform::TerminalEnvironment& env;
    bool cells_known;
    // Compared byte for byte, so the order counts as well: kitty, cell size, attributes. A
    // terminal answers in the order it was asked, so once the attributes come, an earlier query
    // without a reply was ignored.
    std::string want;
  } cases[] = {
      {"auto", TerminalMode::kAuto, plain, true, kitty_query + "\x1b[c"},
      {"auto, cell size unknown", TerminalMode::kAuto, plain, false,
       kitty_query + "\x1b[16t\x1b[c"},
      {"auto in tmux", TerminalMode::kAuto, tmux, false, ""},
      {"symbols", TerminalMode::kSymbols, plain, false, ""},
      {"sixel, cell size known", TerminalMode::kSixel, plain, true, ""},
      {"sixel, cell size unknown", TerminalMode::kSixel, tmux, false, "\x1b[16t\x1b[c"},
      {"sixel in tmux: does it draw sixels?", TerminalMode::kSixel, tmux, true, "\x1b[c"},
      {"symbols in tmux", TerminalMode::kSymbols, tmux, true, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform::terminal_queries(c.choice, c.env, c.cells_known), c.want) << c.name;
}

TEST(TerminalChoice, PicksTheMode) {
  // env_sixel and env_kitty stand for a terminal that is known to draw images but has not
  // answered. They are paired with empty replies, where the choice has to rest on the environment
  // alone.
  platform::TerminalEnvironment plain, tmux, env_sixel, env_kitty;
  tmux.multiplexer = true;
  env_sixel.sixel = true;
  env_kitty.kitty = true;
  platform::TerminalReplies none, da1, da1_sixel, kitty_ok;
  da1.device_attributes = true;
  da1_sixel.device_attributes = da1_sixel.sixel = true;
  kitty_ok.kitty_graphics = da1_sixel.device_attributes = true;
  // A forced mode wins over both the environment and the replies: kitty is kept although the
  // terminal reported sixel, and symbols although it answered the kitty query. In automatic mode
  // an image needs a reply or an environment that vouches for it; attributes without sixel lead to
  // symbols.
  const struct {
    const char* name;
    TerminalMode choice;
    const platform::TerminalEnvironment& env;
    const platform::TerminalReplies& replies;
    PictureMode want;
  } cases[] = {
      {"kitty answered", TerminalMode::kAuto, plain, kitty_ok, PictureMode::kKitty},
      {"sixel in the attributes", TerminalMode::kAuto, plain, da1_sixel, PictureMode::kSixel},
      {"only the attributes", TerminalMode::kAuto, plain, da1, PictureMode::kSymbols},
      {"no answer, the database knows sixel", TerminalMode::kAuto, env_sixel, none,
       PictureMode::kSixel},
      {"no answer, the database knows kitty", TerminalMode::kAuto, env_kitty, none,
       PictureMode::kKitty},
      {"inside tmux", TerminalMode::kAuto, tmux, none, PictureMode::kSymbols},
      {"forced sixel inside tmux", TerminalMode::kSixel, tmux, none, PictureMode::kSixel},
      {"forced kitty", TerminalMode::kKitty, plain, da1_sixel, PictureMode::kKitty},
      {"forced symbols", TerminalMode::kSymbols, plain, kitty_ok, PictureMode::kSymbols},
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform::choose_mode(c.choice, c.env, c.replies), c.want) << c.name;
}

// The cells read through the canvas's accessors are the ones chafa prints,
// in every canvas mode: the device can send cells without printing and
// parsing chafa's output.
TEST(CellAt, MatchesChafasPrintInEveryCanvasMode) {
  const Screen screen = golden(17);
  // Four bytes a pixel, with alpha at 255 so that no part of the frame itself counts as
  // transparent to chafa.
  std::vector<uint8_t> rgba(screen.size() * 4);
  for (size_t i = 0; i < screen.size(); ++i) {
    const platform::Rgb& p = platform::kPalette[screen[i]];
    rgba[i * 4] = p.r, rgba[i * 4 + 1] = p.g, rgba[i * 4 + 2] = p.b, rgba[i * 4 + 3] = 255;
  }
  // Supplies the escape sequences used for printing. One reference serves all the canvases and is
  // released after the loops.
  ChafaTermInfo* info = chafa_term_db_get_fallback_info(chafa_term_db_get_default());
  const ChafaCanvasMode modes[] = {CHAFA_CANVAS_MODE_TRUECOLOR,    CHAFA_CANVAS_MODE_INDEXED_256,
                                   CHAFA_CANVAS_MODE_INDEXED_240,  CHAFA_CANVAS_MODE_INDEXED_16,
                                   CHAFA_CANVAS_MODE_INDEXED_16_8, CHAFA_CANVAS_MODE_INDEXED_8,
                                   CHAFA_CANVAS_MODE_FGBG_BGFG,    CHAFA_CANVAS_MODE_FGBG};
  // The size of the symbols picture on a 100 x 40 terminal, as in the first fitting case above.
  constexpr int kCols = 100, kRows = 38;
  // The picture's own settings, and chafa's defaults (which leave some
  // cells' foreground transparent, printed in reverse video).
  for (const bool defaults : {false, true})
    for (ChafaCanvasMode mode : modes) {
      ChafaCanvasConfig* config = chafa_canvas_config_new();
      chafa_canvas_config_set_geometry(config, kCols, kRows);
      chafa_canvas_config_set_canvas_mode(config, mode);
      // With the defaults this block is skipped, and only the size and the canvas mode are set.
      // Both rounds matter, since cell_at also has to handle the cells that the picture's own
      // settings do not produce.
      if (!defaults) {
        chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
        chafa_canvas_config_set_color_extractor(config, CHAFA_COLOR_EXTRACTOR_MEDIAN);
        chafa_canvas_config_set_preprocessing_enabled(config, FALSE);
        // The config keeps its own copy of the map, so this reference is dropped right after it is
        // set.
        ChafaSymbolMap* symbols = platform::new_symbol_map(platform::kLineSymbols);
        chafa_canvas_config_set_symbol_map(config, symbols);
        chafa_symbol_map_unref(symbols);
        chafa_canvas_config_set_work_factor(config, platform::kLineSymbols.work_factor);
      }
      ChafaCanvas* canvas = chafa_canvas_new(config);
      // The canvas has taken over the settings by now, so the config is not needed for drawing or
      // printing.
      chafa_canvas_config_unref(config);
      chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, rgba.data(),
                                   platform::kScreenWidth, platform::kScreenHeight,
                                   platform::kScreenWidth * 4);
      // The string belongs to the caller. It is copied with its length and then freed together
      // with its text.
      GString* printed = chafa_canvas_print(canvas, info);
      TermScreen term(kCols, kRows);
      term.play(std::string(printed->str, printed->len));
      g_string_free(printed, TRUE);
      const CellGrid seen = term.seen_cells();
      // Counted over all 3800 cells and checked once, so that a broken mode gives one failure with
      // a number instead of thousands of lines.
      int differ = 0;
      for (int row = 0; row < kRows; ++row)
        for (int col = 0; col < kCols; ++col)
          differ += !(platform::cell_at(canvas, mode, col, row) == seen.at(col, row));
      EXPECT_EQ(differ, 0) << "canvas mode " << mode << (defaults ? ", chafa's defaults" : "");
      chafa_canvas_unref(canvas);
    }
  chafa_term_info_unref(info);
}

// The terminal after the last picture, with the bytes that brought it there, so that a test can
// compare both what is seen and what it cost to send.
struct Shown {
  TermScreen screen;
  std::string output;
};

// The picture sent for each screen in turn, played on a terminal.
Shown show(PictureMode mode, const PictureGeometry& g, const std::vector<Screen>& screens,
           ChafaCanvasMode canvas_mode = CHAFA_CANVAS_MODE_TRUECOLOR) {
  // One column and one row more than the picture reaches. A picture of 100 x 38 at (0, 1) gets a
  // terminal of 101 x 40, so it touches neither the right nor the bottom edge.
  Shown shown{TermScreen(g.left + g.width + 1, g.top + g.height + 1, g.cell_width, g.cell_height),
              ""};
  // One Picture for the whole series, since it is what remembers the last screen sent. The
  // geometry has to be set before the first update.
  Picture picture(mode, canvas_mode);
  picture.set_geometry(g);
  // Only the first update asks for a full picture. The later ones send what differs from the
  // screen before, and the output of them all collects in one string.
  for (size_t i = 0; i < screens.size(); ++i)
    picture.update(screens[i].data(), i == 0, &shown.output);
  // Played in one go after the last update. A fault means the terminal could not make sense of the
  // output, so the picture would prove nothing.
  shown.screen.play(shown.output);
  EXPECT_EQ(shown.screen.fault(), "");
  return shown;
}

// Walks the size of a, so b must be at least as large. The callers compare terminals built from
// the same geometry.
bool same_cells(const CellGrid& a, const CellGrid& b) {
  for (int row = 0; row < a.height(); ++row)
    for (int col = 0; col < a.width(); ++col)
      if (!(a.at(col, row) == b.at(col, row))) return false;
  return true;
}

// Sent change by change, the picture shows what one full picture of the
// last screen shows: in every mode, where the picture's cells and the
// screen's pixels line up and where they don't.
TEST(Picture, ChangesAddUpToAFullRedraw) {
  const std::vector<Screen> screens = {golden(1), golden(2), golden(9), golden(17)};
  const struct {
    const char* name;
    PictureMode mode;
    // The odd sizes put cell edges between screen pixels: 37 columns over 640 pixels are about
    // 17.3 pixels each. A change near such an edge can touch both neighbours, and forgetting one
    // would leave old colours behind.
    PictureGeometry g;
    ChafaCanvasMode canvas_mode;
  } cases[] = {
      {"symbols", PictureMode::kSymbols, platform::fit_picture({100, 40}, PictureMode::kSymbols),
       CHAFA_CANVAS_MODE_TRUECOLOR},
      {"symbols, 256 colours, odd size", PictureMode::kSymbols,
       platform::fit_picture({37, 23}, PictureMode::kSymbols), CHAFA_CANVAS_MODE_INDEXED_256},
      {"sixel", PictureMode::kSixel, platform::fit_picture({100, 40}, PictureMode::kSixel),
       CHAFA_CANVAS_MODE_TRUECOLOR},
      {"sixel, odd cells", PictureMode::kSixel,
       platform::fit_picture({41, 17, 7, 15}, PictureMode::kSixel), CHAFA_CANVAS_MODE_TRUECOLOR},
      {"kitty", PictureMode::kKitty, platform::fit_picture({100, 40}, PictureMode::kKitty),
       CHAFA_CANVAS_MODE_TRUECOLOR},
  };
  for (const auto& c : cases) {
    // One full picture and three updates, against a single full picture of the last screen.
    // Anything an update failed to send remains from an earlier screen and shows up as a
    // difference.
    const Shown by_changes = show(c.mode, c.g, screens, c.canvas_mode);
    const Shown whole = show(c.mode, c.g, {screens.back()}, c.canvas_mode);
    if (c.mode == PictureMode::kSymbols) {
      EXPECT_TRUE(same_cells(by_changes.screen.seen_cells(), whole.screen.seen_cells())) << c.name;
    } else {
      EXPECT_TRUE(by_changes.screen.pixels() == whole.screen.pixels()) << c.name;
      // At least one image must follow the first. This shows that the updates really drew
      // something, apart from the pixels being equal.
      EXPECT_GT(by_changes.screen.sixel_images() + by_changes.screen.kitty_images(), 1) << c.name;
    }
    // Four pictures sent by changes must cost less than four full ones, which catches an update
    // that falls back to redrawing everything.
    EXPECT_LT(by_changes.output.size(), 4 * whole.output.size()) << c.name;
  }
}

// Where the image has the screen's own size, it is the screen, pixel for
// pixel, in the screen's colours.
TEST(Picture, ImagesAreTheScreensColoursExactly) {
  const Screen screen = golden(17);
  // 64 cells of 10 pixels and 24 of 20 match the screen exactly, so no scaling can excuse a
  // different colour.
  const PictureGeometry g = {0, 0, 64, 24, 10, 20};  // 640 x 480
  for (PictureMode mode : {PictureMode::kSixel, PictureMode::kKitty}) {
    const Shown shown = show(mode, g, {screen});
    // Rows lie a whole terminal width apart, not a picture width. With the extra column that is
    // 650 pixels here, which is why the index uses the terminal's width and not the screen's 640.
    const std::vector<uint32_t> pixels = shown.screen.pixels();
    int differ = 0;
    for (int y = 0; y < platform::kScreenHeight; ++y)
      for (int x = 0; x < platform::kScreenWidth; ++x)
        differ +=
            !shows(pixels[y * shown.screen.width() + x], screen[y * platform::kScreenWidth + x]);
    EXPECT_EQ(differ, 0) << platform::picture_mode_name(mode);
  }
}

// A picture smaller than the screen keeps its one-pixel lines.
TEST(Picture, ThinLinesSurviveASmallerImage) {
  Screen screen(static_cast<size_t>(platform::kScreenWidth) * platform::kScreenHeight, 0);
  // Row 101 in colour 15 and column 333 in colour 14. The column is drawn second, so the pixel
  // where they cross has colour 14 and leaves a gap in the row.
  for (int x = 0; x < platform::kScreenWidth; ++x) screen[101 * platform::kScreenWidth + x] = 15;
  for (int y = 0; y < platform::kScreenHeight; ++y) screen[y * platform::kScreenWidth + 333] = 14;
  // About 2.2 screen pixels across and 2 down go into each image pixel. A scaler that took just
  // one of them could miss a line altogether.
  const PictureGeometry g = {0, 0, 29, 12, 10, 20};  // 290 x 240
  const Shown shown = show(PictureMode::kSixel, g, {screen});
  const std::vector<uint32_t> pixels = shown.screen.pixels();
  bool row = false, column = false;
  for (int y = 0; y < g.pixel_height(); ++y) {
    int lit = 0;
    for (int x = 0; x < g.pixel_width(); ++x)
      lit += shows(pixels[y * shown.screen.width() + x], 15);
    // Needs more than 261 of the 290 pixels in a single image row, which leaves room for the gap
    // at the crossing. Which row it is does not matter, as the scaling decides where the line
    // lands.
    row = row || lit > g.pixel_width() * 9 / 10;
  }
  for (int x = 0; x < g.pixel_width(); ++x) {
    int lit = 0;
    for (int y = 0; y < g.pixel_height(); ++y)
      lit += shows(pixels[y * shown.screen.width() + x], 14);
    // The same for the column: more than 216 of 240 pixels, all in one image column.
    column = column || lit > g.pixel_height() * 9 / 10;
  }
  EXPECT_TRUE(row) << "the horizontal line is gone";
  EXPECT_TRUE(column) << "the vertical line is gone";
}

// A change inside one cell sends that cell (a symbol, or an image of one
// cell), and no change sends nothing.
TEST(Picture, SendsOnlyTheChangedBand) {
  const Screen before = golden(17);
  // A copy with nine pixels changed. Cell (20, 10) covers about x 128 to 134.4 and y 126.3 to
  // 138.9, so the patch at 130 to 132 and 131 to 133 stays clear of its edges. A patch across an
  // edge would rightly send more than one cell, and the checks below would fail.
  Screen after = before;
  // Inside cell (20, 10) of a 100 x 38 picture, whose cells are 6.4 x 12.6 pixels.
  for (int y = 131; y < 134; ++y)
    for (int x = 130; x < 133; ++x) after[y * platform::kScreenWidth + x] = 15;
  for (PictureMode mode : {PictureMode::kSymbols, PictureMode::kSixel, PictureMode::kKitty}) {
    const PictureGeometry g = platform::fit_picture({100, 40}, mode);
    Picture picture(mode);
    picture.set_geometry(g);
    // A string for each update, so that each can be measured alone. The full picture has to come
    // first, as the second update is compared with what it drew, and the third with the second.
    std::string full, change, none;
    picture.update(before.data(), true, &full);
    picture.update(after.data(), false, &change);
    picture.update(after.data(), false, &none);
    const char* name = platform::picture_mode_name(mode);
    // Checked before the size, since an empty change would pass the comparison below as the
    // smallest of all.
    EXPECT_FALSE(change.empty()) << name;
    // A kitty picture is a small PNG: the image's header weighs more.
    EXPECT_LT(change.size() * (mode == PictureMode::kKitty ? 10 : 20), full.size()) << name;
    EXPECT_EQ(none, "") << name;
    // The image must be 10 x 20 pixels, one cell of this geometry. The # after the 20 ends the
    // number, so a height of 200 would not match.
    if (mode == PictureMode::kSixel) {
      // "Pan;Pad;Ph;Pv: one cell
      EXPECT_NE(change.find("\"1;1;10;20#"), std::string::npos) << change.substr(0, 40);
    }
    // One column by one row. The commas on both sides make the numbers whole, so that c=10 or r=12
    // is not taken for a match.
    if (mode == PictureMode::kKitty) {
      EXPECT_NE(change.find(",c=1,r=1,"), std::string::npos) << change.substr(0, 60);
    }
  }
}

}  // namespace
