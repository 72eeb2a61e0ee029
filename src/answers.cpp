#include "answers.h"

#include <cmath>

#include "fp_guard.h"

int UnitAnswer(Perceptron& unit, float x, float y) {
  const float at[2] = {x, y};
  int answer;
  UnitAnswers(unit, at, 1, &answer);
  return answer;
}

void UnitAnswers(Perceptron& unit, const float* xy, int n, int* answers) {
  // Output works on the unit itself, so its inputs and last answer are saved here and put back
  // after the loop.
  const float input[2] = {unit.Input[0], unit.Input[1]};
  const int16_t out = unit.out;
  {
    // One guard for the whole pass: switching the traps costs more than a
    // sum.
    FpGuard guard;
    for (int i = 0; i < n; i++) {
      unit.Input[0] = xy[2 * i];
      unit.Input[1] = xy[2 * i + 1];
      answers[i] = unit.Output();
      guard.CheckSum(unit.Threshold, unit.Input, unit.Weights, unit.Length);
    }
  }
  unit.Input[0] = input[0];
  unit.Input[1] = input[1];
  unit.out = out;
}

namespace {

// n / d, rounded to a float as the unit's numbers are, into *q; false when
// that would be past the float range. d is not 0, and a quotient of two
// floats is always inside the double range.
bool FloatQuotient(double n, double d, float* q) {
  const double exact = n / d;
  // The least magnitude that rounds to infinity as a float.
  if (std::fabs(exact) >= 0x1.ffffffp127) return false;
  *q = static_cast<float>(exact);
  return true;
}

}  // namespace

UnitLine LineOf(const Perceptron& unit) {
  const float w0 = unit.Weights[0], w1 = unit.Weights[1], t = unit.Threshold;
  UnitLine line;
  if (w0 == 0 && w1 == 0) {
    line.form = UnitLine::kNone;
  } else if (w1 != 0 && FloatQuotient(-static_cast<double>(w0), w1, &line.slope)) {
    line.form = FloatQuotient(t, w1, &line.intercept) ? UnitLine::kSloped : UnitLine::kFarOff;
  } else {
    // w0 is not 0, and outweighs w1 past any slope.
    line.form = FloatQuotient(-static_cast<double>(t), w0, &line.x) ? UnitLine::kUpright
                                                                    : UnitLine::kFarOff;
  }
  return line;
}
