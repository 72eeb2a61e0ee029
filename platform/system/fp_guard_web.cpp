// WebAssembly has no floating-point traps and no exception flags: the
// guarded results are checked instead, and a fault ends the program as the
// trap does natively.

#include <cmath>

#include "api/fp_guard.h"
#include "exit.h"

namespace {

void CheckResult(float r) {
  if (std::isnan(r)) platform::exit_with_fp_fault("Domain");
  if (std::isinf(r)) platform::exit_with_fp_fault("Overflow");
}

}  // namespace

FpGuard::FpGuard() = default;
FpGuard::~FpGuard() {
  (void)saved_;  // nothing to put back
}

// The same sum as the guarded code's, checked at each rounding.
void FpGuard::CheckSum(float start, const float* a, const float* b, int n) const {
  float s = start;
  for (int i = 0; i < n; i++) {
    s = static_cast<float>(static_cast<double>(a[i]) * b[i] + s);
    CheckResult(s);
  }
}

void FpGuard::CheckValues(const float* values, int n) const {
  for (int i = 0; i < n; i++) CheckResult(values[i]);
}
