// The training program: the samples as the learning unit sees them, the one
// perceptron, and the training run.
#pragma once

#include "percpt.h"

// Rows of x, y and the desired class (+1 or -1).
extern float Training_data[10][3];
extern Perceptron N1;

// The training run on the screen, from opening it to closing it, once the
// settings are in: main's whole work after reading its options. Returns the
// status of a completed run.
int RunSimulation();
void Train();

// N1's line as the screen shows it, y = Slope() x + Intercept().
float Slope();
float Intercept();

// N1's answer (+1 or -1) for the point (x, y), asked of the unit itself;
// its input and last answer are left as they were.
int UnitAnswer(float x, float y);
