/*
 * Gets answers by running the unit's own Output on borrowed inputs, and the line by dividing its
 * weights and threshold, with an FpGuard given the operands to check.
 */
#include "answers.h"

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

float Slope(const Perceptron& unit) {
  FpGuard guard;
  // Divided in double, then rounded to float: weights 2 and 4 give -0.5.
  const float m = static_cast<float>(-static_cast<double>(unit.Weights[0]) / unit.Weights[1]);
  guard.CheckQuotient(unit.Weights[0], unit.Weights[1], m);
  return m;
}

float Intercept(const Perceptron& unit) {
  FpGuard guard;
  const float b = static_cast<float>(static_cast<double>(unit.Threshold) / unit.Weights[1]);
  guard.CheckQuotient(unit.Threshold, unit.Weights[1], b);
  return b;
}
