// The lesson above the screen: whole runs with and without it, frame by
// frame. The screen's own pixels never change; each correction is told
// below the panel and ringed at its point; the end draws the boundary the
// weights make; and the screen itself is drawn the same with the lesson.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <sstream>
#include <string>
#include <vector>

#include "graphic.h"
#include "percept.h"
#include "screen.h"
#include "settings.h"
#include "support/fake_device.h"
#include "support/png_io.h"
#include "support/program_run.h"
#include "support/run_program.h"

namespace {

using platform::kScreenHeight;
using platform::kScreenWidth;
using testing_support::RunProgram;
using testing_support::TempDir;

// The lesson's colours that these checks look for.
constexpr int kRing = 14;     // yellow: the corrected point
constexpr int kLearned = 11;  // light cyan: the learned boundary and the claim

// A frame file of the screen's size as palette indices.
std::vector<int> Indices(const std::string& path) {
  std::vector<int> out = testing_support::ReadIndices(path);
  EXPECT_EQ(out.size(), static_cast<size_t>(kScreenWidth) * kScreenHeight) << path;
  out.resize(static_cast<size_t>(kScreenWidth) * kScreenHeight, -1);
  return out;
}

std::string FrameName(int n) {
  char name[32];
  std::snprintf(name, sizeof name, "/frame-%04d.png", n);
  return name;
}

// Where the panel is, as the program lays it out.
struct Panel {
  int left, top, right, bottom;
  int X(float x) const { return left + PixelX(x, right - left); }
  int Y(float y) const { return top + PixelY(y, bottom - top); }
};

Panel LaidOut() {
  testing_support::InstallFake();
  Initialize();
  ThisWindow("Neural Net Simulation");
  makegraph();
  closegraph();
  return {graph.left, graph.top, graph.right, graph.bottom};
}

// A whole run with the lesson and the same run without it, their frames and
// the lesson run's log; and a lesson run ended by Esc at its eighth pause.
class Lesson : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    const std::string keys(16, ' ');
    const auto plain =
        RunProgram(keys, {{"PERCEPT_VIDEO", "headless"}}, "", {"--frames=" + *dir_ / "plain"});
    const auto lesson =
        RunProgram(keys, {{"PERCEPT_VIDEO", "headless"}}, "",
                   {"--lesson", "--frames=" + *dir_ / "lesson", "--trace=" + *dir_ / "run.csv"});
    const auto stopped = RunProgram(std::string(7, ' ') + "\x1b", {{"PERCEPT_VIDEO", "headless"}},
                                    "", {"--lesson", "--frames=" + *dir_ / "stopped"});
    ASSERT_EQ(plain.status, 0) << plain.out << plain.err;
    ASSERT_EQ(lesson.status, 0) << lesson.out << lesson.err;
    ASSERT_EQ(stopped.status, 1) << stopped.out << stopped.err;
  }
  static void TearDownTestSuite() { delete dir_; }

  static std::vector<int> Plain(int n) { return Indices(dir_->path() + "/plain" + FrameName(n)); }
  static std::vector<int> Taught(int n) { return Indices(dir_->path() + "/lesson" + FrameName(n)); }
  // The log's corrections, each split in its fields.
  static std::vector<std::vector<std::string>> Corrections() {
    std::vector<std::vector<std::string>> rows;
    const std::vector<std::string> lines =
        testing_support::Split(testing_support::Slurp(*dir_ / "run.csv"), '\n');
    for (size_t i = 1; i < lines.size(); i++) rows.push_back(testing_support::Split(lines[i], ','));
    return rows;
  }

  static TempDir* dir_;
};
TempDir* Lesson::dir_ = nullptr;

// Every pixel the screen lights is as it was; the layer shows only on the
// screen's background, and never in the screen's colours.
TEST_F(Lesson, TheScreenShowsThroughUnchanged) {
  for (int n = 1; n <= 17; n++) {
    SCOPED_TRACE("frame " + std::to_string(n));
    const std::vector<int> plain = Plain(n), taught = Taught(n);
    int changed = 0, foreign = 0, shown = 0;
    for (size_t i = 0; i < plain.size(); i++) {
      if (plain[i] != 0) {
        changed += taught[i] != plain[i];
      } else if (taught[i] != 0) {
        shown++;
        foreign += taught[i] < 1 || taught[i] > 14;
      }
    }
    EXPECT_EQ(changed, 0) << "pixels of the screen changed";
    EXPECT_EQ(foreign, 0) << "lesson pixels not in colours 1 to 14";
    EXPECT_GT(shown, 0) << "no lesson at all";
  }
}

// The picture after correction k is frame k + 2: its story below the panel
// is new, and its point alone is ringed.
TEST_F(Lesson, EachCorrectionIsToldBelowThePanelAndRingedAtItsPoint) {
  const Panel panel = LaidOut();
  const auto corrections = Corrections();
  ASSERT_EQ(corrections.size(), 14u);
  // Under the panel's frame, above the status line.
  const int story_top = panel.bottom + 2, story_bottom = kScreenHeight - 14;
  for (size_t k = 0; k < corrections.size(); k++) {
    const int n = static_cast<int>(k) + 3;
    SCOPED_TRACE("correction " + std::to_string(k + 1) + ", frame " + std::to_string(n));
    const std::vector<int> now = Taught(n), before = Taught(n - 1);
    int told = 0, retold = 0;
    for (int y = story_top; y < story_bottom; y++)
      for (int x = 0; x < kScreenWidth; x++) {
        const size_t i = static_cast<size_t>(y) * kScreenWidth + x;
        told += now[i] >= 1 && now[i] <= 14;
        retold += now[i] != before[i];
      }
    EXPECT_GT(told, 0) << "nothing told below the panel";
    EXPECT_GT(retold, 0) << "the story below the panel is the one before";

    const int cx = panel.X(std::stof(corrections[k][2]));
    const int cy = panel.Y(std::stof(corrections[k][3]));
    int near = 0, far = 0;
    for (int y = panel.top; y <= panel.bottom; y++)
      for (int x = panel.left; x <= panel.right; x++) {
        if (now[static_cast<size_t>(y) * kScreenWidth + x] != kRing) continue;
        (std::abs(x - cx) <= 14 && std::abs(y - cy) <= 14 ? near : far)++;
      }
    EXPECT_GE(near, 20) << "no ring at (" << cx << ", " << cy << ")";
    EXPECT_EQ(far, 0) << "ring colour away from the corrected point";
  }
}

// The last picture: the boundary w0 x + w1 y + threshold = 0 of the final
// weights, from the top of the data square to its bottom, and nothing else
// in its colour inside the panel.
TEST_F(Lesson, TheEndDrawsTheLearnedBoundaryAcrossThePanel) {
  const Panel panel = LaidOut();
  const auto last = Corrections().back();
  const float w0 = std::stof(last[9]), w1 = std::stof(last[10]), t = std::stof(last[11]);
  const std::vector<int> end = Taught(17);
  auto lit = [&](int x, int y) {
    for (int dy = -2; dy <= 2; dy++)
      for (int dx = -2; dx <= 2; dx++)
        if (end[static_cast<size_t>(y + dy) * kScreenWidth + x + dx] == kLearned) return true;
    return false;
  };
  // Points of the boundary, in pixels, a little beyond the square too.
  std::vector<std::array<int, 2>> boundary;
  for (float y = -70; y <= 70; y += 0.25f) {
    const float x = -(w1 * y + t) / w0;
    boundary.push_back({panel.X(x), panel.Y(y)});
  }
  int missing = 0;
  for (const auto& p : boundary)
    if (p[1] >= panel.Y(60) && p[1] <= panel.Y(-60)) missing += !lit(p[0], p[1]);
  EXPECT_EQ(missing, 0) << "points of the boundary not drawn";
  int astray = 0, drawn = 0;
  for (int y = panel.top + 1; y < panel.bottom; y++)
    for (int x = panel.left + 1; x < panel.right; x++) {
      if (end[static_cast<size_t>(y) * kScreenWidth + x] != kLearned) continue;
      drawn++;
      bool on = false;
      for (const auto& p : boundary)
        on = on || (std::abs(p[0] - x) <= 2 && std::abs(p[1] - y) <= 2);
      astray += !on;
    }
  EXPECT_GT(drawn, panel.Y(-60) - panel.Y(60)) << "the boundary spans the panel";
  EXPECT_EQ(astray, 0) << "pixels in the boundary's colour off it";
}

// What was learned is said only after a whole run: not after Esc, whose
// last picture still shows the lesson as it stood.
TEST_F(Lesson, OnlyAWholeRunClaimsWhatWasLearned) {
  auto count = [](const std::vector<int>& frame, int color) {
    int n = 0;
    for (int c : frame) n += c == color;
    return n;
  };
  EXPECT_GT(count(Taught(17), kLearned), 0);
  const std::vector<int> stopped = Indices(dir_->path() + "/stopped" + FrameName(9));
  EXPECT_EQ(count(stopped, kLearned), 0);
  EXPECT_GT(count(stopped, kRing), 0) << "the last correction is still told";
}

// In process: the screen the units draw is pixel for pixel the same, pause
// by pause, with the lesson as without it, so the lesson leaves the units'
// drawing state alone.
TEST(LessonInProcess, TheUnitsDrawTheSameScreen) {
  testing_support::KeptUnit unit;
  std::vector<std::vector<uint8_t>> screens[2];
  for (int lesson = 0; lesson < 2; lesson++) {
    unit.Restore();
    platform::Settings settings;
    settings.lesson = lesson == 1;
    platform::use_settings(settings);
    testing_support::InstallFake(std::deque<int>(16, ' '),
                                 [&] { screens[lesson].push_back(testing_support::Snapshot()); });
    RunSimulation();
  }
  platform::use_settings({});
  ASSERT_EQ(screens[0].size(), 16u);
  ASSERT_EQ(screens[1].size(), 17u) << "the last picture held for a key";
  for (size_t i = 0; i < screens[0].size(); i++)
    EXPECT_TRUE(screens[0][i] == screens[1][i]) << "pause " << i + 1;
}

}  // namespace
