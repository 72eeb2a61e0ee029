// The learning unit alone: this binary links nothing else.
#include "percpt.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Built during static initialisation, before anything else draws, as the
// program's N1 is: it takes the generator's first three values. Never changed.
Perceptron g_first(2, 0.2f);

TEST(Perceptron, TheFirstUnitDrawsTheStartOfTheSequence) {
  EXPECT_EQ(g_first.Length, 2);
  EXPECT_EQ(g_first.nu, 0.2f);
  EXPECT_EQ(g_first.Weights[0], 0.46f);
  EXPECT_EQ(g_first.Weights[1], 0.30f);
  EXPECT_EQ(g_first.Threshold, 0.82f);
}

// Other tests draw from the generator too, in any order, so the copy is made
// in a fresh run of this binary (the threadsafe death-test style re-executes
// it), where only g_first has drawn: the copy takes the fourth to sixth
// values and copies nothing.
TEST(Perceptron, CopyDrawsFreshWeights) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        Perceptron copy(g_first);
        const bool as_expected = copy.Length == 2 && copy.nu == 0.2f && copy.Weights[0] == -0.10f &&
                                 copy.Weights[1] == -0.44f && copy.Threshold == 0.17f;
        std::fprintf(stderr, "copy: Length %d, nu %g, Weights %g %g, Threshold %g\n", copy.Length,
                     copy.nu, copy.Weights[0], copy.Weights[1], copy.Threshold);
        std::exit(as_expected ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(Perceptron, OversizedLengthIsClampedToStorage) {
  Perceptron p(5, 0.2f);
  EXPECT_EQ(p.Length, 2);
  Perceptron none(0, 0.2f);
  EXPECT_EQ(none.Length, 0);
  none.Threshold = -0.5f;
  EXPECT_EQ(none.Output(), -1);
}

struct OutputCase {
  float in0, in1, w0, w1, threshold;
  int expected;
};

TEST(Perceptron, OutputSignOfWeightedSum) {
  const OutputCase cases[] = {
      {10, -10, 0.46f, 0.30f, 0.82f, 1},  // sample 0 at the start: s = 2.42
      {1, 1, 0.5f, 0.5f, -1.0f, -1},      // exactly 0 counts as -1
      {-18, 10, 0.46f, 0.30f, 0.82f, -1},
      {0, 0, 0, 0, 1e-30f, 1},
  };
  for (const auto& c : cases) {
    Perceptron p(2, 0.2f);
    p.Input[0] = c.in0;
    p.Input[1] = c.in1;
    p.Weights[0] = c.w0;
    p.Weights[1] = c.w1;
    p.Threshold = c.threshold;
    EXPECT_EQ(p.Output(), c.expected) << c.in0 << "," << c.in1;
    EXPECT_EQ(p.out, c.expected);
  }
}

TEST(Perceptron, AdjustTowardsDesiredClass) {
  Perceptron p(2, 0.2f);
  p.Input[0] = 10;
  p.Input[1] = -10;
  p.Weights[0] = 0.46f;
  p.Weights[1] = 0.30f;
  p.Threshold = 0.82f;
  p.Output();
  ASSERT_EQ(p.out, 1);
  p.Adjust(1);  // already right: nothing moves
  EXPECT_EQ(p.Weights[0], 0.46f);
  EXPECT_EQ(p.Weights[1], 0.30f);
  EXPECT_EQ(p.Threshold, 0.82f);

  p.Threshold = -10.0f;
  ASSERT_EQ(p.Output(), -1);
  p.Adjust(1);  // e = 2: 0.4 x input, 0.4 on the threshold
  // Each sum rounded once to the float nearest it.
  EXPECT_EQ(p.Weights[0], 4.46f);
  EXPECT_EQ(p.Weights[1], -3.70f);
  EXPECT_EQ(p.Threshold, -9.6f);
}

}  // namespace
