// Text on the screen: sizes of the three fonts, where each justification
// puts the text, the 0xDD erase block, clipping and the style initgraph sets.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "api/graphics.h"
#include "device/device.h"
#include "screen/bitmap_font.h"
#include "screen/draw.h"
#include "screen/stroke_font.h"
#include "support/fake_device.h"
#include "support/pixels.h"

namespace {

using platform::kScreenHeight;
using platform::kScreenWidth;

using testing_support::Box;
using testing_support::CentreX;
using testing_support::CentreY;

Box lit() {
  return testing_support::LitBox();
}

class Text : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::OpenScreen();
    ASSERT_EQ(graphresult(), grOk);
  }
  void TearDown() override { closegraph(); }

  static void style(int font, int size, int h = LEFT_TEXT, int v = TOP_TEXT) {
    settextstyle(font, HORIZ_DIR, size);
    ASSERT_EQ(graphresult(), grOk) << "font " << font;
    settextjustify(h, v);
  }
  static void clear() {
    setviewport(0, 0, getmaxx(), getmaxy(), 1);
    clearviewport();
  }
};

TEST_F(Text, SizesOfTheFonts) {
  struct Case {
    int font, size, width_h, height;
  } const cases[] = {
      {DEFAULT_FONT, 1, 8, 8},   {DEFAULT_FONT, 2, 16, 16}, {DEFAULT_FONT, 3, 24, 24},
      {TRIPLEX_FONT, 1, 12, 20}, {TRIPLEX_FONT, 2, 24, 40}, {TRIPLEX_FONT, 3, 36, 60},
      {SMALL_FONT, 1, 3, 6},     {SMALL_FONT, 2, 7, 12},    {SMALL_FONT, 3, 10, 18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("font " + std::to_string(c.font) + " size " + std::to_string(c.size));
    style(c.font, c.size);
    EXPECT_EQ(textwidth("H"), c.width_h);
    EXPECT_EQ(textheight("H"), c.height);
    EXPECT_EQ(textheight("g"), c.height) << "the line height, whatever the text";
    EXPECT_EQ(textwidth(""), 0);
    EXPECT_EQ(textwidth("\xDD\xDD\xDD\xDD\xDD\xDD\xDD\xDD\xDD"),
              c.font == DEFAULT_FONT ? 72 * c.size : 9 * (c.width_h / 2));
  }
  style(DEFAULT_FONT, 2);
  EXPECT_EQ(textwidth("fourteen chars"), 14 * 16);
  style(TRIPLEX_FONT, 1);
  EXPECT_EQ(textwidth("HHH"), 36);
}

// Sizes outside 1 .. 10 are brought inside; bad arguments change nothing.
TEST_F(Text, OutOfRangeArguments) {
  style(TRIPLEX_FONT, 0);
  EXPECT_EQ(textwidth("H"), 12);
  style(TRIPLEX_FONT, 99);
  EXPECT_EQ(textwidth("H"), 120);

  style(TRIPLEX_FONT, 2, CENTER_TEXT, TOP_TEXT);
  settextstyle(3, HORIZ_DIR, 1);
  EXPECT_EQ(graphresult(), grInvalidFontNum);
  settextstyle(-1, HORIZ_DIR, 1);
  EXPECT_NE(graphresult(), grOk);
  settextstyle(DEFAULT_FONT, 7, 1);
  EXPECT_NE(graphresult(), grOk);
  settextjustify(3, TOP_TEXT);
  EXPECT_NE(graphresult(), grOk);
  settextjustify(LEFT_TEXT, 5);
  EXPECT_NE(graphresult(), grOk);
  EXPECT_EQ(textwidth("H"), 24);
  outtextxy(100, 100, "H");  // still centred on x 100
  EXPECT_NEAR(CentreX(lit()), 100, 1);
}

// Top-justified at y, every glyph of a stroked font stays in y .. y + height - 1;
// bottom-justified, in y - height + 1 .. y.
TEST_F(Text, GlyphsStayInsideTheirLine) {
  for (int font : {TRIPLEX_FONT, SMALL_FONT})
    for (int size : {1, 2, 3})
      for (int v : {TOP_TEXT, BOTTOM_TEXT}) {
        style(font, size, LEFT_TEXT, v);
        const int height = textheight("H");
        for (int code = 33; code < 128; ++code) {
          SCOPED_TRACE("font " + std::to_string(font) + " size " + std::to_string(size) + " v " +
                       std::to_string(v) + " code " + std::to_string(code));
          clear();
          const char s[2] = {char(code), 0};
          outtextxy(300, 200, s);
          const Box b = lit();
          if (b.count == 0) continue;
          const int top = v == TOP_TEXT ? 200 : 200 - height + 1;
          EXPECT_GE(b.top, top);
          EXPECT_LE(b.bottom, top + height - 1);
        }
      }
}

// Horizontal: left starts at x, centre straddles it, right ends at it.
// Vertical centre: a capital's middle is at y.
TEST_F(Text, JustificationAnchors) {
  for (int font : {DEFAULT_FONT, TRIPLEX_FONT, SMALL_FONT})
    for (int size : {1, 2, 3}) {
      SCOPED_TRACE("font " + std::to_string(font) + " size " + std::to_string(size));
      style(font, size);
      const int w = textwidth("X");
      for (int h : {LEFT_TEXT, CENTER_TEXT, RIGHT_TEXT}) {
        SCOPED_TRACE("h " + std::to_string(h));
        clear();
        settextjustify(h, CENTER_TEXT);
        outtextxy(320, 240, "X");
        const Box b = lit();
        ASSERT_GT(b.count, 0);
        EXPECT_NEAR(CentreY(b), 240, 1);
        const int start = h == LEFT_TEXT ? 320 : h == CENTER_TEXT ? 320 - w / 2 : 320 - w;
        EXPECT_GE(b.left, start - 1);
        EXPECT_LE(b.right, start + w);
        // Stroked 'X' has even bearings; font 0 leaves its last column blank.
        if (h == CENTER_TEXT && font != DEFAULT_FONT) {
          EXPECT_NEAR(CentreX(b), 320, 1);
        }
      }
    }
}

// The small font at size 2, centred both ways: a capital spans about 8 rows.
TEST_F(Text, SmallCapitalsSpanEightRowsAtSizeTwo) {
  style(SMALL_FONT, 2, CENTER_TEXT, CENTER_TEXT);
  for (const char* capital : {"X", "O"}) {
    SCOPED_TRACE(capital);
    clear();
    outtextxy(207, 125, capital);
    const Box b = lit();
    EXPECT_NEAR(b.bottom - b.top + 1, 8, 1);
    EXPECT_NEAR(CentreX(b), 207, 1);
    EXPECT_NEAR(CentreY(b), 125, 1);
  }
}

// Nine 0xDD make one solid bar half an 'H' wide each and a line high, which
// drawn in the background colour wipes a number under it.
TEST_F(Text, LeftHalfBlocksEraseANumber) {
  const char* kClear = "\xDD\xDD\xDD\xDD\xDD\xDD\xDD\xDD\xDD";
  for (int font : {TRIPLEX_FONT, SMALL_FONT})
    for (int size : {1, 2}) {
      SCOPED_TRACE("font " + std::to_string(font) + " size " + std::to_string(size));
      style(font, size);
      const int w = textwidth("H") / 2, h = textheight("H");
      clear();
      setcolor(getmaxcolor());
      outtextxy(24, 40, kClear);
      const Box bar = lit();
      EXPECT_EQ(bar.count, 9 * w * h);
      EXPECT_EQ(bar.left, 24);
      EXPECT_EQ(bar.right, 24 + 9 * w - 1);
      EXPECT_EQ(bar.top, 40);
      EXPECT_EQ(bar.bottom, 40 + h - 1);
    }

  // In a viewport: the number, then the blocks from one 'H' to its left.
  setviewport(1, 13, 638, 466, 1);
  clearviewport();
  style(TRIPLEX_FONT, 1);
  setcolor(getmaxcolor());
  outtextxy(156, 160, "9999");
  ASSERT_GT(lit().count, 50);
  setcolor(getbkcolor());
  outtextxy(144, 160, kClear);
  EXPECT_EQ(lit().count, 0);
}

// Font 0: each font pixel is a size x size square, top-left at the anchor.
TEST_F(Text, BitmapGlyphsScale) {
  style(DEFAULT_FONT, 3);
  outtextxy(30, 60, "A");
  const uint8_t* fb = platform::framebuffer();
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x) {
      const bool on = platform::kFont8x8['A'][y / 3] & (0x80 >> (x / 3));
      EXPECT_EQ(fb[(60 + y) * kScreenWidth + 30 + x] != 0, on) << x << "," << y;
    }
  EXPECT_EQ(
      lit().count, 9 * [] {
        int n = 0;
        for (uint8_t r : platform::kFont8x8['A']) n += __builtin_popcount(r);
        return n;
      }());
}

// Text is drawn relative to the viewport and clipped to it.
TEST_F(Text, ClippedToTheViewport) {
  for (int font : {DEFAULT_FONT, TRIPLEX_FONT}) {
    SCOPED_TRACE(font);
    clear();
    style(font, 2);
    setviewport(100, 100, 139, 119, 1);
    outtextxy(-10, -5, "WWWWWW\xDB\xDD");
    const Box b = lit();
    EXPECT_GT(b.count, 0);
    EXPECT_GE(b.left, 100);
    EXPECT_GE(b.top, 100);
    EXPECT_LE(b.right, 139);
    EXPECT_LE(b.bottom, 119);
  }
}

// initgraph brings back font 0 at size 1, left/top.
TEST_F(Text, InitgraphResetsTheStyle) {
  style(TRIPLEX_FONT, 3, RIGHT_TEXT, CENTER_TEXT);
  closegraph();
  testing_support::OpenScreen();
  ASSERT_EQ(graphresult(), grOk);
  EXPECT_EQ(textwidth("H"), 8);
  EXPECT_EQ(textheight("H"), 8);
  outtextxy(0, 0, "\xDB");
  const Box b = lit();
  EXPECT_EQ(b.count, 64);
  EXPECT_EQ(b.left, 0);
  EXPECT_EQ(b.top, 0);
}

}  // namespace
