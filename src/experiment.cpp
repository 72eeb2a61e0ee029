#include "experiment.h"

#include <algorithm>
#include <cctype>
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
  // With o (0,0), a (2,0) and b (1,1) this is 2 * 1 - 0 * 1 = 2, so b is on the left.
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
  // Insertion sort by x, then y. The chains below rely on this order, and it brings equal points
  // together so that the next loop can drop them.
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
  // A corner goes when the path through it turns right or runs straight: of (0,0), (1,0), (2,0)
  // the middle one is removed.
  for (int i = 0; i < m; ++i) {  // lower chain
    while (h >= 2 && Cross(out[h - 2], out[h - 1], sorted[i]) <= 0) --h;
    out[h++] = sorted[i];
  }
  // The last sorted point already ends the lower chain, so this starts one before it. lower stops
  // the pops from eating into that chain. out needs room for one corner more than the hull has, as
  // the first is written twice.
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
  // A true crossing has each segment's ends strictly on opposite sides of the other. Touching ends
  // and overlaps give a zero product and are left to OnSegment.
  if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0)))
    return true;
  return OnSegment(a, b, c) || OnSegment(a, b, d) || OnSegment(c, d, a) || OnSegment(c, d, b);
}

// Whether p lies in the closed hull of n corners.
bool Inside(const P* hull, int n, P p) {
  // The loop below needs a real polygon: with one corner each product is 0 and any p would pass,
  // and with two the whole line through them would.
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
  // Corners alone are not enough: two bars laid as a plus sign overlap with no corner of either
  // inside the other.
  for (int i = 0; i < na; ++i)
    for (int j = 0; j < nb; ++j)
      if (Meet(a[i], a[(i + 1) % na], b[j], b[(j + 1) % nb])) return true;
  return false;
}

}  // namespace

// A line separates the classes strictly when their hulls share no point, so hulls that only touch
// count as inseparable. Plus at (0,0), (1,1) and minus at (0,1), (1,0) gives two crossing
// diagonals, hence false. A third value above 0 means plus, anything else minus.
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
  // With one class empty, a line that leaves all the points on one side will do.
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
  // Exact comparison works because +1 and -1 are exact as floats; a wanted value other than these
  // would count as wrong.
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

bool RepeatWatch::Seen(const Perceptron& unit, int16_t row, int32_t corrections) {
  const float w[3] = {unit.Weights[0], unit.Weights[1], unit.Threshold};
  if (kept_row_ == row && w[0] == kept_[0] && w[1] == kept_[1] && w[2] == kept_[2]) return true;
  if (kept_row_ < 0 || steps_ == power_) {
    if (kept_row_ >= 0) power_ *= 2;
    std::copy(w, w + 3, kept_);
    kept_row_ = row;
    kept_corrections_ = corrections;
    steps_ = 0;
  }
  ++steps_;
  return false;
}

namespace {

// "1 pass", "2 passes".
std::string Counted(int n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// What the pass counter shows at the end: it counts on as each pass ends,
// and pass 1 is never numbered.
std::string CounterWords(const TrainEnd& end) {
  const std::string pass = std::to_string(end.pass);
  if (end.pass_ended)
    return "#of Itterations shows " + std::to_string(end.pass + 1) + ": it counted on as pass " +
           pass + " ended";
  if (end.pass > 1) return "#of Itterations shows " + pass + ": pass " + pass + " was under way";
  return "#of Itterations shows no number yet: pass 1 was under way";
}

// How a run whose last weights get every point right came to its end.
void SayLearned(const TrainEnd& end, int n, std::vector<EndLine>* words) {
  const std::string all = n == 1 ? "the 1 point" : "all " + std::to_string(n) + " points";
  const std::string after = end.corrections == 0
                                ? "with no correction"
                                : "after " + Counted(end.corrections, "correction", "corrections");
  if (end.why != TrainEnd::kInARow) {
    words->push_back({EndLine::kVerdict, "Learned: " + all + " right, " + after});
    words->push_back(
        {EndLine::kDetail, std::string(n == 1 ? "The last correction got it right; "
                                              : "The last correction got "
                                                "them all right; ") +
                               "the limit of " + Counted(end.pass, "pass", "passes") +
                               " ended the run before " +
                               (n == 1 ? "it was presented again"
                                       : "all " + std::to_string(n) + " were presented in a row")});
    return;
  }
  words->push_back({EndLine::kVerdict, "Learned: " + all + " right on pass " +
                                           std::to_string(end.pass) + ", " + after});
  if (!end.pass_ended)
    words->push_back({EndLine::kDetail, "The last " + std::to_string(n) +
                                            " presented were right in a row, from pass " +
                                            std::to_string(end.pass - 1) + " into pass " +
                                            std::to_string(end.pass)});
}

// How a run whose last weights still get a point wrong came to its end.
void SayNotLearned(const TrainEnd& end, int n, int wrong, std::vector<EndLine>* words) {
  const std::string still =
      std::to_string(wrong) + " of " + Counted(n, "point", "points") + " still wrong";
  if (end.why != TrainEnd::kRepeats) {
    words->push_back({EndLine::kVerdict,
                      "Not learned in " + Counted(end.pass, "pass", "passes") + ": " + still});
    return;
  }
  words->push_back(
      {EndLine::kVerdict, "Not learned by pass " + std::to_string(end.pass) + ": " + still});
  words->push_back(
      {EndLine::kDetail,
       (end.came_back_to == 0 ? std::string("The weights came back to the starting weights")
                              : "The weights came back to those after correction " +
                                    std::to_string(end.came_back_to)) +
           "; the run would repeat for ever"});
}

// The best line of a run that did not learn, for what it is.
std::string BestWords(const Verdict& v, int n) {
  return "the best of the lines this run passed through: " + std::to_string(v.best_right) + " of " +
         std::to_string(n) + " right";
}

}  // namespace

void JudgeRun(const TrainEnd& end, Perceptron& unit) {
  ExperimentRun& run = g_experiment;
  const SampleSet& set = run.set;
  Verdict& v = run.verdict;
  v.judged = true;
  v.end = end;
  v.wrong = WrongPoints(set, unit);
  v.learned = v.wrong == 0;
  if (v.learned) {
    SayLearned(end, set.count, &v.words);
  } else {
    int16_t rows[kMostSamples][3];
    for (int i = 0; i < set.count; ++i)
      for (int c = 0; c < 3; ++c) rows[i][c] = static_cast<int16_t>(set.rows[i][c]);
    v.inseparable = !Separable(rows, set.count);
    SayNotLearned(end, set.count, v.wrong, &v.words);
    if (v.inseparable) v.words.push_back({EndLine::kNoLine, kNoLine});
  }
  v.words.push_back({EndLine::kCounter, CounterWords(end)});
  if (!v.learned) v.words.push_back({EndLine::kBest, "In blue, " + BestWords(v, set.count)});
}

const Verdict& RunVerdict() {
  return g_experiment.verdict;
}

std::string EndText() {
  std::string text;
  for (const EndLine& line : g_experiment.verdict.words)
    text += (text.empty() ? "" : "\n") + line.text;
  return text;
}

// "Not learned in 5 passes: 2 of 4 points still wrong; the best of the lines
// this run passed through: 2 of 4 right. No line separates these points."
void TellVerdict() {
  const ExperimentRun& run = g_experiment;
  const Verdict& v = run.verdict;
  if (!v.judged || v.learned) return;
  std::string line;
  for (const EndLine& said : v.words) {
    if (said.kind == EndLine::kVerdict) line = said.text;
    if (said.kind == EndLine::kDetail)
      line += "; " + std::string(1, static_cast<char>(std::tolower(said.text[0]))) +
              said.text.substr(1);
  }
  line += "; " + BestWords(v, run.set.count) + ".";
  if (v.inseparable) line += std::string(" ") + kNoLine + ".";
  std::fprintf(stderr, "%s\n", line.c_str());
}

void NotePanel() {
  const std::string text = std::to_string(graph.left) + "," + std::to_string(graph.top) + "," +
                           std::to_string(graph.right) + "," + std::to_string(graph.bottom);
  graph_note("panel", text.c_str());
}
