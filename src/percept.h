// The training program: the samples as the learning unit sees them, the one
// perceptron, and the training run.
#pragma once

#include <cstdint>

#include "percpt.h"

// Rows of x, y and the desired class (+1 or -1).
extern float Training_data[10][3];
extern Perceptron N1;

// The training run on the screen, from opening it to closing it, once the
// settings are in: main's whole work after reading its options. Returns the
// status of a completed run.
int RunSimulation();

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

// Presents the set's rows in turn, correcting N1 at each wrong answer,
// until all of them in a row are right, or `passes` passes have run.
TrainEnd Train(const SampleSet& set, int32_t passes);
// The program's own run: the built-in ten, and no limit they reach.
void Train();

// N1's line as the screen shows it, y = Slope() x + Intercept().
float Slope();
float Intercept();

// N1's answer (+1 or -1) for the point (x, y), asked of the unit itself;
// its input and last answer are left as they were.
int UnitAnswer(float x, float y);
