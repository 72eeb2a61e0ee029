#include "experiment.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "answers.h"
#include "graphic.h"
#include "graphics.h"

const char kNoLine[] = "No line separates these points";

namespace {

// One run's experiment: what it trains on and what it has seen towards its
// verdict.
struct ExperimentRun {
  SampleSet set = {nullptr, 0};
  int32_t most_passes = kMostPasses;
  bool zero_for_minus = false;
  // An experiment's own set, in both forms, as the units hold theirs.
  float rows[kMostSamples][3] = {};
  points plotted[kMostSamples] = {};
  Verdict verdict;
  bool weighed = false;  // a line has been weighed
  std::string not_learned;
};
// Made whole by ChooseExperiment at each run's start; the training, the
// lesson and the log read it as the run goes.
ExperimentRun g_experiment;

// --- Separability, in whole numbers. ---

struct P {
  long x, y;
};

// Twice the signed area of o, a, b: > 0 when b is left of o -> a.
long Cross(P o, P a, P b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

bool Same(P a, P b) {
  return a.x == b.x && a.y == b.y;
}

// The convex hull's corners, anticlockwise, collinear points left out: one
// corner for a single place, two for a segment.
int Hull(const P* in, int n, P* out) {
  P sorted[kMostSamples];
  for (int i = 0; i < n; ++i) sorted[i] = in[i];
  for (int i = 1; i < n; ++i)
    for (int j = i; j > 0; --j) {
      const P a = sorted[j - 1], b = sorted[j];
      if (a.x < b.x || (a.x == b.x && a.y <= b.y)) break;
      sorted[j - 1] = b, sorted[j] = a;
    }
  int m = 0;
  for (int i = 0; i < n; ++i)
    if (m == 0 || !Same(sorted[m - 1], sorted[i])) sorted[m++] = sorted[i];
  if (m <= 2) {
    for (int i = 0; i < m; ++i) out[i] = sorted[i];
    return m;
  }
  int h = 0;
  for (int i = 0; i < m; ++i) {  // lower chain
    while (h >= 2 && Cross(out[h - 2], out[h - 1], sorted[i]) <= 0) --h;
    out[h++] = sorted[i];
  }
  for (int i = m - 2, lower = h + 1; i >= 0; --i) {  // upper chain
    while (h >= lower && Cross(out[h - 2], out[h - 1], sorted[i]) <= 0) --h;
    out[h++] = sorted[i];
  }
  return h - 1;  // the first corner came round again
}

bool OnSegment(P a, P b, P p) {
  return Cross(a, b, p) == 0 && std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) &&
         std::min(a.y, b.y) <= p.y && p.y <= std::max(a.y, b.y);
}

// Whether the closed segments ab and cd share a point.
bool Meet(P a, P b, P c, P d) {
  const long d1 = Cross(a, b, c), d2 = Cross(a, b, d), d3 = Cross(c, d, a), d4 = Cross(c, d, b);
  if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0)))
    return true;
  return OnSegment(a, b, c) || OnSegment(a, b, d) || OnSegment(c, d, a) || OnSegment(c, d, b);
}

// Whether p lies in the closed hull of n corners.
bool Inside(const P* hull, int n, P p) {
  if (n == 1) return Same(hull[0], p);
  if (n == 2) return OnSegment(hull[0], hull[1], p);
  for (int i = 0; i < n; ++i)
    if (Cross(hull[i], hull[(i + 1) % n], p) < 0) return false;
  return true;
}

// Two convex hulls meet when one holds a corner of the other or their
// edges cross.
bool HullsMeet(const P* a, int na, const P* b, int nb) {
  for (int i = 0; i < na; ++i)
    if (Inside(b, nb, a[i])) return true;
  for (int i = 0; i < nb; ++i)
    if (Inside(a, na, b[i])) return true;
  for (int i = 0; i < na; ++i)
    for (int j = 0; j < nb; ++j)
      if (Meet(a[i], a[(i + 1) % na], b[j], b[(j + 1) % nb])) return true;
  return false;
}

}  // namespace

bool Separable(const int16_t (*rows)[3], int count) {
  P plus[kMostSamples], minus[kMostSamples];
  int np = 0, nm = 0;
  for (int i = 0; i < count && i < kMostSamples; ++i) {
    const P p = {rows[i][0], rows[i][1]};
    if (rows[i][2] > 0)
      plus[np++] = p;
    else
      minus[nm++] = p;
  }
  if (np == 0 || nm == 0) return true;
  P hp[2 * kMostSamples + 1], hm[2 * kMostSamples + 1];
  const int hnp = Hull(plus, np, hp), hnm = Hull(minus, nm, hm);
  return !HullsMeet(hp, hnp, hm, hnm);
}

void ChooseExperiment(Perceptron& unit, const SampleSet& own, const Training& training) {
  g_experiment = ExperimentRun{};
  ExperimentRun& run = g_experiment;
  run.set = own;
  ShownPoints = point;
  NoPoints = 10;
  const int n = std::min(static_cast<int>(training.points.size()), kMostSamples);
  if (n > 0) {
    for (int i = 0; i < n; ++i) {
      const TrainingPoint& p = training.points[i];
      const int16_t x = static_cast<int16_t>(p.x), y = static_cast<int16_t>(p.y),
                    z = static_cast<int16_t>(p.cls);
      run.rows[i][0] = x, run.rows[i][1] = y, run.rows[i][2] = z;
      run.plotted[i] = {x, y, z};
    }
    run.set = {run.rows, static_cast<int16_t>(n)};
    ShownPoints = run.plotted;
    NoPoints = static_cast<int16_t>(n);
    run.zero_for_minus = training.zero_for_minus;
  }
  if (training.rate > 0) unit.nu = training.rate;
  if (training.start_given) {
    unit.Weights[0] = training.start[0];
    unit.Weights[1] = training.start[1];
    unit.Threshold = training.start[2];
  }
  if (training.passes > 0) run.most_passes = training.passes;
}

const SampleSet& RunSet() {
  return g_experiment.set;
}

int32_t RunPasses() {
  return g_experiment.most_passes;
}

bool ZeroReadAsMinus() {
  return g_experiment.zero_for_minus;
}

std::vector<int> SetAnswers(Perceptron& unit, const SampleSet& set) {
  std::vector<float> at;
  for (int i = 0; i < set.count; ++i) {
    at.push_back(set.rows[i][0]);
    at.push_back(set.rows[i][1]);
  }
  std::vector<int> answers(set.count);
  UnitAnswers(unit, at.data(), set.count, answers.data());
  return answers;
}

int WrongPoints(const SampleSet& set, Perceptron& unit) {
  const std::vector<int> answers = SetAnswers(unit, set);
  int wrong = 0;
  for (int i = 0; i < set.count; ++i) wrong += static_cast<float>(answers[i]) != set.rows[i][2];
  return wrong;
}

void WeighLine(const SampleSet& set, Perceptron& unit) {
  ExperimentRun& run = g_experiment;
  const int right = set.count - WrongPoints(set, unit);
  if (run.weighed && right <= run.verdict.best_right) return;
  run.weighed = true;
  run.verdict.best[0] = unit.Weights[0];
  run.verdict.best[1] = unit.Weights[1];
  run.verdict.best[2] = unit.Threshold;
  run.verdict.best_right = right;
}

void JudgeRun(const TrainEnd& end, Perceptron& unit) {
  ExperimentRun& run = g_experiment;
  const SampleSet& set = run.set;
  run.verdict.judged = true;
  run.verdict.end = end;
  run.verdict.wrong = WrongPoints(set, unit);
  if (end.learned) return;
  int16_t rows[kMostSamples][3];
  for (int i = 0; i < set.count; ++i)
    for (int c = 0; c < 3; ++c) rows[i][c] = static_cast<int16_t>(set.rows[i][c]);
  run.verdict.inseparable = !Separable(rows, set.count);
  char text[160];
  std::snprintf(text, sizeof text, "Not learned in %d passes: %d of %d points still wrong",
                static_cast<int>(end.passes), run.verdict.wrong, static_cast<int>(set.count));
  run.not_learned = text;
}

const Verdict& RunVerdict() {
  return g_experiment.verdict;
}

const char* NotLearnedText() {
  return g_experiment.not_learned.c_str();
}

void TellVerdict() {
  const ExperimentRun& run = g_experiment;
  if (!run.verdict.judged || run.verdict.end.learned) return;
  std::string line = run.not_learned + "; the best line seen gets " +
                     std::to_string(run.verdict.best_right) + " of " +
                     std::to_string(run.set.count) + " right.";
  if (run.verdict.inseparable) line += std::string(" ") + kNoLine + ".";
  std::fprintf(stderr, "%s\n", line.c_str());
}

void NotePanel() {
  const std::string text = std::to_string(graph.left) + "," + std::to_string(graph.top) + "," +
                           std::to_string(graph.right) + "," + std::to_string(graph.bottom);
  graph_note("panel", text.c_str());
}
