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

// The unit's line as the screen shows it. Where w1 leaves a slope and an
// intercept that are numbers: y = slope x + intercept, the intercept's
// positive sign being the program's own convention. Where it leaves no
// slope (w1 is 0, or so small that the slope is past the float range): the
// boundary itself, upright, x = -threshold / w0. With w0 and w1 both 0 there
// is none: the unit answers the same everywhere. A line whose numbers are
// past the float range lies far off the panel. Nothing here can trap.
struct UnitLine {
  enum Form { kSloped, kUpright, kNone, kFarOff };
  Form form = kNone;
  float slope = 0, intercept = 0;  // kSloped
  float x = 0;                     // kUpright
};
UnitLine LineOf(const Perceptron& unit);
