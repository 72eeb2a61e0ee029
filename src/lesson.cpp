#include "lesson.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "answers.h"
#include "experiment.h"
#include "graphic.h"
#include "graphics.h"

namespace {

// The unit's answers at the dots of the +1 side, and the weights they were
// asked at.
struct Dots {
  float w[3] = {NAN, NAN, NAN};
  int width = 0, height = 0;  // the panel's
  std::vector<char> plus;
};

// What the lesson knows of one run: the unit it is of, and what it has
// seen so far.
struct LessonRun {
  explicit LessonRun(Perceptron* of = nullptr) : unit(of) {}
  Perceptron* unit;  // as LessonWatch was handed it
  int pictures = 0;  // taken so far
  int corrections = 0;
  Correction last{};
  Dots now, before;               // before: as they were before the last correction
  std::vector<int32_t> per_pass;  // the corrections of each pass so far, for the chart
  Perceptron& Unit() const { return *unit; }
};
// The picture hook and the told correction come with no state of their own
// (the drawing interface's bare hook), so the run's lesson is held here.
LessonRun g_lesson;

// The unit's weights now: w0, w1 and the threshold.
std::array<float, 3> UnitWeights(const Perceptron& unit) {
  return {unit.Weights[0], unit.Weights[1], unit.Threshold};
}

void SetUnitWeights(Perceptron& unit, const float w[3]) {
  unit.Weights[0] = w[0], unit.Weights[1] = w[1], unit.Threshold = w[2];
}

std::string Numbers(std::initializer_list<float> values) {
  std::string text;
  for (float v : values) text += (text.empty() ? "" : ",") + LogNumber(v);
  return text;
}

// The points and the starting weights, once, for a device that shows them.
void NoteStart(Perceptron& unit) {
  std::string points;
  for (int i = 0; i < RunSet().count; i++) {
    const float* row = RunSet().rows[i];
    points += (points.empty() ? "" : ";") + Numbers({row[0], row[1], row[2]});
  }
  graph_note("points", points.c_str());
  NotePanel();
  const std::array<float, 3> w = UnitWeights(unit);
  graph_note("weights", Numbers({w[0], w[1], w[2]}).c_str());
  TellAnswers(unit, RunSet());
}

// Whether the run ended with a point still wrong.
bool NotLearned() {
  return RunVerdict().judged && !RunVerdict().learned;
}

// --- The layer. ---
// Its colours are none of the screen's (0 and 15), so what the screen shows
// stays as it is: the layer shows only on the screen's background. The one
// exception is the legend's letters, white as the panel draws the points.
constexpr int kText = 7;        // light grey
constexpr int kPlusSide = 2;    // green: the dots where the unit answers +1
constexpr int kBoundary = 13;   // light magenta: the boundary, where the line drawn is off it
constexpr int kCorrected = 14;  // yellow: the point just corrected, and its story
constexpr int kLearned = 11;    // light cyan: the learned boundary
constexpr int kPoint = 15;      // white: the legend's letters
constexpr int kBest = 9;        // light blue: the best line seen, when a run did not learn
constexpr int kVerdict = 12;    // light red: a run that did not learn, and its points still wrong
constexpr int kLast = 6;        // brown: the last weights' line, when a run did not learn
constexpr int kBase = 8;        // dark grey: the chart's base line

// One text per line of the 8 x 8 font, a line to a row of a terminal
// 40 rows high, so that a device writing the texts as characters keeps them
// apart.
constexpr int kPitch = 12;
// The dots of the +1 side, one pixel in kDot x kDot.
constexpr int kDot = 4;
// The data square's edge, as the axes show it.
constexpr float kEdge = 60.0f;
// The scale: a tick every kStep data units, kTick pixels either side of
// its axis.
constexpr int kStep = 20;
constexpr int kTick = 3;

// Two decimals, an ASCII minus, and no minus on a zero.
std::string TwoDecimals(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  std::string s = text;
  if (s == "-0.00") s = "0.00";
  return s;
}

// As short as it reads: the points' whole coordinates, the rate.
std::string Compact(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  return text;
}

// " + 0.04" or " - 0.04": a term after the first.
std::string SignedTerm(double value) {
  const std::string s = TwoDecimals(value);
  return s[0] == '-' ? " - " + s.substr(1) : " + " + s;
}

// A class or an answer.
std::string ClassText(float value) {
  return value > 0 ? "+1" : "-1";
}

// Lines of text from (x, y) down.
struct Lines {
  int x, y;
  void Say(int color, const std::string& text) {
    setcolor(color);
    outtextxy(x, y, text.c_str());
    y += kPitch;
  }
  void Skip() { y += kPitch; }
};

// The panel's pixels and the data square both ways, through the screen's
// own mapping.
struct Panel {
  int width = graph.right - graph.left;
  int height = graph.bottom - graph.top;
  bool exists() const { return width > 0 && height > 0; }
  int X(float x) const { return ::PixelX(x, width); }
  int Y(float y) const { return ::PixelY(y, height); }
  // The data point at a pixel: the mapping's origin and data units a pixel.
  int x0 = exists() ? X(0) : 0, y0 = exists() ? Y(0) : 0;
  double per_x = exists() ? 2.0 * kEdge / (X(kEdge) - X(-kEdge)) : 0;
  double per_y = exists() ? 2.0 * kEdge / (Y(kEdge) - Y(-kEdge)) : 0;
  double DataX(double px) const { return (px - x0) * per_x; }
  double DataY(double py) const { return (py - y0) * per_y; }
  double PixelX(double x) const { return x / per_x + x0; }
  double PixelY(double y) const { return y / per_y + y0; }
  void Enter() const { setviewport(graph.left, graph.top, graph.right, graph.bottom, 1); }
};

// --- The unit's answers on the panel. ---

// Each dot's place, rows offset by half a step.
template <typename Visit>
void ForEachDot(const Panel& p, Visit visit) {
  for (int py = kDot / 2, row = 0; py <= p.height; py += kDot, ++row)
    for (int px = (row % 2) * kDot / 2; px <= p.width; px += kDot) visit(px, py);
}

bool SameWeights(const float a[3], const float b[3]) {
  return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

// The unit's answers at the dots, asked of it with its weights now.
Dots AskAtDots(Perceptron& unit, const Panel& p) {
  Dots dots;
  const std::array<float, 3> w = UnitWeights(unit);
  std::copy(w.begin(), w.end(), dots.w);
  dots.width = p.width;
  dots.height = p.height;
  int n = 0;
  ForEachDot(p, [&](int, int) { ++n; });
  std::vector<float> at(2 * n);
  float* next = at.data();
  ForEachDot(p, [&](int px, int py) {
    *next++ = static_cast<float>(p.DataX(px));
    *next++ = static_cast<float>(p.DataY(py));
  });
  std::vector<int> answers(n);
  UnitAnswers(unit, at.data(), n, answers.data());
  dots.plus.assign(answers.begin(), answers.end());
  for (char& plus : dots.plus) plus = plus > 0;
  return dots;
}

// The answers for the weights now, asked again only when they have changed.
const Dots& DotsNow(LessonRun& run, const Panel& p) {
  const Dots& now = run.now;
  if (!SameWeights(now.w, UnitWeights(run.Unit()).data()) || now.width != p.width ||
      now.height != p.height)
    run.now = AskAtDots(run.Unit(), p);
  return run.now;
}

int Count(const Dots& dots) {
  return static_cast<int>(std::count(dots.plus.begin(), dots.plus.end(), 1));
}

// The +1 side moved over: less than half of it was +1 before.
bool Flipped(const Dots& before, const Dots& now) {
  if (before.width != now.width || before.height != now.height) return false;
  int both = 0;
  for (size_t i = 0; i < now.plus.size(); ++i) both += now.plus[i] && before.plus[i];
  return 2 * both < Count(now);
}

// The boundary's two ends on the panel's edge, in panel pixels: where the
// unit's answer changes going round it. False when it answers the same all
// round.
bool BoundaryEnds(Perceptron& unit, const Panel& p, double ends[2][2]) {
  auto answer = [&](const double at[2]) {
    return UnitAnswer(unit, static_cast<float>(p.DataX(at[0])), static_cast<float>(p.DataY(at[1])));
  };
  const double corners[5][2] = {
      {0, 0}, {1.0 * p.width, 0}, {1.0 * p.width, 1.0 * p.height}, {0, 1.0 * p.height}, {0, 0}};
  std::vector<std::array<double, 2>> found;
  for (int side = 0; side < 4; ++side) {
    const double* a = corners[side];
    const double* b = corners[side + 1];
    auto along = [&](double t, double at[2]) {
      at[0] = a[0] + t * (b[0] - a[0]);
      at[1] = a[1] + t * (b[1] - a[1]);
    };
    const int steps = std::max(1, static_cast<int>(std::hypot(b[0] - a[0], b[1] - a[1])) / kDot);
    // The steps' answers in one pass; only a change is looked into.
    std::vector<float> xy;
    double at[2];
    for (int i = 0; i <= steps; ++i) {
      along(1.0 * i / steps, at);
      xy.push_back(static_cast<float>(p.DataX(at[0])));
      xy.push_back(static_cast<float>(p.DataY(at[1])));
    }
    std::vector<int> scan(steps + 1);
    UnitAnswers(unit, xy.data(), steps + 1, scan.data());
    int last = scan[0];
    for (int i = 1; i <= steps; ++i) {
      const int now = scan[i];
      if (now == last) continue;
      // Halved until well under a pixel.
      double lo = 1.0 * (i - 1) / steps, hi = 1.0 * i / steps;
      for (int k = 0; k < 30; ++k) {
        const double mid = (lo + hi) / 2;
        along(mid, at);
        (answer(at) == last ? lo : hi) = mid;
      }
      along((lo + hi) / 2, at);
      found.push_back({at[0], at[1]});
      last = now;
    }
  }
  if (found.size() < 2) return false;
  // The two farthest apart (a corner can be found twice).
  double best = -1;
  for (size_t i = 0; i < found.size(); ++i)
    for (size_t j = i + 1; j < found.size(); ++j) {
      const double d = std::hypot(found[i][0] - found[j][0], found[i][1] - found[j][1]);
      if (d <= best) continue;
      best = d;
      ends[0][0] = found[i][0], ends[0][1] = found[i][1];
      ends[1][0] = found[j][0], ends[1][1] = found[j][1];
    }
  return true;
}

// How far the line drawn, y = m x + b inside the data square, is from the
// boundary through ends, in pixels: the farther of its ends. 0 when the
// line is not in the square.
double ApartFromBoundary(const Panel& p, float m, float b, const double ends[2][2]) {
  double lo = -kEdge, hi = kEdge;
  if (m != 0) {
    const double x1 = (-kEdge - b) / m, x2 = (kEdge - b) / m;
    lo = std::max(lo, std::min(x1, x2));
    hi = std::min(hi, std::max(x1, x2));
  } else if (std::fabs(b) > kEdge) {
    return 0;
  }
  if (lo > hi) return 0;
  const double dx = ends[1][0] - ends[0][0], dy = ends[1][1] - ends[0][1];
  const double length = std::hypot(dx, dy);
  if (length == 0) return 0;
  double apart = 0;
  for (double x : {lo, hi}) {
    const double px = p.PixelX(x) - ends[0][0];
    const double py = p.PixelY(static_cast<double>(m) * x + b) - ends[0][1];
    apart = std::max(apart, std::fabs(px * dy - py * dx) / length);
  }
  return apart;
}

// --- The marks. ---

void ShadePlusSide(const Panel& p, const Dots& dots) {
  size_t i = 0;
  ForEachDot(p, [&](int px, int py) {
    if (dots.plus[i++]) putpixel(px, py, kPlusSide);
  });
}

void DrawBoundary(const double ends[2][2], int color) {
  setcolor(color);
  line(static_cast<int>(std::lround(ends[0][0])), static_cast<int>(std::lround(ends[0][1])),
       static_cast<int>(std::lround(ends[1][0])), static_cast<int>(std::lround(ends[1][1])));
}

// A ring of two circles around the marker at data (x, y), as polygons.
void Ring(const Panel& p, float x, float y, int color) {
  const int cx = p.X(x), cy = p.Y(y);
  constexpr int kSides = 20;
  constexpr double kTurn = 6.283185307179586;
  setcolor(color);
  for (int r : {10, 11}) {
    for (int i = 0; i < kSides; ++i) {
      const double a0 = kTurn * i / kSides, a1 = kTurn * (i + 1) / kSides;
      line(cx + static_cast<int>(std::lround(r * std::cos(a0))),
           cy + static_cast<int>(std::lround(r * std::sin(a0))),
           cx + static_cast<int>(std::lround(r * std::cos(a1))),
           cy + static_cast<int>(std::lround(r * std::sin(a1))));
    }
  }
}

// --- The scale and the points the screen hides. ---

// Text on a patch of the layer cleared for it, so that no dot runs through.
void Label(int x, int y, const std::string& text) {
  setfillstyle(SOLID_FILL, 0);
  bar(x - 1, y - 1, x + textwidth(text.c_str()), y + textheight(text.c_str()));
  outtextxy(x, y, text.c_str());
}

// Ticks across the axes every kStep units inside their ends, and the
// numbers, x's along the panel's bottom edge and y's along its left,
// inside the margin the mapping leaves; the two -60s, which would meet in
// the corner, apart.
void DrawScale(const Panel& p) {
  const int ax = p.width / 2, ay = p.height / 2;  // the axes, as DrawAxis draws them
  setcolor(kText);
  settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
  settextjustify(LEFT_TEXT, TOP_TEXT);
  const int high = textheight("0");
  for (int v = -static_cast<int>(kEdge); v <= kEdge; v += kStep) {
    const int px = p.X(static_cast<float>(v)), py = p.Y(static_cast<float>(v));
    const std::string number = std::to_string(v);
    const int wide = textwidth(number.c_str());
    Label(std::clamp(px - wide / 2, 1, p.width - wide), p.height - high - 1, number);
    if (v == 0) continue;  // the origin's is the x axis's
    Label(2, std::clamp(py - high / 2, 1, p.height - 2 * high - 3), number);
  }
  // Over the numbers' patches; the axes' own ends mark -60 and 60.
  for (int v = kStep - static_cast<int>(kEdge); v < kEdge; v += kStep) {
    if (v == 0) continue;
    const int px = p.X(static_cast<float>(v)), py = p.Y(static_cast<float>(v));
    line(px, ay - kTick, px, ay + kTick);
    line(ax - kTick, py, ax + kTick, py);
  }
}

// A point's letter as the panel draws it (centred, the small font at 2):
// its box in panel pixels.
struct Box {
  int left, top, right, bottom;
  bool Meets(const Box& o) const {
    return left <= o.right && o.left <= right && top <= o.bottom && o.top <= bottom;
  }
};

std::vector<Box> LetterBoxes(const Panel& p) {
  settextstyle(SMALL_FONT, HORIZ_DIR, 2);
  std::vector<Box> boxes;
  for (int i = 0; i < NoPoints; i++) {
    const points& at = ShownPoints[i];
    const char letter[2] = {at.z > 0 ? 'O' : 'X', '\0'};
    const int wide = textwidth(letter), high = textheight(letter);
    const int x = p.X(at.x) - wide / 2, y = p.Y(at.y) - high / 2;
    boxes.push_back({x, y, x + wide - 1, y + high - 1});
  }
  settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
  return boxes;
}

// Each point whose letter the screen draws over an axis or over another's
// gets a box round it; where several share one place, their number beside
// it. True when any point is so marked.
bool MarkHiddenPoints(const Panel& p) {
  const std::vector<Box> boxes = LetterBoxes(p);
  const int ax = p.width / 2, ay = p.height / 2, margin = 10;
  const Box x_axis{margin, ay, p.width - margin, ay}, y_axis{ax, margin, ax, p.height - margin};
  setcolor(kText);
  bool any = false;
  for (size_t i = 0; i < boxes.size(); i++) {
    const Box& b = boxes[i];
    int same = 0, first = -1;
    bool hidden = b.Meets(x_axis) || b.Meets(y_axis);
    for (size_t j = 0; j < boxes.size(); j++) {
      if (j == i || !b.Meets(boxes[j])) continue;
      hidden = true;
      if (ShownPoints[j].x != ShownPoints[i].x || ShownPoints[j].y != ShownPoints[i].y) continue;
      same++;
      if (first < 0) first = static_cast<int>(j);
    }
    if (!hidden) continue;
    any = true;
    rectangle(b.left - 2, b.top - 2, b.right + 2, b.bottom + 2);
    // The count once for a shared place, by its first point.
    if (same > 0 && first > static_cast<int>(i))
      outtextxy(b.right + 4, b.top - 4, std::to_string(same + 1).c_str());
  }
  return any;
}

// --- The chart of the run, at its end. ---

// The most bars: more passes than that go in bins of a round number.
constexpr int kMostBars = 16;

// The corrections of each bar, a bar per_bar passes.
struct Chart {
  int32_t per_bar = 1;
  std::vector<int32_t> bars;
  int32_t passes = 0;
};

Chart ChartOf(const std::vector<int32_t>& per_pass, int32_t passes) {
  Chart chart;
  chart.passes = std::max(passes, static_cast<int32_t>(per_pass.size()));
  // 1, 2, 5, 10, 20, 50 ... passes a bar, the fewest that fit.
  for (int32_t scale = 1; (chart.passes + chart.per_bar - 1) / chart.per_bar > kMostBars;) {
    chart.per_bar = chart.per_bar == scale       ? 2 * scale
                    : chart.per_bar == 2 * scale ? 5 * scale
                                                 : (scale *= 10);
  }
  chart.bars.assign((chart.passes + chart.per_bar - 1) / chart.per_bar, 0);
  for (size_t i = 0; i < per_pass.size(); i++) chart.bars[i / chart.per_bar] += per_pass[i];
  return chart;
}

// The chart, in the main window's top left corner above the labels: its
// title (and how many passes a bar holds, when they are binned), the bars
// in the corrections' colour on a grey base line with the most corrections
// beside the tallest, and the first and last passes under their ends.
void DrawChart(const Chart& chart) {
  if (chart.bars.empty()) return;
  settextstyle(TRIPLEX_FONT, HORIZ_DIR, 1);
  const int labels_top = vp.top + 5 * textheight("H");  // "Training Tests", as Printlc puts it
  settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
  settextjustify(LEFT_TEXT, TOP_TEXT);
  const int high = textheight("0");
  // A terminal 24 rows high has rows of 20 pixels: a text to each.
  const int x0 = vp.left + 8, y0 = vp.top + 11;
  const bool binned = chart.per_bar > 1;
  setcolor(kText);
  outtextxy(x0, y0, binned ? "Corrections a bar" : "Corrections a pass");
  const std::string per_bar = "a bar: " + std::to_string(chart.per_bar) + " passes";
  if (binned) outtextxy(x0, y0 + 20, per_bar.c_str());
  const int32_t most = *std::max_element(chart.bars.begin(), chart.bars.end());
  const std::string most_text = std::to_string(most);
  const int top = y0 + (binned ? 36 : 18), base = labels_top - high - 6;
  const int left = x0 + textwidth(most_text.c_str()) + 4, right = graph.left - 12;
  if (base <= top || right <= left) return;
  // Each bar a line a pixel wide in the middle of its place: a terminal
  // shows it as a line of its own, where a wider one would blur.
  const double slot = 1.0 * (right - left) / static_cast<double>(chart.bars.size());
  setcolor(kCorrected);
  for (size_t i = 0; i < chart.bars.size(); i++) {
    if (chart.bars[i] == 0) continue;
    const int height =
        std::max(1, static_cast<int>(std::lround(1.0 * (base - top) * chart.bars[i] / most)));
    const int x = left + static_cast<int>(slot * (static_cast<double>(i) + 0.5));
    line(x, base - height, x, base - 1);
  }
  // Two pixels down, the base line falls in a terminal's next row, clear
  // of the bars.
  setcolor(kBase);
  line(left, base + 2, right, base + 2);
  setcolor(kText);
  if (most > 0) outtextxy(x0, top, most_text.c_str());
  outtextxy(left, base + 4, "1");
  const std::string last = std::to_string(chart.passes);
  if (chart.passes > 1) outtextxy(right - textwidth(last.c_str()), base + 4, last.c_str());
}

// "w0   0.46 -> 4.46": a weight before and after a correction.
std::string WeightChange(const char* name, float before, float after) {
  char text[80];
  std::snprintf(text, sizeof text, "%-10s %7s -> %s", name, TwoDecimals(before).c_str(),
                TwoDecimals(after).c_str());
  return text;
}

// --- The words. ---

std::string Weights(const float w[3]) {
  return "w0 = " + TwoDecimals(w[0]) + ", w1 = " + TwoDecimals(w[1]) +
         ", threshold = " + TwoDecimals(w[2]);
}

std::string BoundaryEquation(const float w[3]) {
  return TwoDecimals(w[0]) + " x" + SignedTerm(w[1]) + " y" + SignedTerm(w[2]) + " = 0";
}

// What the picture shows of the unit now.
struct Shown {
  const float* w;
  bool crosses;         // the boundary crosses the panel
  bool boundary_apart;  // ... and is drawn, the line drawn being off it
  const Dots* now;
  bool flipped;
  bool hidden_points;  // points the screen hides are marked
};

// The line drawn, and the boundary beside it where it is drawn too. A line
// with no slope is drawn as the boundary itself.
void SayLines(Lines* story, const UnitLine& line, const Shown& shown) {
  if (line.form == UnitLine::kUpright) {
    story->Say(kText, "Line drawn: x = " + TwoDecimals(line.x) + ", vertical");
    return;
  }
  if (line.form == UnitLine::kNone) {
    story->Say(kText, std::string("No line: w0 and w1 are 0, so the unit answers ") +
                          (shown.w[2] > 0 ? "+1" : "-1") + " everywhere");
    return;
  }
  if (line.form == UnitLine::kFarOff) {
    story->Say(kText, "No line drawn: the unit's line lies far off the panel");
    return;
  }
  const std::string drawn = "y = " + TwoDecimals(line.slope) + " x" + SignedTerm(line.intercept);
  if (!shown.boundary_apart) {
    story->Say(kText, "Line drawn: " + drawn);
    return;
  }
  story->Say(kText, "Line drawn (white): " + drawn + ", b = +threshold/w1");
  story->Say(kBoundary,
             "Boundary (magenta): " + BoundaryEquation(shown.w) + ", where the sum is 0");
}

// Where the +1 side lies as seen: above or below a line that is shallow on
// the screen (at most one pixel up for one across), right or left of a
// steep one. The unit's sum grows towards that side; the panel's x and y
// scales differ.
std::string PlusSide(const Panel& p, const Shown& shown) {
  if (!shown.crosses) return Count(*shown.now) > 0 ? "the whole panel" : "none of the panel";
  const double across = shown.w[0] * p.per_x, up = -shown.w[1] * p.per_y;
  const char* line = shown.boundary_apart ? "the boundary" : "the line";
  std::string side;
  if (std::fabs(across) <= std::fabs(up))
    side = std::string(up > 0 ? "above " : "below ") + line;
  else
    side = std::string(across > 0 ? "right of " : "left of ") + line;
  return side + (shown.flipped ? ", flipped" : "");
}

void SayPlusSide(Lines* story, const Panel& p, const Shown& shown) {
  story->Say(kPlusSide, "+1 side (green): " + PlusSide(p, shown));
}

// A class's letter as the panel draws the points at (x, y), and what it
// means after it.
void SayClass(int x, int y, const char* letter, const char* meaning) {
  settextstyle(SMALL_FONT, HORIZ_DIR, 2);
  settextjustify(CENTER_TEXT, CENTER_TEXT);
  setcolor(kPoint);
  outtextxy(x + 4, y + 4, letter);
  settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
  settextjustify(LEFT_TEXT, TOP_TEXT);
  Lines after{x + 12, y};
  after.Say(kText, meaning);
}

// A mark of the layer, named in the legend by its colour as every surface
// shows it: a window's dots are a terminal's tinted cells, a ring its
// letter on that colour.
struct LegendEntry {
  int color;
  std::string words;
};

// The marks the picture shows, in the legend's order.
std::vector<LegendEntry> LegendMarks(bool started, bool correcting, bool end, const Shown& shown) {
  std::vector<LegendEntry> marks;
  if (started) marks.push_back({kPlusSide, "green: answers +1"});
  if (correcting) marks.push_back({kCorrected, "yellow: corrected"});
  if (end && !NotLearned()) marks.push_back({kLearned, "cyan: learned line"});
  if (end && NotLearned()) {
    marks.push_back({kBest, "blue: best line"});
    if (shown.crosses) marks.push_back({kLast, "brown: last line"});
    marks.push_back({kVerdict, "red: still wrong"});
  }
  if (shown.boundary_apart) marks.push_back({kBoundary, "magenta: boundary"});
  if (shown.hidden_points) marks.push_back({kText, "grey: hidden points"});
  return marks;
}

// The legend, left of the panel under the counters: the letters, then the
// marks.
void SayLegend(const std::vector<LegendEntry>& marks) {
  // Under the counters, from the first row of a terminal 24 rows high
  // (rows of 20 pixels) below them: it has five beside the panel, so the
  // classes share a line.
  settextstyle(TRIPLEX_FONT, HORIZ_DIR, 1);
  const int counters_bottom = vp.top + 9 * textheight("H");  // as Printlc puts line 8
  settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
  Lines legend{vp.left + 8, (counters_bottom + 4 + 19) / 20 * 20 + 4};
  SayClass(legend.x, legend.y, "O", "= +1");
  SayClass(legend.x + 68, legend.y, "X", "= -1");
  legend.Skip();
  for (const LegendEntry& mark : marks) legend.Say(mark.color, mark.words);
}

// A text in lines that fit the screen's width, broken after a clause where
// one ends far enough in, else at a space.
void SayWrapped(Lines* story, int color, std::string text) {
  constexpr size_t kWidest = 78;
  while (text.size() > kWidest) {
    size_t cut = text.rfind("; ", kWidest - 1);
    if (cut == std::string::npos || cut < kWidest / 2)
      cut = text.rfind(' ', kWidest);
    else
      ++cut;
    if (cut == std::string::npos || cut == 0) break;
    story->Say(color, text.substr(0, cut));
    text.erase(0, text[cut] == ' ' ? cut + 1 : cut);
  }
  story->Say(color, text);
}

// The end's words, as the run's verdict has them, each in its colour.
void SayVerdict(Lines* story) {
  const Verdict& v = RunVerdict();
  for (const EndLine& line : v.words) {
    const bool verdict = line.kind == EndLine::kVerdict || line.kind == EndLine::kNoLine;
    const int color = line.kind == EndLine::kBest ? kBest
                      : !verdict                  ? kText
                      : v.learned                 ? kLearned
                                                  : kVerdict;
    SayWrapped(story, color, line.text);
  }
}

void SayEnd(Lines* story, const Panel& p, const Shown& shown) {
  SayVerdict(story);
  story->Say(kLearned, "Learned boundary: " + BoundaryEquation(shown.w));
  story->Say(kText, Weights(shown.w));
  SayPlusSide(story, p, shown);
}

// --- A run that did not learn (an experiment's set, cut off by its passes). ---

// The best weights' boundary on the panel, found as the boundary now is:
// by asking the unit, lent those weights for it.
bool BestEnds(Perceptron& unit, const Panel& p, double ends[2][2]) {
  const std::array<float, 3> kept = UnitWeights(unit);
  SetUnitWeights(unit, RunVerdict().best);
  const bool crosses = BoundaryEnds(unit, p, ends);
  SetUnitWeights(unit, kept.data());
  return crosses;
}

void SayNotLearned(Lines* story, const Panel& p, const Shown& shown) {
  SayVerdict(story);
  story->Say(kBest, "Best line: " + BoundaryEquation(RunVerdict().best));
  story->Say(kText,
             (shown.crosses ? "Last weights (brown line): " : "Last weights: ") + Weights(shown.w));
  SayPlusSide(story, p, shown);
}

// For a device that shows the verdict: "passes,wrong,points,best right,
// no line (1 or 0);w0,w1,threshold of the best line".
void NoteNotLearned() {
  const Verdict& v = RunVerdict();
  const std::string text = std::to_string(v.end.pass) + "," + std::to_string(v.wrong) + "," +
                           std::to_string(RunSet().count) + "," + std::to_string(v.best_right) +
                           "," + (v.inseparable ? "1" : "0") + ";" +
                           Numbers({v.best[0], v.best[1], v.best[2]});
  graph_note("not-learned", text.c_str());
}

void SayStart(Lines* story, const Panel& p, const Shown& shown, const Perceptron& unit) {
  story->Say(kCorrected, "The starting line");
  story->Say(kText, "Starting weights: " + Weights(shown.w));
  SayLines(story, LineOf(unit), shown);
  SayPlusSide(story, p, shown);
}

void SayCorrection(Lines* story, const Panel& p, const Shown& shown, const LessonRun& run) {
  const Correction& c = run.last;
  story->Say(kCorrected, "Correction " + std::to_string(run.corrections) + ", pass " +
                             std::to_string(c.pass) + ": point " + std::to_string(c.row + 1) +
                             " of " + std::to_string(NoPoints) + " (yellow)");
  story->Say(kText, "x = " + Compact(c.x) + ", y = " + Compact(c.y) + ", class " +
                        ClassText(c.cls) + "; the unit answered " + ClassText(c.output));
  story->Say(kText, WeightChange("w0", c.before[0], c.after[0]));
  story->Say(kText, WeightChange("w1", c.before[1], c.after[1]));
  story->Say(kText, WeightChange("threshold", c.before[2], c.after[2]));
  SayLines(story, c.line, shown);
  SayPlusSide(story, p, shown);
}

// The end of a run that did not learn: the best line it passed through, the
// last weights' line where it crosses the panel, each point still wrong
// ringed.
void MarkNotLearned(Perceptron& unit, const Panel& p, bool crosses, const double ends[2][2]) {
  double best[2][2];
  if (BestEnds(unit, p, best)) DrawBoundary(best, kBest);
  if (crosses) DrawBoundary(ends, kLast);
  const SampleSet& set = RunSet();
  const std::vector<int> answers = SetAnswers(unit, set);
  for (int i = 0; i < set.count; ++i)
    if (static_cast<float>(answers[i]) != set.rows[i][2])
      Ring(p, set.rows[i][0], set.rows[i][1], kVerdict);
}

// The marks on the panel, and what they show: the dots, the ring, the
// boundaries where they are to be seen, the scale and the points the
// screen hides.
Shown DrawMarks(LessonRun& run, const Panel& panel, const float* w, bool started, bool end,
                bool correcting) {
  Perceptron& unit = run.Unit();
  Shown shown{w, false, false, nullptr, false, false};
  double ends[2][2];
  if (started) {
    shown.now = &DotsNow(run, panel);
    shown.crosses = BoundaryEnds(unit, panel, ends);
    shown.flipped = correcting && Flipped(run.before, *shown.now);
    // The screen draws no line at the end; elsewhere it draws y = m x + b.
    const UnitLine line = correcting ? run.last.line : LineOf(unit);
    if (shown.crosses && !end && line.form == UnitLine::kSloped)
      shown.boundary_apart = ApartFromBoundary(panel, line.slope, line.intercept, ends) > 1;
    panel.Enter();
    ShadePlusSide(panel, *shown.now);
    if (correcting) Ring(panel, run.last.x, run.last.y, kCorrected);
    if (end && shown.crosses && !NotLearned()) DrawBoundary(ends, kLearned);
    if (end && NotLearned()) MarkNotLearned(unit, panel, shown.crosses, ends);
    if (shown.boundary_apart) DrawBoundary(ends, kBoundary);
  }
  if (panel.exists()) {
    panel.Enter();
    DrawScale(panel);
    shown.hidden_points = MarkHiddenPoints(panel);
    setviewport(0, 0, getmaxx(), getmaxy(), 1);
  }
  return shown;
}

// The whole layer for the picture about to be taken.
void Draw(LessonRun& run, int moment) {
  setlayer(LESSON_LAYER);
  setviewport(0, 0, getmaxx(), getmaxy(), 1);
  clearviewport();
  settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
  settextjustify(LEFT_TEXT, TOP_TEXT);

  const Panel panel;
  Perceptron& unit = run.Unit();
  const std::array<float, 3> weights = UnitWeights(unit);
  const float* w = weights.data();
  // Which picture's state this is: after Esc, the one last taken's again.
  const int state = moment == PICTURE_STOPPED ? run.pictures : run.pictures + 1;
  const bool started = state > 1 && panel.exists();
  const bool end = started && moment == PICTURE_END;
  const bool correcting = started && !end && run.corrections > 0;

  const Shown shown = DrawMarks(run, panel, w, started, end, correcting);

  // The words.
  SayLegend(LegendMarks(started, correcting, end, shown));
  Lines story{vp.left + 8, (graph.bottom + 8 + kPitch - 1) / kPitch * kPitch};
  story.Say(kText,
            "Rule at a wrong answer: w <- w + " + Compact(2 * unit.nu) + " * class * (x, y, 1)");
  story.Say(kText, "w = (w0, w1, threshold). Answer +1 where w0*x + w1*y + threshold > 0");
  story.Skip();
  if (!started) {
    story.Say(kCorrected, "Before training");
    story.Say(kText, "Starting weights: " + Weights(w));
    if (ZeroReadAsMinus()) story.Say(kText, "The file's class 0 is read as -1 (X)");
  } else if (end && NotLearned()) {
    SayNotLearned(&story, panel, shown);
  } else if (end) {
    SayEnd(&story, panel, shown);
  } else if (!correcting) {
    SayStart(&story, panel, shown, unit);
  } else {
    SayCorrection(&story, panel, shown, run);
  }
  if (moment == PICTURE_STOPPED)
    story.Say(kText, "Stopped after " + std::to_string(run.corrections) +
                         (run.corrections == 1 ? " correction" : " corrections") +
                         ", before a whole pass was right");
  if (end) DrawChart(ChartOf(run.per_pass, RunVerdict().end.pass));

  setlayer(SCREEN_LAYER);
}

}  // namespace

void LessonWatch(Perceptron& unit) {
  g_lesson = LessonRun(&unit);
}

void LessonCorrection(const Correction& c) {
  LessonRun& run = g_lesson;
  run.corrections++;
  run.last = c;
  if (!graph_lesson_shown()) return;
  if (c.pass > static_cast<int32_t>(run.per_pass.size())) run.per_pass.resize(c.pass, 0);
  run.per_pass[c.pass - 1]++;
  // The answers before it, for whether the +1 side moved over.
  const Panel panel;
  if (!panel.exists()) return;
  run.before = SameWeights(run.now.w, c.before) ? std::move(run.now) : Dots{};
  run.now = AskAtDots(run.Unit(), panel);
}

void LessonPicture(int moment) {
  LessonRun& run = g_lesson;
  if (moment == PICTURE_START) {
    run = LessonRun(run.unit);  // afresh, of the same unit
    if (graph_notes_shown()) NoteStart(run.Unit());
    const Panel panel;
    if (graph_lesson_shown() && panel.exists()) run.now = AskAtDots(run.Unit(), panel);
  }
  if (moment == PICTURE_END && graph_notes_shown() && NotLearned()) {
    NoteNotLearned();
  } else if (moment == PICTURE_END && graph_notes_shown()) {
    const TrainEnd& end = RunVerdict().end;
    graph_note("learned",
               (std::to_string(end.pass) + "," + std::to_string(end.corrections)).c_str());
  }
  if (moment == PICTURE_END && graph_notes_shown()) graph_note("end", EndText().c_str());
  if (moment == PICTURE_STOPPED && graph_notes_shown()) graph_note("stopped", "");
  if (graph_lesson_shown()) Draw(run, moment);
  run.pictures++;
}
