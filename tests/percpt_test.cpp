/*
 * Checks a perceptron's starting weights, its decision and its learning step, and that two sample
 * tables hold the same values. Construction draws weights and threshold from one shared generator,
 * so the starting values depend on how many draws came before: N1 has the first three, a copy the
 * next three. The later cases overwrite what was drawn and so don't depend on that order. Output
 * comes before Adjust in them, because the step follows from the answer last given.
 */
#include "percpt.h"

#include <gtest/gtest.h>

#include "graphic.h"
#include "percept.h"

namespace {

TEST(Perceptron, N1AfterStartUp) {
  EXPECT_EQ(N1.Length, 2);
  EXPECT_EQ(N1.nu, 0.2f);
  EXPECT_EQ(N1.Weights[0], 0.46f);
  EXPECT_EQ(N1.Weights[1], 0.30f);
  EXPECT_EQ(N1.Threshold, 0.82f);
}

// Each gtest case runs in its own process, so the generator is fresh here:
// the copy draws the fourth to sixth values, it copies nothing.
TEST(Perceptron, CopyDrawsFreshWeights) {
  Perceptron copy(N1);
  EXPECT_EQ(copy.Length, 2);
  EXPECT_EQ(copy.nu, 0.2f);
  EXPECT_EQ(copy.Weights[0], -0.10f);
  EXPECT_EQ(copy.Weights[1], -0.44f);
  EXPECT_EQ(copy.Threshold, 0.17f);
}

TEST(Perceptron, OversizedLengthIsClampedToStorage) {
  Perceptron p(5, 0.2f);
  EXPECT_EQ(p.Length, 2);
  Perceptron none(0, 0.2f);
  EXPECT_EQ(none.Length, 0);
  // With no inputs the sum is the threshold alone, and -0.5 gives -1.
  none.Threshold = -0.5f;
  EXPECT_EQ(none.Output(), -1);
}

struct OutputCase {
  float in0, in1, w0, w1, threshold;
  int expected;
};

// The sum is compared with zero without any tolerance: 1e-30 already counts as 1. The third row
// gives -8.28 + 3 + 0.82 = -4.46, hence -1.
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

  // Turns the answer wrong for the same input: 4.6 - 3 - 10 = -8.4.
  p.Threshold = -10.0f;
  ASSERT_EQ(p.Output(), -1);
  p.Adjust(1);  // e = 2: 0.4 x input, 0.4 on the threshold
  // These exact checks compute in double and narrow once, so they also fix the rounding;
  // EXPECT_FLOAT_EQ below allows a few units in the last place.
  EXPECT_EQ(p.Weights[0], static_cast<float>(0.4f * 10.0 + 0.46f));
  EXPECT_EQ(p.Weights[1], static_cast<float>(2 * 0.2f * -10.0 + 0.30f));
  EXPECT_FLOAT_EQ(p.Weights[0], 4.46f);
  EXPECT_FLOAT_EQ(p.Weights[1], -3.70f);
  EXPECT_FLOAT_EQ(p.Threshold, -9.6f);
}

TEST(Samples, BothTablesAgree) {
  // The loop below reads ten rows, so a different count stops the test first.
  ASSERT_EQ(NoPoints, 10);
  const int expected[10][3] = {{10, -10, 1}, {-18, 10, -1}, {15, 6, 1},  {-25, -15, -1},
                               {40, 30, 1},  {-10, 20, -1}, {50, 10, 1}, {-10, 50, -1},
                               {10, 60, 1},  {3, -40, -1}};
  for (int r = 0; r < 10; r++) {
    EXPECT_EQ(point[r].x, expected[r][0]) << r;
    EXPECT_EQ(point[r].y, expected[r][1]) << r;
    EXPECT_EQ(point[r].z, expected[r][2]) << r;
    for (int c = 0; c < 3; c++) EXPECT_EQ(Training_data[r][c], expected[r][c]) << r << "," << c;
  }
}

}  // namespace
