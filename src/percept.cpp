#include "percept.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "experiment.h"
#include "fp_guard.h"
#include "graphic.h"
#include "trace.h"

float Training_data[10][3] = {
    {10, -10, 1},  {-18, 10, -1}, {15, 6, 1},    {-25, -15, -1}, {40, 30, 1},
    {-10, 20, -1}, {50, 10, 1},   {-10, 50, -1}, {10, 60, 1},    {3, -40, -1},
};

Perceptron N1(2, 0.2f);

// The shown line y = m x + b. The intercept's positive sign is the program's
// own convention. Zero or tiny divisors trap.
float Slope() {
  FpGuard guard;
  const float m = static_cast<float>(-static_cast<double>(N1.Weights[0]) / N1.Weights[1]);
  guard.CheckQuotient(N1.Weights[0], N1.Weights[1], m);
  return m;
}

float Intercept() {
  FpGuard guard;
  const float b = static_cast<float>(static_cast<double>(N1.Threshold) / N1.Weights[1]);
  guard.CheckQuotient(N1.Threshold, N1.Weights[1], b);
  return b;
}

int UnitAnswer(float x, float y) {
  const float input[2] = {N1.Input[0], N1.Input[1]};
  const int16_t out = N1.out;
  N1.Input[0] = x;
  N1.Input[1] = y;
  int answer;
  {
    FpGuard guard;
    answer = N1.Output();
    guard.CheckSum(N1.Threshold, N1.Input, N1.Weights, N1.Length);
  }
  N1.Input[0] = input[0];
  N1.Input[1] = input[1];
  N1.out = out;
  return answer;
}

namespace {

void DrawLine(int Put) {
  float m = Slope();
  float b = Intercept();
  ShowLine(m, b, Put);
}

// Blanks a counter's place and writes its new value there.
void ShowCount(int l, const char* Clear, int32_t count) {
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

  Present(set, 0);
  WeighLine(set);
  DrawLine(1);
  Pause();

  while (k < set.count && Trials <= passes) {
    // An unordered comparison counts as equal.
    float desired = set.rows[j][2];
    if (static_cast<float>(N1.out) < desired || static_cast<float>(N1.out) > desired) {
      DrawLine(0);
      const float before[3] = {N1.Weights[0], N1.Weights[1], N1.Threshold};
      {
        FpGuard guard;
        N1.Adjust(static_cast<int>(desired));
        guard.CheckValues(N1.Weights, N1.Length);
        guard.CheckValues(&N1.Threshold, 1);
      }
      TellCorrection(Trials, j, before, Slope(), Intercept());
      WeighLine(set);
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
  // A run learned on a wrap has already counted the next pass.
  const bool learned = k >= set.count;
  return {learned, learned ? (j == 0 ? Trials - 1 : Trials) : passes, Changes};
}

void Train() {
  Train({Training_data, 10}, kMostPasses);
}

int RunSimulation() {
  ChooseExperiment();
  Initialize();
  TellEachPicture();
  ThisWindow("Neural Net Simulation");
  makegraph();
  ShowPoints();
  Printlc(5, 5, "Training Tests", 1);
  Printlc(7, 1, "#of Itterations", 1);
  Printlc(8, 1, "#of Wt Changes", 1);
  Pause();
  JudgeRun(Train(Samples, MostPasses));
  closegraph();
  TellVerdict();
  return kExitCompleted;
}

int main(int argc, char** argv) {
  graph_options(argc, argv);
  return RunSimulation();
}
