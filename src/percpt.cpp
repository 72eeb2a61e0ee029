#include "percpt.h"

#include <cstdint>

namespace {

// The weights' generator: a fixed linear congruence, unseeded, so every run
// draws the same weights.
uint32_t rand_state = 1;

int NextRandom() {
  rand_state = rand_state * 22695477u + 1u;
  return static_cast<int>((rand_state >> 16) & 0x7FFF);
}

float DrawWeight() {
  int v = NextRandom() % 200 - 100;
  return static_cast<float>(static_cast<double>(static_cast<float>(v)) / 100.0f);
}

constexpr int kCapacity = 2;

int16_t ClampLength(int Long) {
  return static_cast<int16_t>(Long > kCapacity ? kCapacity : Long);
}

}  // namespace

Perceptron::Perceptron(int Long, float nuu) {
  // The storage holds two inputs; a larger request is clamped to it.
  Length = ClampLength(Long);
  nu = nuu;
  for (int i = 0; i < Length; i++) Weights[i] = DrawWeight();
  Threshold = DrawWeight();
}

Perceptron::Perceptron(Perceptron& Other) {
  Length = Other.Length;
  nu = Other.nu;
  for (int i = 0; i < Length; i++) Weights[i] = DrawWeight();
  Threshold = DrawWeight();
}

int Perceptron::Output() {
  float s = Threshold;
  for (int i = 0; i < Length; i++) {
    s = static_cast<float>(static_cast<double>(Input[i]) * Weights[i] + s);
  }
  out = s > 0 ? 1 : -1;
  return out;
}

void Perceptron::Adjust(int Desired) {
  int e = Desired - out;
  for (int i = 0; i < Length; i++) {
    Weights[i] = static_cast<float>(static_cast<double>(e) * nu * Input[i] + Weights[i]);
  }
  Threshold = static_cast<float>(static_cast<double>(e) * nu + Threshold);
}
