// The floating-point guard: faults inside it end the program with the
// floating-point fault's message and status 3; outside it, before and after, the
// arithmetic is as the guard found it. Each case runs in a child of its own,
// so no test order can leave traps behind for another.
#include "api/fp_guard.h"

#include <fenv.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

volatile float zero = 0.0f;
volatile float big = 3e38f;

struct Fault {
  const char* name;
  float (*compute)();
  const char* message;
};

TEST(FpGuard, AFaultInsideEndsTheProgram) {
  const Fault cases[] = {
      {"division by zero", [] { return 1.0f / zero; }, "Floating point error: Divide by 0\\."},
      {"invalid operation", [] { return zero / zero; }, "Floating point error: Domain\\."},
      {"overflow", [] { return big * big; }, "Floating point error: Overflow\\."},
  };
  for (const Fault& c : cases) {
    EXPECT_EXIT(
        {
          FpGuard guard;
          volatile float r = c.compute();
          (void)r;
          std::exit(0);
        },
        ::testing::ExitedWithCode(3),
        std::string("^") + c.message + "\nAbnormal program termination\n$")
        << c.name;
  }
}

TEST(FpGuard, OutsideItTheArithmeticIsAsFound) {
  // Masked, as a program starts: after the guard, a division by zero is inf.
  EXPECT_EXIT(
      {
        { FpGuard guard; }
        volatile float q = 1.0f / zero;
        std::exit(std::isinf(q) ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  // A trap someone else enabled before stays enabled after it, and still fires.
  EXPECT_EXIT(
      {
        feenableexcept(FE_DIVBYZERO);
        { FpGuard guard; }
        std::exit(fegetexcept() & FE_DIVBYZERO ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
