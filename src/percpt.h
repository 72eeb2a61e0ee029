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
