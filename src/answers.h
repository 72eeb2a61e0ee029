// What a unit's weights say, asked of the unit handed in: its answers at
// points and the line the screen shows for it. The training program hands
// in its one unit; nothing else computes an answer or the line.
#pragma once

#include "percpt.h"

// The unit's answer (+1 or -1) at (x, y); its input and last answer are
// left as they were.
int UnitAnswer(Perceptron& unit, float x, float y);

// Its answers at n points, their x and y in turn in xy, in one guarded pass.
void UnitAnswers(Perceptron& unit, const float* xy, int n, int* answers);

// The unit's line as the screen shows it, y = Slope x + Intercept. The
// intercept's positive sign is the program's own convention. Zero or tiny
// divisors trap.
float Slope(const Perceptron& unit);
float Intercept(const Perceptron& unit);
