#include "percept.h"

#ifndef __EMSCRIPTEN__
#include <fenv.h>
#include <signal.h>
#endif
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "graphic.h"
#include "trace.h"

float Training_data[10][3] = {
    {10, -10, 1},  {-18, 10, -1}, {15, 6, 1},    {-25, -15, -1}, {40, 30, 1},
    {-10, 20, -1}, {50, 10, 1},   {-10, 50, -1}, {10, 60, 1},    {3, -40, -1},
};

Perceptron N1(2, 0.2f);

namespace {

void WriteAll(const char* text) {
  size_t n = std::strlen(text);
  while (n > 0) {
    ssize_t w = write(STDERR_FILENO, text, n);
    if (w <= 0) return;
    text += w;
    n -= static_cast<size_t>(w);
  }
}

// The run-time's last words on a fault in the learning arithmetic.
[[noreturn]] void FpFault(const char* what) {
  graph_emergency_release();
  WriteAll("Floating point error: ");
  WriteAll(what);
  WriteAll(".\nAbnormal program termination\n");
  _exit(3);
}

#ifndef __EMSCRIPTEN__
void OnFpFault(int, siginfo_t* info, void*) {
  const char* what = "Domain";
  if (info->si_code == FPE_FLTDIV || info->si_code == FPE_INTDIV) what = "Divide by 0";
  if (info->si_code == FPE_FLTOVF) what = "Overflow";
  FpFault(what);
}

constexpr int kTrapped = FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW;

// Traps division by zero, invalid operations and overflow in the learning
// arithmetic while it lives; a trap ends the program with the run-time's
// message and status 3. Scoped, so that libraries relying on masked
// exceptions never see it.
class FpTrap {
 public:
  FpTrap() {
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
  ~FpTrap() {
    fedisableexcept(kTrapped);
    if (saved_ > 0) feenableexcept(saved_);
  }
  FpTrap(const FpTrap&) = delete;
  FpTrap& operator=(const FpTrap&) = delete;

  // The trap has caught any fault in these results already.
  void CheckQuotient(double, double, float) const {}
  void CheckOutput(const Perceptron&) const {}
  void CheckWeights(const Perceptron&) const {}

 private:
  int saved_;
};
#else
// WebAssembly has no floating-point traps and no exception flags: the
// guarded arithmetic checks its results instead and ends as the trap does.
class FpTrap {
 public:
  // q is n / d as kept.
  void CheckQuotient(double n, double d, float q) const {
    if (d == 0) FpFault(n == 0 || std::isnan(n) ? "Domain" : "Divide by 0");
    if (!std::isfinite(d)) FpFault("Domain");
    CheckResult(q);
  }
  // The unit keeps only the sign of its sum: the same sum, checked at each
  // rounding.
  void CheckOutput(const Perceptron& p) const {
    float s = p.Threshold;
    for (int i = 0; i < p.Length; i++) {
      s = static_cast<float>(static_cast<double>(p.Input[i]) * p.Weights[i] + s);
      CheckResult(s);
    }
  }
  void CheckWeights(const Perceptron& p) const {
    for (int i = 0; i < p.Length; i++) CheckResult(p.Weights[i]);
    CheckResult(p.Threshold);
  }

 private:
  static void CheckResult(float r) {
    if (std::isnan(r)) FpFault("Domain");
    if (std::isinf(r)) FpFault("Overflow");
  }
};
#endif

// The shown line y = m x + b, m first. The intercept's positive sign is the
// program's own convention. Zero or tiny divisors trap.
float Slope() {
  FpTrap trap;
  const float m = static_cast<float>(-static_cast<double>(N1.Weights[0]) / N1.Weights[1]);
  trap.CheckQuotient(N1.Weights[0], N1.Weights[1], m);
  return m;
}

float Intercept() {
  FpTrap trap;
  const float b = static_cast<float>(static_cast<double>(N1.Threshold) / N1.Weights[1]);
  trap.CheckQuotient(N1.Threshold, N1.Weights[1], b);
  return b;
}

void DrawLine(int Put) {
  float m = Slope();
  float b = Intercept();
  ShowLine(m, b, Put);
}

// Blanks a counter's place and writes its new value there.
void ShowCount(int l, const char* Clear, int16_t count) {
  static char buffer[28] = "                           ";
  Printlc(l, 12, Clear, 0);
  std::snprintf(buffer, sizeof buffer, "%d", count);
  Printlc(l, 13, buffer, 1);
}

void Present(int16_t j) {
  for (int16_t i = 0; i < 2; i++) N1.Input[i] = Training_data[j][i];
  FpTrap trap;
  N1.Output();
  trap.CheckOutput(N1);
}

}  // namespace

void Train() {
  char Clear[10];
  std::memset(Clear, 0xDD, 9);
  Clear[9] = '\0';

  int16_t j = 0;
  int16_t k = 0;
  int16_t Trials = 1;
  int16_t Changes = 0;

  Present(0);
  DrawLine(1);
  Pause();

  while (k < 10) {
    // An unordered comparison counts as equal.
    float desired = Training_data[j][2];
    if (static_cast<float>(N1.out) < desired || static_cast<float>(N1.out) > desired) {
      DrawLine(0);
      const float before[3] = {N1.Weights[0], N1.Weights[1], N1.Threshold};
      {
        FpTrap trap;
        N1.Adjust(static_cast<int>(desired));
        trap.CheckWeights(N1);
      }
      TraceCorrection(Trials, j, before, Slope(), Intercept());
      k = 0;
      Changes++;
      ShowCount(8, Clear, Changes);
      DrawLine(1);
      Pause();
    } else {
      k++;
    }
    j++;
    if (j > 9) {
      j = 0;
      Trials++;
      ShowCount(7, Clear, Trials);
      ShowPoints();
    }
    Present(j);
  }
}

#ifndef PERCEPT_NO_MAIN
int main(int argc, char** argv) {
  graph_options(argc, argv);
  Initialize();
  ThisWindow("Neural Net Simulation");
  makegraph();
  ShowPoints();
  Printlc(5, 5, "Training Tests", 1);
  Printlc(7, 1, "#of Itterations", 1);
  Printlc(8, 1, "#of Wt Changes", 1);
  Pause();
  Train();
  closegraph();
  return 0;
}
#endif
