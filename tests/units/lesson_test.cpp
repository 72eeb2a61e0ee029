// The lesson above the screen: whole runs with and without it, frame by
// frame. The screen's own pixels never change; each correction is told
// below the panel and ringed at its point; the end draws the boundary the
// weights make; the screen itself is drawn the same with the lesson; and
// what the lesson says of its marks is what the picture shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "device/terminal/term_picture.h"
#include "graphic.h"
#include "percept.h"
#include "run/run.h"
#include "screen/screen.h"
#include "settings/settings.h"
#include "support/fake_device.h"
#include "support/pixels.h"
#include "support/png_io.h"
#include "support/program_run.h"
#include "support/run_program.h"
#include "support/term_screen.h"

namespace {

using platform::kScreenHeight;
using platform::kScreenWidth;
using testing_support::RunProgram;
using testing_support::TempDir;

// The lesson's colours that these checks look for.
constexpr int kDots = 2;       // green: where the unit answers +1
constexpr int kBoundary = 13;  // light magenta: the boundary beside a line drawn off it
constexpr int kRing = 14;      // yellow: the corrected point
constexpr int kLearned = 11;   // light cyan: the learned boundary and the claim
constexpr int kWhite = 15;
constexpr int kScale = 7;  // light grey: the scale and the marks of hidden points

// A frame file of the screen's size as palette indices.
std::vector<int> Indices(const std::string& path) {
  std::vector<int> out = testing_support::ReadIndices(path);
  EXPECT_EQ(out.size(), static_cast<size_t>(kScreenWidth) * kScreenHeight) << path;
  out.resize(static_cast<size_t>(kScreenWidth) * kScreenHeight, -1);
  return out;
}

std::string FrameName(int n) {
  char name[32];
  std::snprintf(name, sizeof name, "/frame-%04d.png", n);
  return name;
}

// Where the panel is, as the program lays it out.
struct Panel {
  int left, top, right, bottom;
  int X(float x) const { return left + PixelX(x, right - left); }
  int Y(float y) const { return top + PixelY(y, bottom - top); }
};

Panel LaidOut() {
  testing_support::InstallFake();
  Initialize();
  ThisWindow("Neural Net Simulation");
  makegraph();
  closegraph();
  return {graph.left, graph.top, graph.right, graph.bottom};
}

// The legend's place: left of the panel, under the counters.
bool InLegend(const Panel& panel, int x, int y) {
  return x < panel.left && y > panel.top + 145 && y <= panel.bottom + 8;
}

struct Px {
  int x, y;
};

// The pixels of a colour strictly inside the panel's frame; with `unless`,
// only those not of that colour in the picture `unless`.
std::vector<Px> Inside(const Panel& panel, const std::vector<int>& frame, int color,
                       const std::vector<int>* unless = nullptr) {
  std::vector<Px> found;
  for (int y = panel.top + 1; y < panel.bottom; y++)
    for (int x = panel.left + 1; x < panel.right; x++) {
      const size_t i = static_cast<size_t>(y) * kScreenWidth + x;
      if (frame[i] == color && !(unless && (*unless)[i] == color)) found.push_back({x, y});
    }
  return found;
}

// A line through pixels, fitted by least squares across it: a point on it
// and its direction.
struct Fit {
  double cx = 0, cy = 0, dx = 1, dy = 0;
  // How far a pixel lies from the line, signed: positive on its left as
  // the direction runs (upwards on the screen for a left-to-right line).
  double Across(double x, double y) const { return (x - cx) * dy - (y - cy) * dx; }
  // |rise / run| on the screen.
  double Steepness() const { return std::fabs(dy) / std::max(std::fabs(dx), 1e-12); }
};

Fit FitLine(const std::vector<Px>& pixels) {
  Fit f;
  for (const Px& p : pixels) f.cx += p.x, f.cy += p.y;
  f.cx /= pixels.size();
  f.cy /= pixels.size();
  double sxx = 0, syy = 0, sxy = 0;
  for (const Px& p : pixels) {
    sxx += (p.x - f.cx) * (p.x - f.cx);
    syy += (p.y - f.cy) * (p.y - f.cy);
    sxy += (p.x - f.cx) * (p.y - f.cy);
  }
  const double angle = 0.5 * std::atan2(2 * sxy, sxx - syy);
  f.dx = std::cos(angle);
  f.dy = std::sin(angle);
  if (f.dx < 0 || (f.dx == 0 && f.dy > 0)) f.dx = -f.dx, f.dy = -f.dy;
  return f;
}

// How the dots lie about a line: on the side most of them are, and how many
// lie more than 1.5 pixels across it on the other.
struct Sides {
  int left = 0, right = 0, astray = 0;
  bool left_side() const { return left >= right; }
};

Sides SidesOf(const std::vector<Px>& dots, const Fit& line) {
  Sides s;
  for (const Px& d : dots) (line.Across(d.x, d.y) > 0 ? s.left : s.right)++;
  for (const Px& d : dots) {
    const double across = line.Across(d.x, d.y);
    s.astray += s.left_side() ? across < -1.5 : across > 1.5;
  }
  return s;
}

// A whole run with the lesson and the same run without it, their frames and
// the lesson run's log; and a lesson run ended by Esc at its eighth pause.
class Lesson : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    const std::string keys(16, ' ');
    const auto plain =
        RunProgram(keys, {{"PERCEPT_VIDEO", "headless"}}, "", {"--frames=" + *dir_ / "plain"});
    const auto lesson =
        RunProgram(keys, {{"PERCEPT_VIDEO", "headless"}}, "",
                   {"--lesson", "--frames=" + *dir_ / "lesson", "--trace=" + *dir_ / "run.csv"});
    const auto stopped = RunProgram(std::string(7, ' ') + "\x1b", {{"PERCEPT_VIDEO", "headless"}},
                                    "", {"--lesson", "--frames=" + *dir_ / "stopped"});
    ASSERT_EQ(plain.status, 0) << plain.out << plain.err;
    ASSERT_EQ(lesson.status, 0) << lesson.out << lesson.err;
    ASSERT_EQ(stopped.status, 1) << stopped.out << stopped.err;
  }
  static void TearDownTestSuite() { delete dir_; }

  static std::vector<int> Plain(int n) { return Indices(dir_->path() + "/plain" + FrameName(n)); }
  static std::vector<int> Taught(int n) { return Indices(dir_->path() + "/lesson" + FrameName(n)); }
  // The log's corrections, each split in its fields.
  static std::vector<std::vector<std::string>> Corrections() {
    std::vector<std::vector<std::string>> rows;
    const std::vector<std::string> lines =
        testing_support::Split(testing_support::Slurp(*dir_ / "run.csv"), '\n');
    for (size_t i = 1; i < lines.size(); i++) rows.push_back(testing_support::Split(lines[i], ','));
    return rows;
  }

  static TempDir* dir_;
};
TempDir* Lesson::dir_ = nullptr;

// Every pixel the screen lights is as it was; the layer shows only on the
// screen's background, and never in the screen's colours.
TEST_F(Lesson, TheScreenShowsThroughUnchanged) {
  const Panel panel = LaidOut();
  for (int n = 1; n <= 17; n++) {
    SCOPED_TRACE("frame " + std::to_string(n));
    const std::vector<int> plain = Plain(n), taught = Taught(n);
    int changed = 0, foreign = 0, shown = 0;
    for (size_t i = 0; i < plain.size(); i++) {
      if (plain[i] != 0) {
        changed += taught[i] != plain[i];
      } else if (taught[i] != 0) {
        shown++;
        const int x = static_cast<int>(i % kScreenWidth), y = static_cast<int>(i / kScreenWidth);
        const bool letter = taught[i] == kWhite && InLegend(panel, x, y);
        foreign += (taught[i] < 1 || taught[i] > 14) && !letter;
      }
    }
    EXPECT_EQ(changed, 0) << "pixels of the screen changed";
    EXPECT_EQ(foreign, 0) << "lesson pixels not in colours 1 to 14 (but the legend's letters)";
    EXPECT_GT(shown, 0) << "no lesson at all";
  }
}

// The picture after correction k is frame k + 2: its story below the panel
// is new, and its point alone is ringed.
TEST_F(Lesson, EachCorrectionIsToldBelowThePanelAndRingedAtItsPoint) {
  const Panel panel = LaidOut();
  const auto corrections = Corrections();
  ASSERT_EQ(corrections.size(), 14u);
  // Under the panel's frame, above the status line.
  const int story_top = panel.bottom + 2, story_bottom = kScreenHeight - 14;
  for (size_t k = 0; k < corrections.size(); k++) {
    const int n = static_cast<int>(k) + 3;
    SCOPED_TRACE("correction " + std::to_string(k + 1) + ", frame " + std::to_string(n));
    const std::vector<int> now = Taught(n), before = Taught(n - 1);
    int told = 0, retold = 0;
    for (int y = story_top; y < story_bottom; y++)
      for (int x = 0; x < kScreenWidth; x++) {
        const size_t i = static_cast<size_t>(y) * kScreenWidth + x;
        told += now[i] >= 1 && now[i] <= 14;
        retold += now[i] != before[i];
      }
    EXPECT_GT(told, 0) << "nothing told below the panel";
    EXPECT_GT(retold, 0) << "the story below the panel is the one before";

    const int cx = panel.X(std::stof(corrections[k][2]));
    const int cy = panel.Y(std::stof(corrections[k][3]));
    int near = 0, far = 0;
    for (int y = panel.top; y <= panel.bottom; y++)
      for (int x = panel.left; x <= panel.right; x++) {
        if (now[static_cast<size_t>(y) * kScreenWidth + x] != kRing) continue;
        (std::abs(x - cx) <= 14 && std::abs(y - cy) <= 14 ? near : far)++;
      }
    EXPECT_GE(near, 20) << "no ring at (" << cx << ", " << cy << ")";
    EXPECT_EQ(far, 0) << "ring colour away from the corrected point";
  }
}

// The last picture: the boundary w0 x + w1 y + threshold = 0 of the final
// weights, from the top of the data square to its bottom, and nothing else
// in its colour inside the panel.
TEST_F(Lesson, TheEndDrawsTheLearnedBoundaryAcrossThePanel) {
  const Panel panel = LaidOut();
  const auto last = Corrections().back();
  const float w0 = std::stof(last[9]), w1 = std::stof(last[10]), t = std::stof(last[11]);
  const std::vector<int> end = Taught(17);
  auto lit = [&](int x, int y) {
    for (int dy = -2; dy <= 2; dy++)
      for (int dx = -2; dx <= 2; dx++)
        if (end[static_cast<size_t>(y + dy) * kScreenWidth + x + dx] == kLearned) return true;
    return false;
  };
  // Points of the boundary, in pixels, a little beyond the square too.
  std::vector<std::array<int, 2>> boundary;
  for (float y = -70; y <= 70; y += 0.25f) {
    const float x = -(w1 * y + t) / w0;
    boundary.push_back({panel.X(x), panel.Y(y)});
  }
  int missing = 0;
  for (const auto& p : boundary)
    if (p[1] >= panel.Y(60) && p[1] <= panel.Y(-60)) missing += !lit(p[0], p[1]);
  EXPECT_EQ(missing, 0) << "points of the boundary not drawn";
  int astray = 0, drawn = 0;
  for (int y = panel.top + 1; y < panel.bottom; y++)
    for (int x = panel.left + 1; x < panel.right; x++) {
      if (end[static_cast<size_t>(y) * kScreenWidth + x] != kLearned) continue;
      drawn++;
      bool on = false;
      for (const auto& p : boundary)
        on = on || (std::abs(p[0] - x) <= 2 && std::abs(p[1] - y) <= 2);
      astray += !on;
    }
  EXPECT_GT(drawn, panel.Y(-60) - panel.Y(60)) << "the boundary spans the panel";
  EXPECT_EQ(astray, 0) << "pixels in the boundary's colour off it";
}

// At every pause the dots lie on one side of the line drawn: none more than
// 1.5 pixels across it, but where the boundary is drawn beside it, and then
// none across the boundary. At the end, none across the learned boundary.
TEST_F(Lesson, TheDotsLieOnOneSideOfTheLineShown) {
  const Panel panel = LaidOut();
  const std::vector<int> points = Plain(1);
  int drawn_beside = 0;
  for (int n = 2; n <= 17; n++) {
    SCOPED_TRACE("frame " + std::to_string(n));
    const std::vector<int> taught = Taught(n), plain = Plain(n);
    const std::vector<Px> dots = Inside(panel, taught, kDots);
    ASSERT_GT(dots.size(), 100u);
    if (n == 17) {
      const std::vector<Px> learned = Inside(panel, taught, kLearned);
      ASSERT_GT(learned.size(), 100u);
      EXPECT_EQ(SidesOf(dots, FitLine(learned)).astray, 0) << "dots across the learned boundary";
      continue;
    }
    const std::vector<Px> white = Inside(panel, plain, kWhite, &points);
    ASSERT_GT(white.size(), 50u) << "the line drawn";
    const std::vector<Px> beside = Inside(panel, taught, kBoundary);
    const int astray = SidesOf(dots, FitLine(white)).astray;
    if (beside.empty()) {
      EXPECT_EQ(astray, 0) << "dots across the white line, and no boundary beside it";
      continue;
    }
    drawn_beside++;
    EXPECT_GT(astray, 0) << "the boundary drawn beside a line that is not off it";
    EXPECT_EQ(SidesOf(dots, FitLine(beside)).astray, 0) << "dots across the boundary";
  }
  // The starting line is the one drawn off the boundary (its b has the
  // other sign); the corrections' lines lie within a pixel of theirs.
  EXPECT_EQ(drawn_beside, 1);
  EXPECT_FALSE(Inside(panel, Taught(2), kBoundary).empty());
}

// The legend's O and X are the panel's: white, and the same shapes.
TEST_F(Lesson, TheLegendShowsTheLettersAsThePanelDrawsThem) {
  const Panel panel = LaidOut();
  // Each shape as its pixels' offsets from its box's corner.
  using Shape = std::vector<std::pair<int, int>>;
  auto shape = [](const std::vector<int>& frame, int left, int top, int right, int bottom,
                  const std::vector<int>* unless) {
    std::vector<Px> lit;
    for (int y = top; y <= bottom; y++)
      for (int x = left; x <= right; x++) {
        const size_t i = static_cast<size_t>(y) * kScreenWidth + x;
        if (frame[i] == kWhite && (!unless || (*unless)[i] != kWhite)) lit.push_back({x, y});
      }
    Shape out;
    if (lit.empty()) return out;
    int x0 = lit[0].x, y0 = lit[0].y;
    for (const Px& p : lit) x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
    for (const Px& p : lit) out.emplace_back(p.x - x0, p.y - y0);
    std::sort(out.begin(), out.end());
    return out;
  };
  const std::vector<int> plain = Plain(1);
  // An O and an X of the panel clear of the axes: (40, 30) and (-25, -15).
  const Shape o =
      shape(plain, panel.X(40) - 8, panel.Y(30) - 8, panel.X(40) + 8, panel.Y(30) + 8, nullptr);
  const Shape x =
      shape(plain, panel.X(-25) - 8, panel.Y(-15) - 8, panel.X(-25) + 8, panel.Y(-15) + 8, nullptr);
  ASSERT_FALSE(o.empty());
  ASSERT_FALSE(x.empty());
  for (int n : {1, 2, 9, 17}) {
    SCOPED_TRACE("frame " + std::to_string(n));
    const std::vector<int> taught = Taught(n), screen = Plain(n);
    // The legend's white, in its first row: the O, then the X after it.
    int first = -1;
    for (int y = panel.top + 146; y <= panel.bottom + 8 && first < 0; y++)
      for (int px = 0; px < panel.left && first < 0; px++)
        if (taught[static_cast<size_t>(y) * kScreenWidth + px] == kWhite &&
            screen[static_cast<size_t>(y) * kScreenWidth + px] != kWhite)
          first = y;
    ASSERT_GE(first, 0) << "no white letter in the legend";
    EXPECT_EQ(shape(taught, 0, first, 40, first + 11, &screen), o);
    EXPECT_EQ(shape(taught, 41, first, panel.left - 1, first + 11, &screen), x);
  }
}

// The pictures of a whole lesson run in process, as the device is given
// them: what is seen, and the texts on it.
struct Shot {
  std::vector<int> seen;
  std::vector<platform::ScreenText> texts;
  // The text that starts so, or "".
  std::string Text(const std::string& start) const {
    for (const auto& t : texts)
      if (t.text.rfind(start, 0) == 0) return t.text;
    return "";
  }
};

std::vector<Shot> SeenRun(const Training& training = {}, int keys = 16) {
  platform::Settings settings;
  settings.lesson = true;
  std::vector<Shot> shots;
  testing_support::RunInProcess(
      settings, keys,
      [&](const testing_support::FakeLog& log) {
        shots.push_back({{log.last.begin(), log.last.end()}, log.texts});
      },
      false, training);
  return shots;
}

// A run of one pass from these starting weights, every pause answered.
std::vector<Shot> SeenFrom(float w0, float w1, float threshold) {
  Training e;
  e.start_given = true;
  e.start[0] = w0, e.start[1] = w1, e.start[2] = threshold;
  e.passes = 1;
  return SeenRun(e, 100);
}

// Where the dots lie about a line, as seen: above or below it, or right or
// left of it for a line steeper than one pixel up for one across.
std::string SideSeen(const std::vector<Px>& dots, const Fit& line) {
  int above = 0, right = 0;
  for (const Px& d : dots) {
    above += d.y < line.cy + (d.x - line.cx) * line.dy / line.dx;
    right += d.x > line.cx + (d.y - line.cy) * line.dx / line.dy;
  }
  const int half = static_cast<int>(dots.size()) / 2;
  if (line.Steepness() <= 1) return above > half ? "above" : "below";
  return right > half ? "right of" : "left of";
}

// The sentence "+1 side (green): ..." at every pause and at the end names the
// side where the dots are, as seen against the line it names; it says
// "flipped" exactly where less than half of the dots were there before.
// The corrections are the log's.
TEST_F(Lesson, TheSideIsNamedAsSeenAndFlippedOnlyWhereItMovedOver) {
  const Panel panel = LaidOut();
  const auto corrections = Corrections();
  ASSERT_EQ(corrections.size(), 14u);
  const std::vector<Shot> shots = SeenRun();
  ASSERT_EQ(shots.size(), 17u);
  const std::vector<int>& points = shots[0].seen;
  int flips = 0;
  for (size_t n = 1; n < shots.size(); n++) {
    const Shot& shot = shots[n];
    const bool end = n == 16, correction = !end && n >= 2;
    SCOPED_TRACE("picture " + std::to_string(n + 1));
    if (correction) {
      const auto& c = corrections[n - 2];
      EXPECT_EQ(shot.Text("Correction " + std::to_string(n - 1) + ", pass " + c[0] + ": point " +
                          std::to_string(std::stoi(c[1]) + 1) + " "),
                shot.Text("Correction "))
          << "the log's correction";
    }
    const std::string said = shot.Text("+1 side (green): ");
    ASSERT_FALSE(said.empty());
    const bool of_boundary = said.find("the boundary") != std::string::npos;
    const std::vector<Px> line = of_boundary ? Inside(panel, shot.seen, kBoundary)
                                 : end       ? Inside(panel, shot.seen, kLearned)
                                             : Inside(panel, shot.seen, kWhite, &points);
    ASSERT_GT(line.size(), 50u) << said;
    const std::vector<Px> dots = Inside(panel, shot.seen, kDots);
    const std::string side = SideSeen(dots, FitLine(line));
    bool flipped = false;
    if (correction) {
      const std::vector<int>& before = shots[n - 1].seen;
      int both = 0;
      for (const Px& d : dots)
        both += before[static_cast<size_t>(d.y) * kScreenWidth + d.x] == kDots;
      flipped = 2 * both < static_cast<int>(dots.size());
    }
    flips += flipped;
    EXPECT_EQ(said, "+1 side (green): " + side + (of_boundary ? " the boundary" : " the line") +
                        (flipped ? ", flipped" : ""));
  }
  // The README's figures: how often w1 changes sign (the log's count) and
  // how often the +1 side moves over (the pictures').
  int sign_changes = 0;
  for (const auto& c : corrections) sign_changes += (std::stof(c[7]) > 0) != (std::stof(c[10]) > 0);
  std::string readme = testing_support::Slurp(std::string(PERCEPT_TEST_DATA) + "/../../README.md");
  std::replace(readme.begin(), readme.end(), '\n', ' ');
  std::smatch figures;
  ASSERT_TRUE(std::regex_search(
      readme, figures,
      std::regex(
          R"(changes sign on (\d+) of the (\d+) corrections, yet the \+1 side moves over at only (\d+))")))
      << "the README's figures";
  EXPECT_EQ(std::stoi(figures[1]), sign_changes);
  EXPECT_EQ(std::stoul(figures[2]), corrections.size());
  EXPECT_EQ(std::stoi(figures[3]), flips);
}

// The end names the pass that made no correction and the counter beside it
// as the screen shows them: "#of Itterations" at 8, the pass after the
// log's last correction's.
TEST_F(Lesson, TheEndSaysWhatTheCounterShows) {
  const std::vector<Shot> shots = SeenRun();
  ASSERT_EQ(shots.size(), 17u);
  const Shot& end = shots.back();
  // The counter: the number drawn on the row of its label.
  std::string counter;
  int label_y = -1;
  for (const auto& t : end.texts)
    if (t.text == "#of Itterations") label_y = t.y;
  for (const auto& t : end.texts)
    if (std::abs(t.y - label_y) <= 2 && !t.text.empty() &&
        t.text.find_first_not_of("0123456789") == std::string::npos)
      counter = t.text;
  ASSERT_EQ(counter, "8");
  const std::string pass = std::to_string(std::stoi(Corrections().back()[0]) + 1);
  EXPECT_EQ(end.Text("Learned: "), "Learned: all 10 points right on pass " + pass + ", after " +
                                       std::to_string(Corrections().size()) + " corrections");
  EXPECT_EQ(end.Text("#of Itterations shows"),
            "#of Itterations shows " + counter + ": it counted on as pass " + pass + " ended");
}

// What was learned is said only after a whole run: not after Esc, whose
// last picture still shows the lesson as it stood.
TEST_F(Lesson, OnlyAWholeRunClaimsWhatWasLearned) {
  auto count = [](const std::vector<int>& frame, int color) {
    int n = 0;
    for (int c : frame) n += c == color;
    return n;
  };
  EXPECT_GT(count(Taught(17), kLearned), 0);
  const std::vector<int> stopped = Indices(dir_->path() + "/stopped" + FrameName(9));
  EXPECT_EQ(count(stopped, kLearned), 0);
  EXPECT_GT(count(stopped, kRing), 0) << "the last correction is still told";
}

// A weight just below zero reads 0.00, without a minus: in the weights, in
// the line's terms, anywhere the lesson gives two decimals.
TEST(LessonWords, AZeroIsSaidWithoutAMinus) {
  const std::vector<Shot> shots = SeenFrom(0.004f, 1, -0.004f);
  ASSERT_GE(shots.size(), 2u);
  EXPECT_EQ(shots[0].Text("Starting weights: "),
            "Starting weights: w0 = 0.00, w1 = 1.00, threshold = 0.00");
  EXPECT_EQ(shots[1].Text("Line drawn"), "Line drawn: y = 0.00 x + 0.00");
  const std::regex minus_zero(R"(-0\.00(?![0-9]))");
  for (const Shot& shot : shots)
    for (const auto& t : shot.texts) EXPECT_FALSE(std::regex_search(t.text, minus_zero)) << t.text;
}

// The boundary is drawn beside the line, and named, only where the line
// drawn is more than a pixel off it, measured across the lines. The
// starting line y = m x + threshold / w1 lies off its boundary
// y = m x - threshold / w1 by as much as the threshold makes it.
TEST(LessonBoundary, IsDrawnBesideTheLineOnlyWhereItIsMoreThanAPixelOff) {
  const Panel panel = LaidOut();
  const int width = panel.right - panel.left, height = panel.bottom - panel.top;
  // Data units a pixel, each way.
  const double per_x = 120.0 / (PixelX(60, width) - PixelX(-60, width));
  const double per_y = 120.0 / (PixelY(-60, height) - PixelY(60, height));
  struct Case {
    float w0;      // with w1 = 1: the slope's negation
    double apart;  // pixels across from the line drawn to the boundary
    bool beside;
  };
  const Case cases[] = {{0, 0.8, false}, {0, 1.25, true}, {0, 6, true},
                        {3, 0.8, false}, {3, 1.25, true}, {-0.5f, 1.25, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE("w0 " + std::to_string(c.w0) + ", " + std::to_string(c.apart) + " pixels");
    // The two lines are 2 threshold apart in data y; across them, that in
    // pixels times the cosine of the line's angle on the screen.
    const double along = 1 / per_x, up = -c.w0 / per_y;
    const double cosine = along / std::hypot(along, up);
    const float threshold = static_cast<float>(c.apart * per_y / (2 * cosine));
    const std::vector<Shot> shots = SeenFrom(c.w0, 1, threshold);
    ASSERT_GE(shots.size(), 2u);
    const Shot& start = shots[1];
    EXPECT_EQ(!start.Text("Boundary (magenta): ").empty(), c.beside);
    EXPECT_EQ(Inside(panel, start.seen, kBoundary).empty(), !c.beside);
  }
}

// Esc ends on the picture it was pressed at, the lesson as it stood there
// with one line more, where the picture had none: before training, on the
// starting line and at a correction.
TEST_F(Lesson, EscEndsOnThePictureItWasPressedAt) {
  for (int pause : {1, 2, 8}) {
    SCOPED_TRACE("Esc at pause " + std::to_string(pause));
    const std::string frames = *dir_ / ("esc-" + std::to_string(pause));
    const auto r = RunProgram(std::string(pause - 1, ' ') + "\x1b", {{"PERCEPT_VIDEO", "headless"}},
                              "", {"--lesson", "--frames=" + frames});
    ASSERT_EQ(r.status, 1) << r.out << r.err;
    const std::vector<int> stopped = Indices(frames + FrameName(pause + 1)), at = Taught(pause);
    int top = kScreenHeight, bottom = -1, over = 0;
    for (size_t i = 0; i < at.size(); i++) {
      if (stopped[i] == at[i]) continue;
      const int y = static_cast<int>(i / kScreenWidth);
      top = std::min(top, y), bottom = std::max(bottom, y);
      over += at[i] != 0;
    }
    ASSERT_GE(bottom, 0) << "no line added";
    EXPECT_LT(bottom - top, 8) << "more than one line of text changed";
    EXPECT_EQ(over, 0) << "drawn over what the picture showed";
  }
}

// What a terminal of 80 x 24 shows of a picture in symbols, its texts as
// characters: each row as text, a symbol as '~'.
std::vector<std::string> TerminalRows(const Shot& shot) {
  const platform::TermSize size{80, 24};
  platform::Picture picture(platform::PictureMode::kSymbols);
  picture.set_geometry(platform::fit_picture(size, platform::PictureMode::kSymbols));
  const std::vector<uint8_t> seen(shot.seen.begin(), shot.seen.end());
  std::string out;
  picture.update(seen.data(), true, &out, &shot.texts);
  testing_support::TermScreen term(size.cols, size.rows);
  term.play(out);
  std::vector<std::string> rows(size.rows);
  for (int r = 0; r < size.rows; ++r)
    for (int c = 0; c < size.cols; ++c) {
      const uint32_t g = term.cells().at(c, r).glyph;
      rows[r] += g < 0x80 ? static_cast<char>(g) : '~';
    }
  return rows;
}

// The legend names each mark by the colour it is drawn in, the way every
// surface shows it (a window's dots are a terminal's tinted cells, a ring
// its letter on that colour), and each of its lines reads whole in a
// terminal of 80 x 24: through a run that learns and at the end of one
// that does not.
TEST(LessonLegend, NamesEachMarkByItsColourAndReadsWholeInATerminal) {
  const Panel panel = LaidOut();
  const char* const names[15] = {"",     "blue", "green", "cyan", "red", "magenta", "brown", "grey",
                                 "grey", "blue", "green", "cyan", "red", "magenta", "yellow"};
  Training xor_set;
  const int places[4][3] = {{-30, -30, -1}, {30, 30, -1}, {-30, 30, 1}, {30, -30, 1}};
  for (const auto& p : places) xor_set.points.push_back({p[0], p[1], p[2]});
  xor_set.passes = 5;
  std::vector<Shot> shots = SeenRun();
  shots.push_back(SeenRun(xor_set, 100).back());
  std::set<std::string> said;
  for (size_t n = 0; n < shots.size(); n++) {
    SCOPED_TRACE("picture " + std::to_string(n + 1));
    std::string rows;
    for (const std::string& row : TerminalRows(shots[n])) rows += row + "\n";
    for (const auto& t : shots[n].texts) {
      // The legend's lines: the layer's words left of the panel, under the
      // counters.
      if (!InLegend(panel, t.x, t.y) || t.y >= panel.bottom || t.color < 1 || t.color > 14)
        continue;
      said.insert(t.text);
      if (t.text.rfind("= ", 0) != 0) {
        EXPECT_EQ(t.text.substr(0, t.text.find(':')), names[t.color]) << t.text;
      }
      EXPECT_NE(rows.find(t.text), std::string::npos) << t.text << " in\n" << rows;
    }
  }
  for (const char* mark : {"green: ", "yellow: ", "cyan: ", "blue: ", "magenta: "})
    EXPECT_TRUE(std::any_of(said.begin(), said.end(),
                            [&](const std::string& s) { return s.rfind(mark, 0) == 0; }))
        << "no " << mark << "mark in the legend";
}

// The panel's scale: at every picture a tick across each axis every 20
// units (the axes' ends at -60 and 60); the numbers -60 ... 60 along the panel's bottom edge under
// the x ticks and along its left edge beside the y ones, whole where the screen draws no line over
// them (before training and at the end).
TEST_F(Lesson, ThePanelHasAScaleEveryTwentyUnits) {
  const Panel panel = LaidOut();
  const int ax = panel.left + (panel.right - panel.left) / 2;
  const int ay = panel.top + (panel.bottom - panel.top) / 2;
  const std::vector<Shot> shots = SeenRun();
  ASSERT_EQ(shots.size(), 17u);
  for (size_t n = 0; n < shots.size(); n++) {
    SCOPED_TRACE("picture " + std::to_string(n + 1));
    const Shot& shot = shots[n];
    const std::vector<int> plain = Plain(static_cast<int>(n) + 1);
    // A tick's pixel beside its axis, where the screen leaves it to it.
    auto ticked = [&](int x, int y) {
      const size_t i = static_cast<size_t>(y) * kScreenWidth + x;
      return plain[i] != 0 || shot.seen[i] == kScale;
    };
    for (int v = -60; v <= 60; v += 20) {
      SCOPED_TRACE(v);
      const int tick_x = panel.X(static_cast<float>(v)), tick_y = panel.Y(static_cast<float>(v));
      for (int d = 1; d <= 3 && v != 0 && std::abs(v) != 60; d++) {
        EXPECT_TRUE(ticked(tick_x, ay - d) && ticked(tick_x, ay + d)) << "x tick";
        EXPECT_TRUE(ticked(ax - d, tick_y) && ticked(ax + d, tick_y)) << "y tick";
      }
      if (n != 0 && n != shots.size() - 1) continue;
      std::vector<const platform::ScreenText*> numbers;
      for (const auto& t : shot.texts)
        if (t.text == std::to_string(v) && t.color == kScale) numbers.push_back(&t);
      // Along the bottom edge, centred under the tick but inside the panel.
      const auto under = std::find_if(numbers.begin(), numbers.end(), [&](const auto* t) {
        return t->y + t->height >= panel.bottom - 2 && t->y + t->height < panel.bottom;
      });
      ASSERT_NE(under, numbers.end()) << "no number along the bottom";
      EXPECT_LE(std::abs((*under)->x + (*under)->width / 2 - tick_x), std::abs(v) == 60 ? 14 : 1);
      EXPECT_GT((*under)->x, panel.left);
      EXPECT_LT((*under)->x + (*under)->width, panel.right);
      if (v == 0) continue;
      // Along the left edge, beside the tick (the -60 clear of the corner).
      const auto beside = std::find_if(numbers.begin(), numbers.end(), [&](const auto* t) {
        return t->x > panel.left && t->x <= panel.left + 4;
      });
      ASSERT_NE(beside, numbers.end()) << "no number along the left edge";
      EXPECT_LE(std::abs((*beside)->y + (*beside)->height / 2 - tick_y), v == -60 ? 10 : 1);
    }
  }
}

// A point whose letter the screen draws over an axis or over another
// point's keeps a mark of its own, a box round it, and where points share
// a place their number stands beside it; the legend says what the boxes
// are. A point clear of both has none.
TEST(LessonPoints, HiddenPointsKeepAMark) {
  const Panel panel = LaidOut();
  struct Case {
    int x, y;
    bool marked;
    const char* count;  // the number beside a shared place, or ""
  };
  const Case cases[] = {{0, 30, true, ""},   {20, 20, true, "2"}, {-30, -30, true, "2"},
                        {30, -40, true, ""}, {32, -40, true, ""}, {-40, 20, false, ""},
                        {40, 40, false, ""}};
  // Two points at (20, 20) of one class, two at (-30, -30) of both, and two
  // so close their letters meet.
  Training training;
  training.points = {{0, 30, 1},    {20, 20, 1},  {20, 20, 1},   {-30, -30, -1}, {-30, -30, 1},
                     {30, -40, -1}, {31, -40, 1}, {-40, 20, -1}, {40, 40, 1}};
  training.passes = 1;
  const std::vector<Shot> shots = SeenRun(training, 100);
  ASSERT_GE(shots.size(), 2u);
  for (const Shot* shot : {&shots.front(), &shots.back()}) {
    for (const Case& c : cases) {
      SCOPED_TRACE("(" + std::to_string(c.x) + ", " + std::to_string(c.y) + ")");
      const int cx = panel.X(static_cast<float>(c.x)), cy = panel.Y(static_cast<float>(c.y));
      // The box: grey 5 to 9 pixels out from the letter's centre, on two
      // sides at least (an axis runs through the other two).
      int sides = 0;
      for (const auto& d : {std::array<int, 2>{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
        bool grey = false;
        for (int r = 5; r <= 9; r++)
          grey = grey ||
                 shot->seen[static_cast<size_t>(cy + d[1] * r) * kScreenWidth + cx + d[0] * r] ==
                     kScale;
        sides += grey;
      }
      if (c.marked)
        EXPECT_GE(sides, 2) << "no box round it";
      else
        EXPECT_EQ(sides, 0) << "a box round a point in plain sight";
      bool counted = false;
      for (const auto& t : shot->texts)
        counted = counted || (t.text == std::string(c.count) && t.color == kScale &&
                              std::abs(t.x - cx) < 16 && std::abs(t.y - cy) < 16);
      EXPECT_EQ(counted, *c.count != 0) << "the number of points at the place";
    }
    EXPECT_EQ(shot->Text("grey: "), "grey: hidden points");
  }
}

// The chart at the end of a run: a bar for each pass, or for each round
// number of passes when there are more than 16, as the title says; each
// bar as high as its corrections in the log, the tallest the most, and the
// passes from 1 to the last under its ends.
TEST(LessonChart, ItsBarsAreTheLogsCorrectionsPerPass) {
  const Panel panel = LaidOut();
  struct Case {
    const char* name;
    std::vector<TrainingPoint> points;  // none: the program's ten
    int per_bar, passes;
  };
  std::vector<TrainingPoint> narrow;
  for (const std::string& line : testing_support::Split(
           testing_support::Slurp(std::string(PERCEPT_TEST_DATA) + "/../../examples/narrow.csv"),
           '\n')) {
    int x, y, cls;
    if (std::sscanf(line.c_str(), "%d,%d,%d", &x, &y, &cls) == 3) narrow.push_back({x, y, cls});
  }
  const Case cases[] = {{"the ten", {}, 1, 7}, {"narrow", narrow, 5, 42}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir dir;
    platform::Settings settings;
    settings.lesson = true;
    settings.trace = dir / "run.csv";
    Training training;
    training.points = c.points;
    Shot end;
    testing_support::RunInProcess(
        settings, 1000,
        [&](const testing_support::FakeLog& log) {
          end = {{log.last.begin(), log.last.end()}, log.texts};
        },
        false, training);
    // The log's corrections, pass by pass, in bars of per_bar passes.
    std::vector<int> bars((c.passes + c.per_bar - 1) / c.per_bar, 0);
    const auto lines = testing_support::Split(testing_support::Slurp(dir / "run.csv"), '\n');
    for (size_t i = 1; i < lines.size(); i++) bars.at((std::stoi(lines[i]) - 1) / c.per_bar)++;
    const int most = *std::max_element(bars.begin(), bars.end());
    // The bars as drawn: each column of the corrections' colour left of the
    // panel, above "Training Tests", and its height.
    std::vector<std::array<int, 2>> drawn;
    for (int x = 0; x < panel.left; x++) {
      int high = 0;
      for (int y = 0; y < panel.top + 60; y++)
        high += end.seen[static_cast<size_t>(y) * kScreenWidth + x] == kRing;
      if (high > 0) drawn.push_back({x, high});
    }
    std::vector<size_t> shown;  // the bars with corrections
    for (size_t i = 0; i < bars.size(); i++)
      if (bars[i] > 0) shown.push_back(i);
    ASSERT_EQ(drawn.size(), shown.size());
    const int tallest = std::max_element(drawn.begin(), drawn.end(), [](auto a, auto b) {
                          return a[1] < b[1];
                        })->at(1);
    const double slot = 1.0 * (drawn.back()[0] - drawn.front()[0]) /
                        static_cast<double>(shown.back() - shown.front());
    for (size_t k = 0; k < shown.size(); k++) {
      SCOPED_TRACE("bar " + std::to_string(shown[k] + 1));
      EXPECT_NEAR(drawn[k][1], 1.0 * tallest * bars[shown[k]] / most, 0.5);
      EXPECT_NEAR(drawn[k][0] - drawn.front()[0],
                  slot * static_cast<double>(shown[k] - shown.front()), 1.0);
    }
    EXPECT_EQ(end.Text("Corrections a "),
              c.per_bar == 1 ? "Corrections a pass" : "Corrections a bar");
    EXPECT_EQ(end.Text("a bar: "),
              c.per_bar == 1 ? "" : "a bar: " + std::to_string(c.per_bar) + " passes");
    auto said = [&](const std::string& text) {
      return std::any_of(end.texts.begin(), end.texts.end(), [&](const auto& t) {
        return t.text == text && t.x < panel.left && t.y < panel.top + 60;
      });
    };
    EXPECT_TRUE(said(std::to_string(most))) << "the most corrections";
    EXPECT_TRUE(said("1") && said(std::to_string(c.passes))) << "the first and last passes";
    // Its words read in a terminal of 80 x 24.
    std::string rows;
    for (const std::string& row : TerminalRows(end)) rows += row + "\n";
    for (const auto& t : end.texts) {
      if (t.x >= panel.left || t.y >= panel.top + 60 || t.color == kWhite) continue;
      EXPECT_NE(rows.find(t.text), std::string::npos) << t.text << " in\n" << rows;
    }
  }
}

// In process: the screen the units draw is pixel for pixel the same, pause
// by pause, with the lesson as without it, so the lesson leaves the units'
// drawing state alone.
TEST(LessonInProcess, TheUnitsDrawTheSameScreen) {
  testing_support::KeptUnit unit;
  std::vector<std::vector<uint8_t>> screens[2];
  for (int lesson = 0; lesson < 2; lesson++) {
    unit.Restore();
    platform::Settings settings;
    settings.lesson = lesson == 1;
    platform::use_settings(settings);
    testing_support::InstallFake(std::deque<int>(16, ' '),
                                 [&] { screens[lesson].push_back(testing_support::Snapshot()); });
    RunSimulation({});
  }
  platform::use_settings({});
  ASSERT_EQ(screens[0].size(), 16u);
  ASSERT_EQ(screens[1].size(), 17u) << "the last picture held for a key";
  for (size_t i = 0; i < screens[0].size(); i++)
    EXPECT_TRUE(screens[0][i] == screens[1][i]) << "pause " << i + 1;
}

}  // namespace
