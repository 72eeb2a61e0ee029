// The training program: the samples as the learning unit sees them, the one
// perceptron, and the training run.
#pragma once

#include <cstdint>

#include "experiment.h"
#include "percpt.h"

// Rows of x, y and the desired class (+1 or -1).
extern float Training_data[10][3];
extern Perceptron N1;

// The training run on the screen, from opening it to closing it, once the
// settings are in, on what the options ask of the training: main's whole
// work after reading its options. Returns the status of a completed run.
int RunSimulation(const Training& training);

// Presents the set's rows in turn, correcting N1 at each wrong answer,
// until all of them in a row are right, or `passes` passes have run.
TrainEnd Train(const SampleSet& set, int32_t passes);
// The program's own run: the built-in ten, and no limit they reach.
void Train();
