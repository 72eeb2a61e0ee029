// The learning arithmetic with division by zero, invalid operations and
// overflow trapped, not masked: a fault ends the program at once through
// the exit path, with "Floating point error: Divide by 0." (or Domain, or
// Overflow), then "Abnormal program termination", on standard error and
// status 3.
#pragma once

class FpGuard {
 public:
  // Traps while it lives; scoped, so that libraries relying on masked
  // exceptions never see it.
  FpGuard();
  ~FpGuard();
  FpGuard(const FpGuard&) = delete;
  FpGuard& operator=(const FpGuard&) = delete;

  // Where the machine traps, the trap has caught any fault in these
  // results already; elsewhere (WebAssembly has neither traps nor flags)
  // they are checked here and end the program as the trap does.
  // The sum s = a[i] * b[i] + s from start, kept as float at each step.
  void CheckSum(float start, const float* a, const float* b, int n) const;
  void CheckValues(const float* values, int n) const;

 private:
  int saved_ = 0;
};
