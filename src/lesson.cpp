#include "lesson.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "experiment.h"
#include "graphic.h"
#include "graphics.h"
#include "percept.h"

namespace {

// What the lesson knows of the run so far.
struct Run {
  int pictures = 0;  // taken so far
  int corrections = 0;
  Correction last{};
};
Run g_run;

std::string Numbers(std::initializer_list<float> values) {
  std::string text;
  for (float v : values) text += (text.empty() ? "" : ",") + LogNumber(v);
  return text;
}

// The points and the starting weights, once, for a device that shows them.
void NoteStart() {
  std::string points;
  for (int i = 0; i < Samples.count; i++) {
    const float* row = Samples.rows[i];
    points += (points.empty() ? "" : ";") + Numbers({row[0], row[1], row[2]});
  }
  graph_note("points", points.c_str());
  graph_note("weights", Numbers({N1.Weights[0], N1.Weights[1], N1.Threshold}).c_str());
  TellAnswers();
}

// The pass that made no correction is the one after the last correction's.
int LearnedPass() {
  return g_run.corrections > 0 ? g_run.last.pass + 1 : 1;
}

// --- The layer. ---
// Its colours are none of the screen's (0 and 15), so what the screen shows
// stays as it is: the layer shows only on the screen's background.
constexpr int kText = 7;         // light grey
constexpr int kPlusSide = 2;     // green: the dots where the unit answers +1
constexpr int kPlusClass = 10;   // light green
constexpr int kMinusClass = 12;  // light red
constexpr int kCorrected = 14;   // yellow: the point just corrected, and its story
constexpr int kLearned = 11;     // light cyan: the learned boundary

// One text per line of the 8 x 8 font, a line to a row of a terminal
// 40 rows high, so that a device writing the texts as characters keeps them
// apart.
constexpr int kPitch = 12;
// The dots of the +1 side, one pixel in kDot x kDot.
constexpr int kDot = 4;
// The data square's edge, as the axes show it.
constexpr float kEdge = 60.0f;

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
  int X(float x) const { return PixelX(x, width); }
  int Y(float y) const { return PixelY(y, height); }
  // The data point at a pixel: the mapping's origin and data units a pixel.
  int x0 = exists() ? X(0) : 0, y0 = exists() ? Y(0) : 0;
  double per_x = exists() ? 2.0 * kEdge / (X(kEdge) - X(-kEdge)) : 0;
  double per_y = exists() ? 2.0 * kEdge / (Y(kEdge) - Y(-kEdge)) : 0;
  double DataX(int px) const { return (px - x0) * per_x; }
  double DataY(int py) const { return (py - y0) * per_y; }
  void Enter() const { setviewport(graph.left, graph.top, graph.right, graph.bottom, 1); }
};

// Where the +1 side lies, in words.
std::string PlusSide(const float w[3]) {
  if (w[1] > 0) return "above the line";
  if (w[1] < 0) return "below the line";
  return w[0] > 0 ? "right of the line" : "left of the line";
}

// A dot wherever the unit answers +1.
void ShadePlusSide(const Panel& p) {
  for (int py = kDot / 2, row = 0; py <= p.height; py += kDot, ++row) {
    const float y = static_cast<float>(p.DataY(py));
    for (int px = (row % 2) * kDot / 2; px <= p.width; px += kDot)
      if (UnitAnswer(static_cast<float>(p.DataX(px)), y) > 0) putpixel(px, py, kPlusSide);
  }
}

// A ring of two circles around the marker at data (x, y), as polygons.
void Ring(const Panel& p, float x, float y) {
  const int cx = p.X(x), cy = p.Y(y);
  constexpr int kSides = 20;
  constexpr double kTurn = 6.283185307179586;
  setcolor(kCorrected);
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

// w0 x + w1 y + threshold = 0 from edge to edge of the panel.
void Boundary(const Panel& p, const float w[3]) {
  const double left = p.DataX(0), right = p.DataX(p.width);
  const double top = p.DataY(0), bottom = p.DataY(p.height);
  double ends[4][2];
  int n = 0;
  if (w[1] != 0)
    for (double x : {left, right}) {
      const double y = -(w[0] * x + w[2]) / w[1];
      if (y >= bottom && y <= top) ends[n][0] = x, ends[n++][1] = y;
    }
  if (w[0] != 0)
    for (double y : {bottom, top}) {
      const double x = -(w[1] * y + w[2]) / w[0];
      if (x >= left && x <= right) ends[n][0] = x, ends[n++][1] = y;
    }
  if (n < 2) return;
  // The two ends farthest apart (a corner can be found twice).
  int a = 0, b = 1;
  double best = -1;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) {
      const double d = std::hypot(ends[i][0] - ends[j][0], ends[i][1] - ends[j][1]);
      if (d > best) best = d, a = i, b = j;
    }
  setcolor(kLearned);
  line(p.X(static_cast<float>(ends[a][0])), p.Y(static_cast<float>(ends[a][1])),
       p.X(static_cast<float>(ends[b][0])), p.Y(static_cast<float>(ends[b][1])));
}

// "w0   0.46 -> 4.46": a weight before and after a correction.
std::string WeightChange(const char* name, float before, float after) {
  char text[80];
  std::snprintf(text, sizeof text, "%-10s %7s -> %s", name, TwoDecimals(before).c_str(),
                TwoDecimals(after).c_str());
  return text;
}

std::string LineDrawn(float m, float b) {
  return "Line drawn: y = " + TwoDecimals(m) + " x" + SignedTerm(b);
}

// The whole layer for the picture about to be taken.
void Draw(int moment) {
  setlayer(LESSON_LAYER);
  setviewport(0, 0, getmaxx(), getmaxy(), 1);
  clearviewport();
  settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
  settextjustify(LEFT_TEXT, TOP_TEXT);

  const Panel panel;
  const float w[3] = {N1.Weights[0], N1.Weights[1], N1.Threshold};
  // Which picture's state this is: after Esc, the one last taken's again.
  const int state = moment == PICTURE_STOPPED ? g_run.pictures : g_run.pictures + 1;
  const bool started = state > 1;
  const bool correcting = started && moment != PICTURE_END && g_run.corrections > 0;

  if (started && panel.exists()) {
    panel.Enter();
    ShadePlusSide(panel);
    if (correcting) Ring(panel, g_run.last.x, g_run.last.y);
    if (moment == PICTURE_END) Boundary(panel, w);
    setviewport(0, 0, getmaxx(), getmaxy(), 1);
  }

  // The legend, left of the panel under the counters.
  Lines legend{vp.left + 8, (graph.bottom / kPitch - 4) * kPitch};
  legend.Say(kPlusClass, "O = class +1");
  legend.Say(kMinusClass, "X = class -1");
  if (started) legend.Say(kPlusSide, "dots: answers +1");
  if (correcting) legend.Say(kCorrected, "ring: corrected");
  if (moment == PICTURE_END) legend.Say(kLearned, "line: learned");

  // The story, in the main window under the panel.
  Lines story{vp.left + 8, (graph.bottom + 8 + kPitch - 1) / kPitch * kPitch};
  story.Say(kText,
            "Rule at a wrong answer: w <- w + " + Compact(2 * N1.nu) + " * class * (x, y, 1)");
  story.Say(kText, "w = (w0, w1, threshold). Answer +1 where w0*x + w1*y + threshold > 0");
  story.Skip();
  const Correction& c = g_run.last;
  if (!started) {
    story.Say(kCorrected, "Before training");
    story.Say(kText, "Starting weights: w0 = " + TwoDecimals(w[0]) + ", w1 = " + TwoDecimals(w[1]) +
                         ", threshold = " + TwoDecimals(w[2]));
  } else if (moment == PICTURE_END) {
    char text[96];
    std::snprintf(text, sizeof text,
                  "Learned: all %d points right on pass %d, after %d corrections", NoPoints,
                  LearnedPass(), g_run.corrections);
    story.Say(kLearned, text);
    story.Say(kLearned, "Learned boundary: " + TwoDecimals(w[0]) + " x" + SignedTerm(w[1]) + " y" +
                            SignedTerm(w[2]) + " = 0");
    story.Say(kText, "w0 = " + TwoDecimals(w[0]) + ", w1 = " + TwoDecimals(w[1]) +
                         ", threshold = " + TwoDecimals(w[2]));
    story.Say(kPlusSide, "+1 side (dots): " + PlusSide(w));
  } else if (g_run.corrections == 0) {
    story.Say(kCorrected, "The starting line");
    story.Say(kText, "Starting weights: w0 = " + TwoDecimals(w[0]) + ", w1 = " + TwoDecimals(w[1]) +
                         ", threshold = " + TwoDecimals(w[2]));
    story.Say(kText, LineDrawn(Slope(), Intercept()));
    story.Say(kPlusSide, "+1 side (dots): " + PlusSide(w));
  } else {
    story.Say(kCorrected, "Correction " + std::to_string(g_run.corrections) + ", pass " +
                              std::to_string(c.pass) + ": point " + std::to_string(c.row + 1) +
                              " of " + std::to_string(NoPoints) + " (ringed)");
    story.Say(kText, "x = " + Compact(c.x) + ", y = " + Compact(c.y) + ", class " +
                         ClassText(c.cls) + "; the unit answered " + ClassText(c.output));
    story.Say(kText, WeightChange("w0", c.before[0], c.after[0]));
    story.Say(kText, WeightChange("w1", c.before[1], c.after[1]));
    story.Say(kText, WeightChange("threshold", c.before[2], c.after[2]));
    story.Say(kText, LineDrawn(c.slope, c.intercept));
    const bool flipped = (c.before[1] > 0) != (c.after[1] > 0);
    story.Say(kPlusSide, "+1 side (dots): " + PlusSide(c.after) + (flipped ? ", flipped" : ""));
  }
  if (moment == PICTURE_STOPPED)
    story.Say(kText, "Stopped after " + std::to_string(g_run.corrections) +
                         " corrections, before a whole pass was right");

  setlayer(SCREEN_LAYER);
}

}  // namespace

void LessonCorrection(const Correction& c) {
  g_run.corrections++;
  g_run.last = c;
}

void LessonPicture(int moment) {
  if (moment == PICTURE_START) {
    g_run = Run{};
    if (graph_notes_shown()) NoteStart();
  }
  if (moment == PICTURE_END && graph_notes_shown()) {
    graph_note("learned",
               (std::to_string(LearnedPass()) + "," + std::to_string(g_run.corrections)).c_str());
  }
  if (moment == PICTURE_STOPPED && graph_notes_shown()) graph_note("stopped", "");
  if (graph_lesson_shown()) Draw(moment);
  g_run.pictures++;
}
