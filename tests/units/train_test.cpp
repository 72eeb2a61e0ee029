// The training run in process: the unit and samples it starts from, the
// corrections it makes, what it shows and how its arithmetic faults end it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "answers.h"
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
  void SetUp() override { std::memcpy(&saved_unit_, &N1, sizeof N1); }
  void TearDown() override { std::memcpy(static_cast<void*>(&N1), saved_unit_, sizeof N1); }

  alignas(Perceptron) unsigned char saved_unit_[sizeof(Perceptron)];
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

// The unit's line in each of its forms: the sloped line exactly as the
// screen has always drawn it, and where w1 leaves no slope the boundary
// itself, upright.
TEST(UnitLineForms, EachStateOfTheUnitHasItsLine) {
  const struct {
    const char* name;
    float w0, w1, t;
    UnitLine::Form form;
    float a, b;  // slope and intercept, or x
  } cases[] = {
      {"the starting line", 0.46f, 0.30f, 0.82f, UnitLine::kSloped,
       static_cast<float>(-0.46 / static_cast<double>(0.30f)),
       static_cast<float>(static_cast<double>(0.82f) / static_cast<double>(0.30f))},
      {"w1 is 0", -6.5f, 0, 0.5f, UnitLine::kUpright, 0.5f / 6.5f, 0},
      {"w1 is -0", 2, -0.0f, -39.2f, UnitLine::kUpright, 19.6f, 0},
      {"the slope past the float range", 100, 1e-37f, 100, UnitLine::kUpright, -1, 0},
      {"the largest slope", 3.4e38f, 1, 0, UnitLine::kSloped, -3.4e38f, 0},
      {"w0 and w1 both 0", 0, 0, 0.82f, UnitLine::kNone, 0, 0},
      {"all 0", 0, -0.0f, 0, UnitLine::kNone, 0, 0},
      {"an intercept past the float range", 1e-37f, 1e-37f, 100, UnitLine::kFarOff, 0, 0},
      {"an upright x past the float range", 1e-37f, 0, 100, UnitLine::kFarOff, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Perceptron unit(N1);
    unit.Weights[0] = c.w0, unit.Weights[1] = c.w1, unit.Threshold = c.t;
    const UnitLine line = LineOf(unit);
    EXPECT_EQ(line.form, c.form);
    if (c.form == UnitLine::kSloped) {
      EXPECT_EQ(line.slope, c.a);
      EXPECT_EQ(line.intercept, c.b);
    }
    if (c.form == UnitLine::kUpright) {
      EXPECT_FLOAT_EQ(line.x, c.a);
    }
  }
}

// Weights whose line has no slope are no fault: the starting picture adds
// just the upright line at x = -threshold / w0, or nothing at all, and the
// run goes on to its end.
TEST_F(TrainRun, ALineWithNoSlopeIsDrawnUprightOrNotAtAll) {
  const struct {
    const char* name;
    float w0, w1, t;
    bool upright;
    float x;
  } cases[] = {
      {"w1 is 0", 0.46f, 0, 0.82f, true, -0.82f / 0.46f},
      {"a slope past the float range", 1e30f, 1e-30f, -1e31f, true, 10},
      {"w0 and w1 both 0", 0, 0, 0.82f, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    N1.Weights[0] = c.w0, N1.Weights[1] = c.w1, N1.Threshold = c.t;
    std::vector<std::vector<uint8_t>> pictures;
    auto log = InstallFake(std::deque<int>(5000, ' '), [&] {
      if (pictures.size() < 2) pictures.push_back(Snapshot());
    });
    LayOut();
    Pause();
    Train();
    closegraph();
    ASSERT_EQ(pictures.size(), 2u);
    const int column = graph.left + PixelX(c.x, graph.right - graph.left);
    int changed = 0, elsewhere = 0;
    for (int y = 0; y < platform::kScreenHeight; ++y)
      for (int x = 0; x < platform::kScreenWidth; ++x) {
        const size_t i = static_cast<size_t>(y) * platform::kScreenWidth + x;
        if (pictures[0][i] == pictures[1][i]) continue;
        ++changed;
        elsewhere += x != column || y < graph.top || y > graph.bottom;
      }
    EXPECT_EQ(elsewhere, 0);
    if (c.upright) {
      EXPECT_GT(changed, 200);
    } else
      EXPECT_EQ(changed, 0);
    EXPECT_LT(log->reads, 5000);  // it ended by itself
    std::memcpy(static_cast<void*>(&N1), static_cast<const void*>(&saved_unit_), sizeof N1);
  }
}

struct FaultCase {
  const char* name;
  float w0, w1;
  const char* message;
};

// What still ends a run with status 3 is a true fault of the arithmetic,
// which no weights the options allow can reach.
TEST_F(TrainDeath, FloatingPointFaultsEndWithStatusThree) {
  const FaultCase cases[] = {
      {"the first sum past the float range", 3e38f, 1.0f,
       "Floating point error: Overflow\\.\nAbnormal program termination\n"},
      {"infinite weights of both signs in a sum", INFINITY, INFINITY,
       "Floating point error: Domain\\.\nAbnormal program termination\n"},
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
