// The training program: the samples as the learning unit sees them, the one
// perceptron, and the training run.
#pragma once

#include "percpt.h"

// Rows of x, y and the desired class (+1 or -1).
extern float Training_data[10][3];
extern Perceptron N1;

void Train();
