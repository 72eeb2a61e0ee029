// The training run in process: the unit and samples it starts from, the
// corrections it makes, what it shows and how its arithmetic faults end it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "graphic.h"
#include "percept.h"
#include "screen/draw.h"
#include "support/fake_device.h"
#include "support/pixels.h"

namespace {

using testing_support::InstallFake;
using testing_support::Snapshot;

// The program's unit and samples as start-up leaves them.
TEST(Start, N1HoldsTheFirstDrawnWeights) {
  EXPECT_EQ(N1.Length, 2);
  EXPECT_EQ(N1.nu, 0.2f);
  EXPECT_EQ(N1.Weights[0], 0.46f);
  EXPECT_EQ(N1.Weights[1], 0.30f);
  EXPECT_EQ(N1.Threshold, 0.82f);
}

// The two forms of the samples hold the same points, in the data square,
// five of each class.
TEST(Start, BothSampleTablesAgree) {
  ASSERT_EQ(NoPoints, 10);
  int positive = 0;
  for (int r = 0; r < 10; r++) {
    EXPECT_EQ(point[r].x, Training_data[r][0]) << r;
    EXPECT_EQ(point[r].y, Training_data[r][1]) << r;
    EXPECT_EQ(point[r].z, Training_data[r][2]) << r;
    EXPECT_TRUE(point[r].z == 1 || point[r].z == -1) << r;
    EXPECT_LE(std::abs(point[r].x), 60) << r;
    EXPECT_LE(std::abs(point[r].y), 60) << r;
    positive += point[r].z == 1;
  }
  EXPECT_EQ(positive, 5);
  // Row 8 lies on the square's upper edge.
  EXPECT_EQ(point[8].y, 60);
}

// The main window and the panel, as training needs them.
void LayOut() {
  Initialize();
  ThisWindow("Neural Net Simulation");
  makegraph();
  ShowPoints();
}

// Every test starts from the unit as start-up left it.
class TrainRun : public ::testing::Test {
 protected:
  void SetUp() override { std::memcpy(&saved_, &N1, sizeof N1); }
  void TearDown() override { std::memcpy(static_cast<void*>(&N1), saved_, sizeof N1); }

 private:
  alignas(Perceptron) unsigned char saved_[sizeof(Perceptron)];
};
using TrainDeath = TrainRun;

TEST_F(TrainRun, WholeRun) {
  // At each pause the row just corrected is still the unit's input.
  std::vector<std::pair<float, float>> paused_at;
  auto log = InstallFake(std::deque<int>(16, ' '), [&] {
    paused_at.push_back({N1.Input[0], N1.Input[1]});
  });
  LayOut();
  Pause();
  Train();

  EXPECT_EQ(log->reads, 16);  // before training, the starting line, 14 corrections
  // Every key read came after the screen, as it stood, was shown.
  EXPECT_EQ(log->shows, 16);
  EXPECT_EQ(log->unshown_reads, 0);
  ASSERT_EQ(paused_at.size(), 16u);
  EXPECT_EQ(paused_at[1], std::make_pair(10.0f, -10.0f));  // row 0, starting line
  EXPECT_EQ(paused_at[2], std::make_pair(-10.0f, 20.0f));  // first correction: row 5
  EXPECT_EQ(paused_at[15], std::make_pair(3.0f, -40.0f));  // last correction: row 9
  EXPECT_NEAR(N1.Weights[0], 46.06f, 1e-3);
  EXPECT_NEAR(N1.Weights[1], 8.30f, 1e-3);
  EXPECT_NEAR(N1.Threshold, -0.78f, 1e-3);

  // The counters show exactly 8 and 14: rewriting them changes nothing.
  std::vector<uint8_t> end = Snapshot();
  const std::string clear = testing_support::EraseText();
  Printlc(7, 12, clear.c_str(), 0);
  Printlc(7, 13, "8", 1);
  Printlc(8, 12, clear.c_str(), 0);
  Printlc(8, 13, "14", 1);
  EXPECT_EQ(Snapshot(), end);
  // The last pass judged had no correction, so the panel holds no line.
  ShowPoints();
  EXPECT_EQ(Snapshot(), end);
  closegraph();
}

TEST_F(TrainRun, NoCorrectionNeeded) {
  // Already separating weights: one pass without a pause, then the wrap.
  N1.Weights[0] = 46.06f;
  N1.Weights[1] = 8.30f;
  N1.Threshold = -0.78f;
  auto log = InstallFake(std::deque<int>(4, ' '));
  LayOut();
  std::vector<uint8_t> before = Snapshot();
  Train();
  EXPECT_EQ(log->reads, 1);  // the starting line only
  std::vector<uint8_t> after = Snapshot();
  EXPECT_NE(after, before);  // the pass counter 2 appeared
  const std::string clear = testing_support::EraseText();
  Printlc(7, 12, clear.c_str(), 0);
  Printlc(7, 13, "2", 1);
  EXPECT_EQ(Snapshot(), after);
  closegraph();
}

TEST_F(TrainDeath, EscInTheMiddleEndsWithStatusOne) {
  EXPECT_EXIT(
      {
        std::deque<int> keys(6, ' ');
        keys.push_back(27);
        InstallFake(keys);
        LayOut();
        Pause();
        Train();
        std::exit(0);
      },
      ::testing::ExitedWithCode(1), "");
}

struct FaultCase {
  const char* name;
  float w0, w1;
  const char* message;
};

TEST_F(TrainDeath, FloatingPointFaultsEndWithStatusThree) {
  const FaultCase cases[] = {
      {"zero divisor", 0.46f, 0.0f,
       "Floating point error: Divide by 0\\.\nAbnormal program termination\n"},
      {"0/0", 0.0f, 0.0f, "Floating point error: Domain\\.\nAbnormal program termination\n"},
      {"overflow", 1e30f, 1e-30f,
       "Floating point error: Overflow\\.\nAbnormal program termination\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EXIT(
        {
          N1.Weights[0] = c.w0;
          N1.Weights[1] = c.w1;
          N1.Threshold = 0.82f;
          Train();
        },
        ::testing::ExitedWithCode(3), std::string("^") + c.message + "$")
        << c.name;
  }
}

}  // namespace
