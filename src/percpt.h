// The learning unit: one threshold unit with a bias and a learning rate.
#pragma once

#include <cstdint>

class Perceptron {
 public:
  float Input[2];
  float Threshold;
  int16_t out;

  Perceptron(int Long, float nuu);
  // Draws fresh weights; copies only the size and the learning rate.
  Perceptron(Perceptron& Other);
  int Output();
  void Adjust(int Desired);

  float Weights[2];
  int16_t Length;
  float nu;
};

// Traps division by zero, invalid operations and overflow for the lifetime of
// the guard; a trap ends the program with the run-time's message and status 3.
// Scoped so that libraries relying on masked exceptions never see it.
class FpTrap {
 public:
  FpTrap();
  ~FpTrap();
  FpTrap(const FpTrap&) = delete;
  FpTrap& operator=(const FpTrap&) = delete;

 private:
  int saved_;
};
