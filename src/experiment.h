// Experiments, beside the units: the set the run trains on, the rate and
// the start given to N1 after it is built, the most passes, and the honest
// verdict of a run. With no experiment asked for, the run is the program's
// own: the built-in ten, N1 as built, and a limit they never reach.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "percpt.h"
#include "training.h"

// The most points a set holds.
constexpr int kMostSamples = 100;
// The most passes when none is given: every set ends by itself, and the
// built-in ten learn long before (on pass 7).
constexpr int32_t kMostPasses = kOwnMostPasses;

// The set a run trains on: rows of x, y and class, and their number.
struct SampleSet {
  const float (*rows)[3];
  int16_t count;
};

// How a training run ended.
struct TrainEnd {
  // All the points right in a row; the most passes run; the run came round
  // to a state it had been in.
  enum Why { kInARow, kPassLimit, kRepeats };
  Why why = kInARow;
  int32_t pass = 0;         // the pass of the point presented last
  bool pass_ended = false;  // ... which was the pass's last: the counter has counted on
  int32_t corrections = 0;
  int32_t came_back_to = 0;  // kRepeats: the correction whose weights came back (0: the start)
};

// Whether the run has come round: the unit's weights and the row about to
// be presented equal to an earlier state, after which it would repeat for
// ever. Brent's cycle finding, in constant memory: one state is kept, taken
// afresh after each power of two steps; a cycle is seen within twice its
// length of its start.
class RepeatWatch {
 public:
  bool Seen(const Perceptron& unit, int16_t row, int32_t corrections);
  // The corrections made when the state seen again was kept.
  int32_t corrections() const { return kept_corrections_; }

 private:
  float kept_[3] = {0, 0, 0};
  int16_t kept_row_ = -1;  // none kept yet
  int32_t kept_corrections_ = 0;
  int64_t power_ = 1, steps_ = 0;
};

// Sets the run up for what the options ask of the training: the set (the
// program's own when none is given) trained on and plotted (NoPoints,
// ShownPoints), the unit's rate and starting weights, the most passes. A
// run's experiment starts afresh here. Before the screen opens.
void ChooseExperiment(Perceptron& unit, const SampleSet& own, const Training& training);

// The set trained on and the most passes, as ChooseExperiment left them,
// and whether the set's file wrote the class -1 as 0.
const SampleSet& RunSet();
int32_t RunPasses();
bool ZeroReadAsMinus();

// Whether a line separates the two classes of the rows: false only when
// it is proven that none does (their convex hulls meet), in whole numbers.
bool Separable(const int16_t (*rows)[3], int count);

// The unit's answer (+1 or -1) at each point of the set, in order.
std::vector<int> SetAnswers(Perceptron& unit, const SampleSet& set);

// How many of the set's points the unit now answers wrongly.
int WrongPoints(const SampleSet& set, Perceptron& unit);

// The unit's weights, weighed against the best seen so far in the run: the
// fewest points wrong, the first such.
void WeighLine(const SampleSet& set, Perceptron& unit);

// A line of a run's end in words, and what it tells.
struct EndLine {
  enum Kind { kVerdict, kDetail, kNoLine, kCounter, kBest };
  Kind kind;
  std::string text;
};

struct Verdict {
  bool judged = false;  // the run reached its end (not Esc)
  TrainEnd end{};
  bool learned = false;       // the last weights get every point right
  int wrong = 0;              // points the last weights get wrong
  bool inseparable = false;   // proven: no line separates the set
  float best[3] = {0, 0, 0};  // the best weights seen: w0, w1, threshold
  int best_right = 0;         // ... and how many points they get right
  // The end in words, written once: the lesson draws them, the notes tell
  // them, standard error has those of a run that did not learn.
  std::vector<EndLine> words;
};

// The run's end, judged (before the last picture is taken).
void JudgeRun(const TrainEnd& end, Perceptron& unit);
const Verdict& RunVerdict();

// The end's words as one text, a line each, for a device that shows them.
std::string EndText();
extern const char kNoLine[];  // "No line separates these points"

// For a device that lets points be placed on the panel: where the panel's
// plotting area is on the screen, "left,top,right,bottom" (the graph
// viewport), which the data square maps onto as the points are plotted.
void NotePanel();

// One line on standard error after a run that did not learn.
void TellVerdict();
