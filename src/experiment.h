// Experiments, beside the units: the set the run trains on, the rate and
// the start given to N1 after it is built, the most passes, and the honest
// verdict of a run. With no experiment asked for, the run is the program's
// own: the built-in ten, N1 as built, and a limit they never reach.
#pragma once

#include <cstdint>
#include <vector>

#include "percpt.h"
#include "training.h"

// The most points a set holds.
constexpr int kMostSamples = 100;
// The most passes when none is given: every set ends by itself, and the
// built-in ten learn long before (on pass 7).
constexpr int32_t kMostPasses = 1000;

// The set a run trains on: rows of x, y and class, and their number.
struct SampleSet {
  const float (*rows)[3];
  int16_t count;
};

// How a training run ended.
struct TrainEnd {
  bool learned;    // a whole count of points in a row was right
  int32_t passes;  // learned: the pass without a correction; else the passes run
  int32_t corrections;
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

struct Verdict {
  bool judged = false;  // the run reached its end (not Esc)
  TrainEnd end{};
  int wrong = 0;              // points the last weights get wrong
  bool inseparable = false;   // proven: no line separates the set
  float best[3] = {0, 0, 0};  // the best weights seen: w0, w1, threshold
  int best_right = 0;         // ... and how many points they get right
};

// The run's end, judged (before the last picture is taken).
void JudgeRun(const TrainEnd& end, Perceptron& unit);
const Verdict& RunVerdict();

// "Not learned in 5 passes: 2 of 4 points still wrong" and what follows;
// empty for a learned run.
const char* NotLearnedText();
extern const char kNoLine[];  // "No line separates these points"

// For a device that lets points be placed on the panel: where the panel's
// plotting area is on the screen, "left,top,right,bottom" (the graph
// viewport), which the data square maps onto as the points are plotted.
void NotePanel();

// One line on standard error after a run that did not learn.
void TellVerdict();
