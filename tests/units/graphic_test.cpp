// Pixel tests of the display procedures on the in-memory screen.
#include "graphic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "percept.h"
#include "screen/draw.h"
#include "support/fake_device.h"
#include "support/pixels.h"

namespace {

using testing_support::InstallFake;

using testing_support::Box;
using testing_support::CentreX;
using testing_support::CentreY;
using testing_support::LitBox;
using testing_support::Pixel;

std::vector<uint8_t> Region(int left, int top, int right, int bottom) {
  std::vector<uint8_t> r;
  for (int y = top; y <= bottom; y++)
    for (int x = left; x <= right; x++) r.push_back(static_cast<uint8_t>(Pixel(x, y)));
  return r;
}

void ExpectViewport(int left, int top, int right, int bottom) {
  viewporttype v;
  getviewsettings(&v);
  EXPECT_EQ(v.left, left);
  EXPECT_EQ(v.top, top);
  EXPECT_EQ(v.right, right);
  EXPECT_EQ(v.bottom, bottom);
  EXPECT_EQ(v.clip, 1);
}

class Display : public ::testing::Test {
 protected:
  void SetUp() override {
    log_ = InstallFake({'a', 'b', 'c'});
    Initialize();
  }
  void TearDown() override { closegraph(); }

  // The program's screen up to the panel.
  void LayOut() {
    ThisWindow("Neural Net Simulation");
    makegraph();
  }

  std::shared_ptr<testing_support::FakeLog> log_;
};

TEST_F(Display, InitializeRecordsTheScreen) {
  EXPECT_EQ(MaxColors, 16);
  EXPECT_EQ(MaxX, 639);
  EXPECT_EQ(MaxY, 479);
}

TEST_F(Display, MainWindowAndStatusBar) {
  ThisWindow("Neural Net Simulation");
  ExpectViewport(1, 13, 638, 466);
  StatusLine("Esc aborts or press a key...");
  ExpectViewport(1, 13, 638, 466);

  for (int x = 0; x <= 639; x++) {
    EXPECT_EQ(Pixel(x, 12), 15) << x;   // window border, top
    EXPECT_EQ(Pixel(x, 467), 15) << x;  // shared edge of border and bar
    EXPECT_EQ(Pixel(x, 479), 15) << x;  // bar, bottom
  }
  for (int y = 12; y <= 479; y++) {
    EXPECT_EQ(Pixel(0, y), 15) << y;
    EXPECT_EQ(Pixel(639, y), 15) << y;
  }
  EXPECT_TRUE(LitBox(1, 13, 638, 466).empty());

  // Title centred at x 319 above the border, default font 8 pixels high.
  Box title = LitBox(0, 0, 639, 11);
  ASSERT_FALSE(title.empty());
  EXPECT_GE(title.left, 319 - 84);
  EXPECT_LE(title.right, 319 + 84);
  EXPECT_NEAR(CentreX(title), 319, 4);
  EXPECT_GE(title.top, 0);
  EXPECT_LE(title.bottom, 7);

  // The status message at (319, 469), centred, 28 characters of 8 pixels.
  Box msg = LitBox(1, 468, 638, 478);
  ASSERT_FALSE(msg.empty());
  EXPECT_GE(msg.left, 319 - 112);
  EXPECT_LE(msg.right, 319 + 112);
  EXPECT_GE(msg.top, 469);
  EXPECT_LE(msg.bottom, 476);
}

TEST_F(Display, StatusBarClearsWhatWasUnderIt) {
  setviewport(0, 0, 639, 479, 1);
  setfillstyle(SOLID_FILL, 4);
  bar(0, 460, 639, 479);
  StatusLine("x");
  for (int y = 468; y <= 478; y++) {
    EXPECT_EQ(Pixel(5, y), 0) << y;
    EXPECT_EQ(Pixel(630, y), 0) << y;
  }
}

TEST_F(Display, PanelInsideMainWindow) {
  LayOut();
  EXPECT_EQ(vp.left, 1);
  EXPECT_EQ(vp.top, 13);
  EXPECT_EQ(vp.right, 638);
  EXPECT_EQ(vp.bottom, 466);
  EXPECT_EQ(graph.left, 213);
  EXPECT_EQ(graph.top, 55);
  EXPECT_EQ(graph.right, 627);
  EXPECT_EQ(graph.bottom, 285);
  EXPECT_EQ(graph.clip, 1);
  ExpectViewport(1, 13, 638, 466);  // makegraph restores vp

  // The panel's border one pixel outside its interior.
  for (int x = 212; x <= 628; x++) {
    EXPECT_EQ(Pixel(x, 54), 15) << x;
    EXPECT_EQ(Pixel(x, 286), 15) << x;
  }
  for (int y = 54; y <= 286; y++) {
    EXPECT_EQ(Pixel(212, y), 15) << y;
    EXPECT_EQ(Pixel(628, y), 15) << y;
  }
  // "Graph" centred over the panel, between row 30 and the border.
  Box title = LitBox(212, 30, 628, 53);
  ASSERT_FALSE(title.empty());
  EXPECT_NEAR(CentreX(title), 212 + 208, 6);
}

TEST_F(Display, PointsAsMarkersAroundAxes) {
  LayOut();
  ShowPoints();
  int w = graph.right - graph.left, h = graph.bottom - graph.top;
  // Axes through the panel's middle, 10 pixels short of its edges.
  EXPECT_EQ(Pixel(graph.left + 10, graph.top + h / 2), 15);
  EXPECT_EQ(Pixel(graph.left + 9, graph.top + h / 2), 0);
  EXPECT_EQ(Pixel(graph.left + w / 2, graph.top + 10), 15);
  EXPECT_EQ(Pixel(graph.left + w / 2, graph.top + 9), 0);

  // Where each point lands on the 414 x 230 panel at (213, 55).
  ASSERT_EQ(graph.left, 213);
  ASSERT_EQ(graph.top, 55);
  ASSERT_EQ(w, 414);
  ASSERT_EQ(h, 230);
  const int centres[10][2] = {{452, 187}, {360, 152}, {469, 159}, {337, 196}, {551, 117},
                              {387, 135}, {584, 152}, {387, 82},  {452, 65},  {429, 240}};
  for (int i = 0; i < NoPoints; i++) {
    const int px = centres[i][0], py = centres[i][1];
    Box m = LitBox(px - 7, std::max<int>(graph.top, py - 7), px + 7, py + 7);
    ASSERT_FALSE(m.empty()) << i;
    EXPECT_NEAR(CentreX(m), px, 1.5) << i;
    EXPECT_NEAR(CentreY(m), py, 1.5) << i;
    EXPECT_LE(m.bottom - m.top, 10) << i;
    // 'X' crosses at its middle; 'O' is hollow there.
    EXPECT_EQ(Pixel(px, py) != 0, point[i].z == -1) << i;
  }
}

struct Rect {
  int left, top, right, bottom;
};

struct LineCase {
  const char* name;
  float m, b;
  int width, height;
  Rect expected;  // panel-relative bounding box of the drawn segment
};

TEST_F(Display, LineEndsOnThePanel) {
  const float m0 = static_cast<float>(-0.46 / static_cast<double>(0.30f));
  const float b0 = static_cast<float>(static_cast<double>(0.82f) / static_cast<double>(0.30f));
  const LineCase cases[] = {
      {"y = 0", 0, 0, 414, 250, {10, 125, 404, 125}},
      {"y = 0, odd width", 0, 0, 415, 250, {10, 125, 404, 125}},
      {"y = 2x", 2, 0, 414, 250, {111, 13, 302, 236}},
      {"starting line", m0, b0, 414, 250, {85, 11, 338, 237}},
  };
  for (const auto& c : cases) {
    setviewport(0, 0, 639, 479, 1);
    clearviewport();
    graph = {100, 100, static_cast<int16_t>(100 + c.width), static_cast<int16_t>(100 + c.height),
             1};
    ShowLine(c.m, c.b, 1);
    Box got = LitBox(0, 0, 639, 479);
    EXPECT_EQ(got.left - 100, c.expected.left) << c.name;
    EXPECT_EQ(got.top - 100, c.expected.top) << c.name;
    EXPECT_EQ(got.right - 100, c.expected.right) << c.name;
    EXPECT_EQ(got.bottom - 100, c.expected.bottom) << c.name;
    ExpectViewport(100, 100, 100 + c.width, 100 + c.height);

    ShowLine(c.m, c.b, 0);  // erasing leaves nothing behind
    EXPECT_TRUE(LitBox(0, 0, 639, 479).empty()) << c.name;
  }
}

TEST_F(Display, LineMissingTheDataSquareIsNotDrawn) {
  graph = {100, 100, 514, 350, 1};
  // Above, on the edge, too steep to land between two whole numbers, not a number.
  const float cases[][2] = {{0, 100}, {0, -60}, {1000, 500.5f}, {NAN, 0}};
  for (const auto& c : cases) {
    setviewport(0, 0, 639, 479, 1);
    clearviewport();
    ShowLine(c[0], c[1], 1);
    EXPECT_TRUE(LitBox(0, 0, 639, 479).empty()) << c[0] << " " << c[1];
  }
}

// An upright line spans the data square at its x: the square's edges
// included, nothing outside it.
TEST_F(Display, UprightLineSpansTheDataSquare) {
  const struct {
    float x;
    Rect expected;  // panel-relative; empty: not drawn
  } cases[] = {
      {0, {207, 10, 207, 240}},  {19.6f, {271, 10, 271, 240}}, {-60, {10, 10, 10, 240}},
      {60, {404, 10, 404, 240}}, {60.01f, {0, 0, -1, -1}},     {-1e30f, {0, 0, -1, -1}},
  };
  for (const auto& c : cases) {
    setviewport(0, 0, 639, 479, 1);
    clearviewport();
    graph = {100, 100, 514, 350, 1};
    ShowUpright(c.x, 1);
    const Box got = LitBox(0, 0, 639, 479);
    if (c.expected.right < c.expected.left) {
      EXPECT_TRUE(got.empty()) << c.x;
      continue;
    }
    EXPECT_EQ(got.left - 100, c.expected.left) << c.x;
    EXPECT_EQ(got.top - 100, c.expected.top) << c.x;
    EXPECT_EQ(got.right - 100, c.expected.right) << c.x;
    EXPECT_EQ(got.bottom - 100, c.expected.bottom) << c.x;
    ExpectViewport(100, 100, 514, 350);
    ShowUpright(c.x, 0);
    EXPECT_TRUE(LitBox(0, 0, 639, 479).empty()) << c.x;
  }
}

TEST_F(Display, PrintlcOnTheCharacterGrid) {
  LayOut();
  const std::string clear = testing_support::EraseText();
  // The erase text is a solid bar: it shows the cell exactly.
  Printlc(8, 12, clear.c_str(), 1);
  Box b = LitBox(1, 14, 211, 466);
  EXPECT_EQ(b.left, vp.left + 12 * 12);
  EXPECT_EQ(b.top, vp.top + 8 * 20);
  EXPECT_EQ(b.right, vp.left + 12 * 12 + 54 - 1);
  EXPECT_EQ(b.bottom, vp.top + 8 * 20 + 19);
  for (int y = b.top; y <= b.bottom; y++)
    for (int x = b.left; x <= b.right; x++) ASSERT_EQ(Pixel(x, y), 15) << x << "," << y;
  ExpectViewport(1, 13, 638, 466);

  // Text at line 8, column 13 starts at (156, 160) inside the window.
  Printlc(8, 12, clear.c_str(), 0);
  Printlc(8, 13, "14", 1);
  Box t = LitBox(1, 14, 211, 466);
  EXPECT_GE(t.left, vp.left + 156);
  EXPECT_LE(t.left, vp.left + 156 + 4);
  EXPECT_GE(t.top, vp.top + 160);
  EXPECT_LE(t.bottom, vp.top + 179);
}

// The labels main writes, each alone in its place: inside its line of the
// 12 x 20 grid, from its column on, and clear of what lies to its right (the
// counters, blanked from column 12 on, and the panel).
TEST_F(Display, LabelsFitTheirColumns) {
  LayOut();
  const struct {
    int line, column;
    const char* text;
    int right_limit;  // first window column (pixels) the label must not reach
  } labels[] = {
      {5, 5, "Training Tests", graph.left - 1 - vp.left},
      {7, 1, "#of Itterations", 12 * 12},
      {8, 1, "#of Wt Changes", 12 * 12},
  };
  for (const auto& l : labels) {
    SCOPED_TRACE(l.text);
    Printlc(l.line, l.column, l.text, 1);
    const Box b = LitBox(vp.left, vp.top, graph.left - 2, vp.bottom);
    EXPECT_GT(b.count, 100);
    EXPECT_GE(b.left, vp.left + l.column * 12);
    EXPECT_LT(b.right, vp.left + l.right_limit);
    EXPECT_GE(b.top, vp.top + l.line * 20);
    EXPECT_LT(b.bottom, vp.top + (l.line + 1) * 20);
    Printlc(l.line, l.column, l.text, 0);
    EXPECT_TRUE(LitBox(vp.left, vp.top, graph.left - 2, vp.bottom).empty());
  }
}

TEST_F(Display, CounterRewrittenShowsOnlyTheNewNumber) {
  LayOut();
  ShowPoints();
  const std::string clear = testing_support::EraseText();
  const int top = vp.top + 160, bottom = vp.top + 179;
  std::vector<uint8_t> border = Region(212, 54, 212, 286);

  Printlc(8, 13, "9", 1);
  Printlc(8, 12, clear.c_str(), 0);
  Printlc(8, 13, "10", 1);
  std::vector<uint8_t> rewritten = Region(1, top, 211, bottom);

  Printlc(8, 12, clear.c_str(), 0);
  EXPECT_TRUE(LitBox(1, top, 211, bottom).empty());
  Printlc(8, 13, "10", 1);
  EXPECT_EQ(Region(1, top, 211, bottom), rewritten);
  EXPECT_EQ(Region(212, 54, 212, 286), border);
}

TEST_F(Display, PauseTakesOneKeyAndAnExtendedKeyWhole) {
  closegraph();
  log_ = InstallFake({0, 27, 'x', 0, 59});
  Initialize();
  Pause();  // 0 then 27: one extended key, not Esc
  EXPECT_EQ(log_->reads, 2);
  Pause();
  EXPECT_EQ(log_->reads, 3);
  Pause();
  EXPECT_EQ(log_->reads, 5);
  EXPECT_EQ(log_->unshown_reads, 0) << "the second half of a key is read after a show too";
  ExpectViewport(1, 13, 638, 466);
}

TEST(DisplayDeath, EscAtAPauseEndsWithStatusOne) {
  EXPECT_EXIT(
      {
        InstallFake({'a', 27});
        Initialize();
        Pause();
        Pause();
      },
      ::testing::ExitedWithCode(1), "");
}

TEST_F(Display, GprintfMovesDownAndCutsLongText) {
  int x = 10, y = 20;
  EXPECT_EQ(gprintf(&x, &y, "%d items", 12), 8);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 20 + 8 + 2);
  std::string longer(300, 'w');
  EXPECT_EQ(gprintf(&x, &y, "%s", longer.c_str()), 139);
}

TEST_F(Display, ChangeTextStyleIgnoresAStaleError) {
  settextstyle(1000, HORIZ_DIR, 1);  // fails, and leaves its code behind
  changetextstyle(TRIPLEX_FONT, HORIZ_DIR, 1);
  EXPECT_EQ(textheight("H"), 20);
  EXPECT_EQ(textwidth("H"), 12);
}

}  // namespace
