// The software screen through the graphics operations: viewports, clipping,
// lines, rectangles, bars and the error result.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "api/graphics.h"
#include "device/device.h"
#include "screen/draw.h"
#include "support/fake_device.h"
#include "support/pixels.h"

namespace {

using platform::kScreenHeight;
using platform::kScreenWidth;

// Absolute pixels, whatever the current viewport.
using testing_support::Pixel;
using testing_support::Snapshot;
int at(int x, int y) {
  return Pixel(x, y);
}

using Bounds = testing_support::Box;
// How many pixels are not background, and the box around them.
Bounds drawn() {
  return testing_support::LitBox();
}

void expect_drawn(const Bounds& want) {
  const Bounds got = drawn();
  EXPECT_EQ(got.count, want.count);
  EXPECT_EQ(got.left, want.left);
  EXPECT_EQ(got.top, want.top);
  EXPECT_EQ(got.right, want.right);
  EXPECT_EQ(got.bottom, want.bottom);
}

class Screen : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::OpenScreen();
    ASSERT_EQ(graphresult(), grOk);
  }
  void TearDown() override { closegraph(); }
};

TEST_F(Screen, StartsAsAWholeScreenViewportInTheTopColour) {
  // Leftovers from before initgraph must not survive it.
  platform::framebuffer()[1234] = 7;
  setviewport(10, 10, 20, 20, 0);
  testing_support::InstallFake();
  int driver = DETECT, mode = 0;
  initgraph(&driver, &mode, "");
  ASSERT_EQ(graphresult(), grOk);
  EXPECT_EQ(driver, VGA);
  EXPECT_EQ(mode, VGAHI);

  viewporttype v;
  getviewsettings(&v);
  EXPECT_EQ(v.left, 0);
  EXPECT_EQ(v.top, 0);
  EXPECT_EQ(v.right, 639);
  EXPECT_EQ(v.bottom, 479);
  EXPECT_EQ(v.clip, 1);
  EXPECT_EQ(getmaxx(), 639);
  EXPECT_EQ(getmaxy(), 479);
  EXPECT_EQ(getmaxcolor(), 15);
  EXPECT_EQ(getbkcolor(), 0);
  EXPECT_EQ(drawn().count, 0);
  line(5, 5, 5, 5);
  EXPECT_EQ(getpixel(5, 5), 15u);
}

// Each surface keeps its own viewport, colours, fill and text style: what
// is set on the layer is not the screen's, and back on the layer it is as
// it was left; the next initgraph starts both afresh.
TEST_F(Screen, TheLayerKeepsItsOwnDrawingAndTextState) {
  const auto text_state = [] { return std::make_pair(textwidth("MMM"), textheight("M")); };
  const auto screen_text = text_state();
  setlayer(LESSON_LAYER);
  setviewport(100, 100, 199, 199, 1);
  setcolor(4);
  setfillstyle(EMPTY_FILL, 2);
  settextstyle(SMALL_FONT, HORIZ_DIR, 4);
  const auto layer_text = text_state();
  ASSERT_NE(layer_text, screen_text);
  setlayer(SCREEN_LAYER);
  viewporttype v;
  getviewsettings(&v);
  EXPECT_EQ(v.left, 0);
  EXPECT_EQ(v.right, 639);
  EXPECT_EQ(text_state(), screen_text);
  line(0, 0, 0, 0);
  EXPECT_EQ(at(0, 0), 15);
  EXPECT_EQ(platform::layer_pixels()[0], 0);
  setlayer(LESSON_LAYER);
  EXPECT_EQ(text_state(), layer_text);
  line(0, 0, 0, 0);
  EXPECT_EQ(platform::layer_pixels()[100 * kScreenWidth + 100], 4);
  bar(1, 0, 1, 0);  // EMPTY_FILL: the layer's background, clear
  EXPECT_EQ(platform::layer_pixels()[100 * kScreenWidth + 101], 0);

  closegraph();
  testing_support::OpenScreen();
  setlayer(LESSON_LAYER);
  getviewsettings(&v);
  EXPECT_EQ(v.left, 0);
  EXPECT_EQ(text_state(), screen_text);
  setlayer(SCREEN_LAYER);
}

// A viewport at (100, 50)-(199, 149): each segment pokes out past one edge
// (or all of them); with clip on nothing lands outside the viewport, with
// clip off it is cut only by the screen.
TEST_F(Screen, DrawsRelativeToTheViewportAndClipsAtEachEdge) {
  struct Case {
    const char* name;
    int x1, y1, x2, y2;
    Bounds clipped, unclipped;
  };
  const Case cases[] = {
      {"inside", 10, 20, 30, 20, {21, 110, 70, 130, 70}, {21, 110, 70, 130, 70}},
      {"left edge", -20, 5, 5, 5, {6, 100, 55, 105, 55}, {26, 80, 55, 105, 55}},
      {"right edge", 90, 5, 120, 5, {10, 190, 55, 199, 55}, {31, 190, 55, 220, 55}},
      {"top edge", 5, -10, 5, 3, {4, 105, 50, 105, 53}, {14, 105, 40, 105, 53}},
      {"bottom edge", 5, 95, 5, 110, {5, 105, 145, 105, 149}, {16, 105, 145, 105, 160}},
      {"off the screen", -200, 0, 1000, 0, {100, 100, 50, 199, 50}, {640, 0, 50, 639, 50}},
      {"corner to corner", -10, -10, 109, 109, {100, 100, 50, 199, 149}, {120, 90, 40, 209, 159}},
  };
  for (const Case& c : cases) {
    for (int clip : {0, 1}) {
      SCOPED_TRACE(std::string(c.name) + (clip ? " clipped" : " unclipped"));
      setviewport(0, 0, getmaxx(), getmaxy(), 1);
      clearviewport();
      setviewport(100, 50, 199, 149, clip);
      line(c.x1, c.y1, c.x2, c.y2);
      expect_drawn(clip ? c.clipped : c.unclipped);
    }
  }
  // The last case was clipped. getpixel reads relative to the viewport too,
  // and 0 beyond the screen.
  setviewport(100, 50, 199, 149, 1);
  EXPECT_EQ(getpixel(0, 0), 15u);
  EXPECT_EQ(getpixel(-1, -1), 0u);
  EXPECT_EQ(getpixel(-101, 0), 0u);
  EXPECT_EQ(getpixel(540, 0), 0u);
}

// Erasing is drawing again in the background colour, often from the other
// end: it must hit exactly the pixels the first drawing set.
TEST_F(Screen, ALineAndItsEraseLeaveOnlyBackground) {
  struct Segment {
    int x1, y1, x2, y2;
  };
  const Segment segments[] = {
      {0, 0, 639, 479},          {10, 300, 600, 20}, {320, 0, 321, 479},
      {0, 240, 639, 239},        {50, 50, 53, 400},  {17, 3, 4, 11},
      {100, 100, 103, 102},      {7, 7, 7, 7},       {-5000, 100, 9000, 300},
      {300, -70000, 310, 90000},
  };
  for (const Segment& s : segments) {
    SCOPED_TRACE(std::to_string(s.x1) + "," + std::to_string(s.y1) + " - " + std::to_string(s.x2) +
                 "," + std::to_string(s.y2));
    setcolor(15);
    line(s.x1, s.y1, s.x2, s.y2);
    const std::vector<uint8_t> forward = Snapshot();
    const Bounds b = drawn();
    ASSERT_GT(b.count, 0);
    clearviewport();
    line(s.x2, s.y2, s.x1, s.y1);
    EXPECT_EQ(Snapshot(), forward) << "backwards sets other pixels";

    // On the screen a line is connected and one pixel thick: one pixel per
    // step along its longer axis, both ends included.
    const int dx = std::abs(s.x2 - s.x1), dy = std::abs(s.y2 - s.y1);
    auto on_screen = [](int x, int y) { return x >= 0 && x < 640 && y >= 0 && y < 480; };
    if (on_screen(s.x1, s.y1) && on_screen(s.x2, s.y2)) {
      EXPECT_EQ(b.count, std::max(dx, dy) + 1);
      EXPECT_EQ(at(s.x1, s.y1), 15);
      EXPECT_EQ(at(s.x2, s.y2), 15);
    }

    setcolor(getbkcolor());
    line(s.x2, s.y2, s.x1, s.y1);
    EXPECT_EQ(drawn().count, 0);
  }
}

// The pixels of a segment from their definition, as offsets into the
// screen: along the longer axis (x on a tie) from the end with the smaller
// coordinate there, each step's other coordinate is step * minor / major
// rounded, halves going up, worked out afresh for every step.
std::vector<int> closed_form_line(const viewporttype& v, int x1, int y1, int x2, int y2) {
  std::vector<int> pixels;
  const int64_t x0 = v.clip ? v.left : 0, y0 = v.clip ? v.top : 0;
  const int64_t xn = v.clip ? v.right : kScreenWidth - 1,
                yn = v.clip ? v.bottom : kScreenHeight - 1;
  int64_t ax = int64_t{v.left} + x1, ay = int64_t{v.top} + y1;
  int64_t bx = int64_t{v.left} + x2, by = int64_t{v.top} + y2;
  const bool x_major = std::llabs(bx - ax) >= std::llabs(by - ay);
  if (x_major ? ax > bx : ay > by) {
    std::swap(ax, bx);
    std::swap(ay, by);
  }
  const int64_t au = x_major ? ax : ay, av = x_major ? ay : ax;
  const int64_t bu = x_major ? bx : by, bv = x_major ? by : bx;
  const int64_t major = bu - au, minor = std::llabs(bv - av), dir = bv >= av ? 1 : -1;
  for (int64_t u = std::max(au, x_major ? x0 : y0); u <= std::min(bu, x_major ? xn : yn); ++u) {
    const __int128 num = static_cast<__int128>(2) * (u - au) * minor + major;
    const int64_t off =
        major == 0 ? 0 : static_cast<int64_t>(num / (2 * static_cast<__int128>(major)));
    const int64_t x = x_major ? u : av + dir * off, y = x_major ? av + dir * off : u;
    if (x >= x0 && x <= xn && y >= y0 && y <= yn)
      pixels.push_back(static_cast<int>(y * kScreenWidth + x));
  }
  return pixels;
}

// line() against the definition: every segment between points of a grid
// around a viewport's corner and edges, then random ones, short, long and
// at the far ends of int, in random viewports with clip on and off.
TEST_F(Screen, LinesSetExactlyTheRoundedPixels) {
  struct Segment {
    viewporttype v;
    int x1, y1, x2, y2;
  };
  std::vector<Segment> segments;
  const int grid[] = {-3, -1, 0, 1, 2, 7, 50, 98, 99, 100, 102};
  for (int16_t clip : {0, 1})
    for (int x1 : grid)
      for (int y1 : grid)
        for (int x2 : grid)
          for (int y2 : grid) segments.push_back({{100, 50, 199, 149, clip}, x1, y1, x2, y2});

  std::mt19937_64 random(20240611);
  auto between = [&](int64_t lo, int64_t hi) {
    return static_cast<int>(std::uniform_int_distribution<int64_t>(lo, hi)(random));
  };
  const int kIntMin = std::numeric_limits<int>::min(), kIntMax = std::numeric_limits<int>::max();
  for (int i = 0; i < 20000; ++i) {
    Segment s;
    const int16_t left = static_cast<int16_t>(between(0, 639));
    const int16_t top = static_cast<int16_t>(between(0, 479));
    s.v = {left, top, static_cast<int16_t>(between(left, 639)),
           static_cast<int16_t>(between(top, 479)), static_cast<int16_t>(between(0, 1))};
    switch (i % 4) {
      case 0:  // around the screen
        s.x1 = between(-50, 700), s.y1 = between(-50, 530);
        s.x2 = between(-50, 700), s.y2 = between(-50, 530);
        break;
      case 1:  // long
        s.x1 = between(-100000, 100000), s.y1 = between(-100000, 100000);
        s.x2 = between(-100000, 100000), s.y2 = between(-100000, 100000);
        break;
      case 2: {  // from far out through a point of the screen to as far on the other side
        const int px = between(0, 639) - left, py = between(0, 479) - top;
        s.x1 = between(kIntMin + 2000, kIntMax - 2000),
        s.y1 = between(kIntMin + 2000, kIntMax - 2000);
        s.x2 = 2 * px - s.x1, s.y2 = 2 * py - s.y1;
        break;
      }
      default:  // anywhere in int
        s.x1 = between(kIntMin, kIntMax), s.y1 = between(kIntMin, kIntMax);
        s.x2 = between(kIntMin, kIntMax), s.y2 = between(kIntMin, kIntMax);
    }
    segments.push_back(s);
  }

  // Each case starts from a clear screen and leaves one: the pixels it
  // should set are checked and cleared, then nothing else may be lit.
  const std::vector<uint8_t> blank(kScreenWidth * kScreenHeight, 0);
  ASSERT_EQ(Snapshot(), blank);
  int lit_cases = 0;
  for (const Segment& s : segments) {
    setviewport(s.v.left, s.v.top, s.v.right, s.v.bottom, s.v.clip);
    line(s.x1, s.y1, s.x2, s.y2);
    SCOPED_TRACE(::testing::Message()
                 << "viewport (" << s.v.left << ", " << s.v.top << ")-(" << s.v.right << ", "
                 << s.v.bottom << ") clip " << s.v.clip << ": line " << s.x1 << "," << s.y1 << " - "
                 << s.x2 << "," << s.y2);
    uint8_t* screen = platform::framebuffer();
    const std::vector<int> want = closed_form_line(s.v, s.x1, s.y1, s.x2, s.y2);
    lit_cases += !want.empty();
    for (int at : want) {
      ASSERT_EQ(screen[at], 15) << "unset at " << at % kScreenWidth << "," << at / kScreenWidth;
      screen[at] = 0;
    }
    ASSERT_EQ(std::memcmp(screen, blank.data(), blank.size()), 0) << "pixels set off the line";
  }
  // Most cases must show something, or they prove little.
  EXPECT_GT(lit_cases, static_cast<int>(segments.size()) / 2);
}

TEST_F(Screen, RectangleOutlinesAndBarFillsWithoutOutline) {
  setviewport(100, 50, 300, 250, 1);
  setcolor(15);
  rectangle(10, 20, 30, 40);
  EXPECT_EQ(at(110, 70), 15);
  EXPECT_EQ(at(130, 70), 15);
  EXPECT_EQ(at(110, 90), 15);
  EXPECT_EQ(at(130, 90), 15);
  EXPECT_EQ(at(111, 71), 0);
  expect_drawn({80, 110, 70, 130, 90});

  // A solid bar in the fill colour, corners included, given in either order.
  clearviewport();
  setfillstyle(SOLID_FILL, 4);
  bar(30, 40, 10, 20);
  expect_drawn({21 * 21, 110, 70, 130, 90});
  EXPECT_EQ(at(110, 70), 4);
  EXPECT_EQ(at(130, 90), 4);

  // An empty-fill bar over a solid area clears it to the background and
  // draws no outline, though the colour is the foreground one.
  setviewport(0, 0, getmaxx(), getmaxy(), 1);
  setfillstyle(SOLID_FILL, 2);
  bar(0, 0, 639, 479);
  setfillstyle(EMPTY_FILL, 0);
  bar(10, 20, 30, 40);
  for (int y = 19; y <= 41; ++y)
    for (int x = 9; x <= 31; ++x) {
      const bool inside = x >= 10 && x <= 30 && y >= 20 && y <= 40;
      ASSERT_EQ(at(x, y), inside ? 0 : 2) << x << "," << y;
    }
}

TEST_F(Screen, ClearviewportFillsOnlyTheViewportAndKeepsTheFillSettings) {
  setfillstyle(SOLID_FILL, 4);
  bar(0, 0, 639, 479);
  setviewport(100, 50, 199, 149, 1);
  clearviewport();
  EXPECT_EQ(at(100, 50), 0);
  EXPECT_EQ(at(199, 149), 0);
  EXPECT_EQ(at(99, 50), 4);
  EXPECT_EQ(at(200, 149), 4);
  EXPECT_EQ(at(100, 49), 4);
  EXPECT_EQ(at(100, 150), 4);

  bar(0, 0, 0, 0);
  EXPECT_EQ(at(100, 50), 4);
}

TEST_F(Screen, GraphresultGivesTheLastFailureOnceAndItsMessageStays) {
  EXPECT_EQ(graphresult(), grOk);
  setviewport(50, 50, 10, 10, 1);
  const int code = graphresult();
  EXPECT_NE(code, grOk);
  EXPECT_EQ(graphresult(), grOk);
  EXPECT_NE(std::string(grapherrormsg(code)).find("viewport"), std::string::npos);
  // A failed setviewport leaves the old one.
  viewporttype v;
  getviewsettings(&v);
  EXPECT_EQ(v.right, 639);
}

}  // namespace
