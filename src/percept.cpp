#include "percept.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "answers.h"
#include "door.h"
#include "experiment.h"
#include "fp_guard.h"
#include "graphic.h"
#include "trace.h"

// The program's global data, read directly by the training run, and its one
// unit, built at static initialisation and kept for the whole run.
float Training_data[10][3] = {
    {10, -10, 1},  {-18, 10, -1}, {15, 6, 1},    {-25, -15, -1}, {40, 30, 1},
    {-10, 20, -1}, {50, 10, 1},   {-10, 50, -1}, {10, 60, 1},    {3, -40, -1},
};

Perceptron N1(2, 0.2f);

namespace {

// The unit's line, drawn or erased as it stands: sloped, upright, or none
// on the panel.
void DrawLine(int Put) {
  const UnitLine line = LineOf(N1);
  if (line.form == UnitLine::kSloped) ShowLine(line.slope, line.intercept, Put);
  if (line.form == UnitLine::kUpright) ShowUpright(line.x, Put);
}

// Blanks a counter's place and writes its new value there.
void ShowCount(int l, const char* Clear, int32_t count) {
  // The counters' one formatting target, as the program has it.
  static char buffer[28] = "                           ";
  Printlc(l, 12, Clear, 0);
  std::snprintf(buffer, sizeof buffer, "%d", count);
  Printlc(l, 13, buffer, 1);
}

void Present(const SampleSet& set, int16_t j) {
  for (int16_t i = 0; i < 2; i++) N1.Input[i] = set.rows[j][i];
  FpGuard guard;
  N1.Output();
  guard.CheckSum(N1.Threshold, N1.Input, N1.Weights, N1.Length);
}

// Corrects N1 at row j of pass Trials, which it answered wrongly, and tells
// of it.
void Correct(const SampleSet& set, int16_t j, int32_t Trials) {
  const float desired = set.rows[j][2];
  const float before[3] = {N1.Weights[0], N1.Weights[1], N1.Threshold};
  {
    FpGuard guard;
    N1.Adjust(static_cast<int>(desired));
    guard.CheckValues(N1.Weights, N1.Length);
    guard.CheckValues(&N1.Threshold, 1);
  }
  const Correction told = {Trials,
                           j,
                           set.rows[j][0],
                           set.rows[j][1],
                           desired,
                           N1.out,
                           {before[0], before[1], before[2]},
                           {N1.Weights[0], N1.Weights[1], N1.Threshold},
                           LineOf(N1)};
  TellCorrection(told, N1, set);
  WeighLine(set, N1);
}

}  // namespace

// The counters are wider than the screen's 16 bits: an experiment may run
// 100000 passes.
TrainEnd Train(const SampleSet& set, int32_t passes) {
  char Clear[10];
  std::memset(Clear, 0xDD, 9);
  Clear[9] = '\0';

  int16_t j = 0;
  int16_t k = 0;
  int32_t Trials = 1;
  int32_t Changes = 0;
  RepeatWatch watch;
  bool repeats = false;

  Present(set, 0);
  WeighLine(set, N1);
  DrawLine(1);
  Pause();

  while (k < set.count && Trials <= passes) {
    // The same weights at the same place as once before: the run would go
    // round for ever.
    if ((repeats = watch.Seen(N1, j, Changes))) break;
    // An unordered comparison counts as equal.
    float desired = set.rows[j][2];
    if (static_cast<float>(N1.out) < desired || static_cast<float>(N1.out) > desired) {
      DrawLine(0);
      Correct(set, j, Trials);
      k = 0;
      Changes++;
      ShowCount(8, Clear, Changes);
      DrawLine(1);
      Pause();
    } else {
      k++;
    }
    j++;
    if (j >= set.count) {
      j = 0;
      Trials++;
      ShowCount(7, Clear, Trials);
      ShowPoints();
    }
    Present(set, j);
  }
  TrainEnd end;
  end.why = repeats          ? TrainEnd::kRepeats
            : k >= set.count ? TrainEnd::kInARow
                             : TrainEnd::kPassLimit;
  // The point presented last was the pass's last when the run has wrapped.
  end.pass_ended = j == 0;
  end.pass = end.pass_ended ? Trials - 1 : Trials;
  end.corrections = Changes;
  end.came_back_to = repeats ? watch.corrections() : 0;
  return end;
}

void Train() {
  Train({Training_data, 10}, kMostPasses);
}

int RunSimulation(const Training& training) {
  ChooseExperiment(N1, {Training_data, 10}, training);
  Initialize();
  TellEachPicture(N1);
  ThisWindow("Neural Net Simulation");
  makegraph();
  ShowPoints();
  Printlc(5, 5, "Training Tests", 1);
  Printlc(7, 1, "#of Itterations", 1);
  Printlc(8, 1, "#of Wt Changes", 1);
  Pause();
  JudgeRun(Train(RunSet(), RunPasses()), N1);
  closegraph();
  TellVerdict();
  return kExitCompleted;
}

int main(int argc, char** argv) {
  const Training training = graph_options(argc, argv);
  return RunSimulation(training);
}
