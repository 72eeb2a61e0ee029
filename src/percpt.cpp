#include "percpt.h"

#include <fenv.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "graphics.h"

namespace {

// The run-time's generator: unseeded, so every run draws the same weights.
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

void WriteAll(const char* text) {
  size_t n = std::strlen(text);
  while (n > 0) {
    ssize_t w = write(STDERR_FILENO, text, n);
    if (w <= 0) return;
    text += w;
    n -= static_cast<size_t>(w);
  }
}

void OnFpFault(int, siginfo_t* info, void*) {
  const char* what = "Domain";
  if (info->si_code == FPE_FLTDIV || info->si_code == FPE_INTDIV) what = "Divide by 0";
  if (info->si_code == FPE_FLTOVF) what = "Overflow";
  graph_emergency_release();
  WriteAll("Floating point error: ");
  WriteAll(what);
  WriteAll(".\nAbnormal program termination\n");
  _exit(3);
}

constexpr int kTrapped = FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW;

}  // namespace

FpTrap::FpTrap() {
  static bool installed = false;
  if (!installed) {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_sigaction = OnFpFault;
    sa.sa_flags = SA_SIGINFO;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGFPE, &sa, nullptr);
    installed = true;
  }
  // Flags raised earlier by someone else must not fire here.
  feclearexcept(kTrapped);
  saved_ = feenableexcept(kTrapped);
}

FpTrap::~FpTrap() {
  fedisableexcept(kTrapped);
  if (saved_ > 0) feenableexcept(saved_);
}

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
  FpTrap trap;
  float s = Threshold;
  for (int i = 0; i < Length; i++) {
    s = static_cast<float>(static_cast<double>(Input[i]) * Weights[i] + s);
  }
  out = s > 0 ? 1 : -1;
  return out;
}

void Perceptron::Adjust(int Desired) {
  FpTrap trap;
  int e = Desired - out;
  for (int i = 0; i < Length; i++) {
    Weights[i] = static_cast<float>(static_cast<double>(e) * nu * Input[i] + Weights[i]);
  }
  Threshold = static_cast<float>(static_cast<double>(e) * nu + Threshold);
}
