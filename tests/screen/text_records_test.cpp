// The texts a frame carries: each text drawn counts while all its pixels
// (most of them, for a point's letter) still show its colour in what is
// seen, on the screen or on the lesson's layer, whatever took them away;
// and the box each was set in.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "api/graphics.h"
#include "support/fake_device.h"
#include "support/pixels.h"

namespace {

using platform::ScreenText;

// The texts of the frame shown at the next key read, after `draw`.
std::vector<ScreenText> texts_after(const std::function<void()>& draw, bool lesson = false) {
  platform::Settings settings;
  settings.lesson = lesson;
  auto log = testing_support::OpenScreen({' '}, settings);
  EXPECT_EQ(graphresult(), grOk);
  draw();
  getch();
  closegraph();
  return log->texts;
}

std::vector<std::string> strings(const std::vector<ScreenText>& texts) {
  std::vector<std::string> s;
  for (const ScreenText& t : texts) s.push_back(t.text);
  return s;
}

void counter(const char* digits) {
  settextstyle(TRIPLEX_FONT, HORIZ_DIR, 1);
  setcolor(15);
  outtextxy(156, 160, digits);
}

// The way the training run blanks a counter: 0xDD blocks in the background colour.
void blank_counter() {
  setcolor(getbkcolor());
  outtextxy(144, 160, testing_support::EraseText().c_str());
}

TEST(TextRecords, ATextCountsWhileAllItsPixelsShowIt) {
  const struct {
    const char* name;
    std::function<void()> draw;
    std::vector<std::string> want;
    bool lesson;
  } cases[] = {
      {"drawn", [] { counter("12"); }, {"12"}, false},
      {"in the order drawn",
       [] {
         outtextxy(10, 10, "first");
         outtextxy(10, 30, "second");
       },
       {"first", "second"},
       false},
      {"blanked by blocks, then the next number",
       [] {
         counter("9");
         blank_counter();
         counter("10");
       },
       {"10"},
       false},
      {"only blanked", [] { counter("9"), blank_counter(); }, {}, false},
      {"its panel cleared",
       [] {
         setviewport(100, 100, 300, 200, 1);
         outtextxy(10, 10, "inside");
         clearviewport();
         setviewport(0, 0, getmaxx(), getmaxy(), 1);
         outtextxy(10, 300, "outside");
       },
       {"outside"},
       false},
      {"a line of another colour across it",
       [] {
         outtextxy(100, 100, "crossed");
         setcolor(4);
         line(90, 103, 200, 103);
       },
       {},
       false},
      {"drawn again at the same place, unblanked",
       [] { counter("3"), counter("4"); },
       {"4"},
       false},
      {"overwritten by its own text in the background colour",
       [] {
         outtextxy(100, 100, "gone");
         setcolor(getbkcolor());
         outtextxy(100, 100, "gone");
       },
       {},
       false},
      {"a point's letter nibbled by an erased line: it stays while most of it shows",
       [] {
         settextstyle(SMALL_FONT, HORIZ_DIR, 2);
         settextjustify(CENTER_TEXT, CENTER_TEXT);
         outtextxy(100, 100, "X");
         setcolor(getbkcolor());
         line(90, 100, 110, 100);
       },
       {"X"},
       false},
      {"a point's letter mostly erased",
       [] {
         settextstyle(SMALL_FONT, HORIZ_DIR, 2);
         settextjustify(CENTER_TEXT, CENTER_TEXT);
         outtextxy(100, 100, "X");
         setfillstyle(SOLID_FILL, getbkcolor());
         bar(80, 80, 120, 102);
       },
       {},
       false},
      {"cut by the viewport",
       [] {
         setviewport(100, 100, 120, 120, 1);
         outtextxy(0, 0, "too long to fit");
       },
       {},
       false},
      {"on the lesson's layer",
       [] {
         setlayer(LESSON_LAYER);
         setcolor(14);
         outtextxy(20, 400, "w0 4.46");
         setlayer(SCREEN_LAYER);
         outtextxy(20, 20, "screen");
       },
       {"w0 4.46", "screen"},
       true},
      {"on the layer, where the screen is drawn over it",
       [] {
         setlayer(LESSON_LAYER);
         setcolor(14);
         outtextxy(20, 400, "hidden");
         setlayer(SCREEN_LAYER);
         setfillstyle(SOLID_FILL, 1);
         bar(0, 390, 200, 420);
       },
       {},
       true},
  };
  for (const auto& c : cases) EXPECT_EQ(strings(texts_after(c.draw, c.lesson)), c.want) << c.name;
}

// The box is the lit pixels' bounds on the screen, with the text's colour.
TEST(TextRecords, BoxAndColourOfTheLitPixels) {
  testing_support::Box box;
  const std::vector<ScreenText> texts = texts_after([&] {
    setviewport(50, 60, 400, 300, 1);
    setcolor(11);
    settextjustify(CENTER_TEXT, CENTER_TEXT);
    outtextxy(100, 50, "Mid");
    box = testing_support::LitBox();
  });
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].color, 11);
  EXPECT_EQ(texts[0].x, box.left);
  EXPECT_EQ(texts[0].y, box.top);
  EXPECT_EQ(texts[0].width, box.right - box.left + 1);
  EXPECT_EQ(texts[0].height, box.bottom - box.top + 1);
}

// The box the text was set in: as wide and high as the font measures it,
// placed from the point drawn at as the justification says.
TEST(TextRecords, TheBoxItWasSetInAndItsAlignment) {
  const struct {
    int horiz;
    ScreenText::Align align;
    int left_of_point;  // in widths: 0, a half, all of it
  } cases[] = {{LEFT_TEXT, ScreenText::kAlignStart, 0},
               {CENTER_TEXT, ScreenText::kAlignMiddle, 1},
               {RIGHT_TEXT, ScreenText::kAlignEnd, 2}};
  for (const auto& c : cases) {
    int width = 0, height = 0;
    const std::vector<ScreenText> texts = texts_after([&] {
      setviewport(50, 60, 400, 300, 1);
      settextstyle(TRIPLEX_FONT, HORIZ_DIR, 1);
      settextjustify(c.horiz, TOP_TEXT);
      outtextxy(150, 40, "Set here");
      width = textwidth("Set here"), height = textheight("Set here");
    });
    ASSERT_EQ(texts.size(), 1u) << c.horiz;
    EXPECT_EQ(texts[0].align, c.align);
    EXPECT_EQ(texts[0].set_x, 50 + 150 - c.left_of_point * width / 2) << c.horiz;
    EXPECT_EQ(texts[0].set_y, 60 + 40) << c.horiz;
    EXPECT_EQ(texts[0].set_width, width);
    EXPECT_EQ(texts[0].set_height, height);
  }
}

// However many texts are drawn between two pictures, few are kept: one per
// place, and of many places the latest.
TEST(TextRecords, KeptWithinBounds) {
  const std::vector<ScreenText> texts = texts_after([] {
    for (int i = 0; i < 5000; ++i) outtextxy(300, 200, std::to_string(i % 10).c_str());
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 80; ++x) outtextxy(x * 8, y * 8, "#");
  });
  EXPECT_LE(texts.size(), 1000u);
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back().x, 79 * 8);
  EXPECT_EQ(texts.back().y, 59 * 8);
}

}  // namespace
