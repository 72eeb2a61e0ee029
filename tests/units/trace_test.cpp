// The correction log: a whole run in process, each line against the unit's
// numbers at its pause; what a run ended early leaves; the fault path
// leaving no unfinished files.
#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <cstring>
#include <deque>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "graphic.h"
#include "percept.h"
#include "run/run.h"
#include "settings/settings.h"
#include "support/fake_device.h"
#include "support/program_run.h"
#include "support/run_program.h"

namespace {

namespace fs = std::filesystem;
using testing_support::InstallFake;

float Number(const std::string& text) {
  float value = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  EXPECT_TRUE(r.ec == std::errc() && r.ptr == text.data() + text.size()) << text;
  return value;
}

// The unfinished log beside the target, or "" when there is none: under a
// hidden name, or without a name yet and open in this process.
std::string Unfinished(const std::string& dir) {
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().rfind(".run.csv.tmp-", 0) == 0) return e.path();
  for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ignored;
    const std::string target = fs::read_symlink(e.path(), ignored).string();
    if (target.rfind(dir + "/#", 0) == 0) return e.path();
  }
  return "";
}

class Trace : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memcpy(&saved_, &N1, sizeof N1);
    path_ = dir_ / "run.csv";
  }
  void TearDown() override {
    std::memcpy(static_cast<void*>(&N1), saved_, sizeof N1);
    platform::use_settings({});
  }
  testing_support::TempDir dir_;
  std::string path_;

 private:
  alignas(Perceptron) unsigned char saved_[sizeof(Perceptron)];
};

TEST_F(Trace, OneLinePerCorrectionWithTheUnitsNumbers) {
  platform::Settings settings;
  settings.trace = path_;
  platform::use_settings(settings);
  // At each pause: the unit's numbers, and the lines already in the file.
  std::vector<std::array<float, 3>> unit;
  std::vector<size_t> lines_written;
  InstallFake(std::deque<int>(16, ' '), [&] {
    unit.push_back({N1.Weights[0], N1.Weights[1], N1.Threshold});
    EXPECT_FALSE(fs::exists(path_)) << "renamed into place only at the end";
    const std::string temp = Unfinished(dir_.path());
    lines_written.push_back(
        temp.empty() ? 0 : testing_support::Split(testing_support::Slurp(temp), '\n').size());
  });
  Initialize();
  ThisWindow("Neural Net Simulation");
  makegraph();
  ShowPoints();
  Pause();
  Train();
  closegraph();

  ASSERT_EQ(unit.size(), 16u);
  const std::vector<std::string> lines =
      testing_support::Split(testing_support::Slurp(path_), '\n');
  ASSERT_EQ(lines.size(), 15u);
  EXPECT_EQ(lines[0],
            "pass,row,x,y,class,output,w0_before,w1_before,threshold_before,w0,w1,threshold,"
            "slope,intercept");
  // Shortest texts that read back as the unit's floats.
  EXPECT_EQ(lines[1], "1,5,-10,20,-1,1,0.46,0.3,0.82,4.46,-7.7000003,0.42,0.5792208,-0.05454545");
  EXPECT_TRUE(Unfinished(dir_.path()).empty());

  for (size_t i = 1; i < lines.size(); i++) {
    SCOPED_TRACE(lines[i]);
    const std::vector<std::string> f = testing_support::Split(lines[i], ',');
    ASSERT_EQ(f.size(), 14u);
    // Correction i is followed by pause i + 2; the one before it shows the
    // numbers the correction started from.
    EXPECT_EQ(lines_written[i + 1], i + 1) << "header and lines so far, at the correction's pause";
    const auto& before = unit[i];
    const auto& after = unit[i + 1];
    const int row = std::stoi(f[1]);
    ASSERT_GE(row, 0);
    ASSERT_LE(row, 9);
    for (int k = 0; k < 3; k++) EXPECT_EQ(Number(f[2 + k]), Training_data[row][k]);
    EXPECT_EQ(Number(f[5]), -Training_data[row][2]) << "the output was wrong";
    for (int k = 0; k < 3; k++) {
      EXPECT_EQ(Number(f[6 + k]), before[k]);
      EXPECT_EQ(Number(f[9 + k]), after[k]);
    }
    // The new line: slope -w0/w1 and intercept +threshold/w1, to the float.
    EXPECT_FLOAT_EQ(Number(f[12]) * after[1], -after[0]);
    EXPECT_FLOAT_EQ(Number(f[13]) * after[1], after[2]);
  }
  const std::vector<std::string> first = testing_support::Split(lines[1], ','),
                                 last = testing_support::Split(lines[14], ',');
  EXPECT_EQ(first[0] + "," + first[1], "1,5");
  EXPECT_EQ(last[0] + "," + last[1], "6,9");
  EXPECT_NEAR(Number(last[9]), 46.06, 1e-3);
  EXPECT_NEAR(Number(last[10]), 8.30, 1e-3);
  EXPECT_NEAR(Number(last[11]), -0.78, 1e-3);
}

// A device that shows notes is told the unit's answer for every point at
// the start and after each correction: the answers the run then acts on.
TEST_F(Trace, TheAnswersAreToldAtTheStartAndAfterEachCorrection) {
  const auto log = InstallFake(std::deque<int>(16, ' '));
  log->takes_notes = true;
  RunSimulation({});
  std::vector<std::string> kinds;
  std::vector<std::vector<std::string>> answers, corrections;
  for (const auto& [kind, text] : log->notes) {
    kinds.push_back(kind);
    if (kind == "answers") answers.push_back(testing_support::Split(text, ','));
    if (kind == "correction")
      corrections.push_back(testing_support::Split(testing_support::Split(text, '\n')[1], ','));
  }
  std::vector<std::string> expected = {"points", "panel", "weights", "answers"};
  for (int k = 0; k < 14; k++) expected.insert(expected.end(), {"correction", "answers"});
  expected.insert(expected.end(), {"learned", "end"});
  EXPECT_EQ(kinds, expected);
  ASSERT_EQ(answers.size(), 15u);
  ASSERT_EQ(corrections.size(), 14u);
  EXPECT_EQ(answers[0].size(), 10u);
  // Between two corrections the rows come in turn, all of them right but
  // the one corrected next, which has the answer the log gives it.
  int pass = 1, row = 0;
  for (size_t k = 0; k <= corrections.size(); k++) {
    SCOPED_TRACE("answers before correction " + std::to_string(k + 1));
    const bool last = k == corrections.size();
    const int until_pass = last ? pass + 1 : std::stoi(corrections[k][0]);
    const int until_row = last ? row : std::stoi(corrections[k][1]);
    for (; pass < until_pass || row != until_row; row = (row + 1) % 10, pass += row == 0)
      EXPECT_EQ(std::stof(answers[k][row]), Training_data[row][2]) << "row " << row;
    if (!last) {
      EXPECT_EQ(answers[k][row], corrections[k][5]) << "the corrected row";
    }
    row = (row + 1) % 10;
    pass += row == 0;
  }
}

TEST_F(Trace, ARunEndedByEscKeepsTheCorrectionsSoFar) {
  struct Case {
    std::string keys;
    size_t lines;
  };
  // Esc at the fourth pause: after two corrections. At the first: none yet.
  for (const Case& c : {Case{"   \x1b", 3}, Case{"\x1b", 0}}) {
    const auto r = testing_support::RunProgram(c.keys, {{"PERCEPT_VIDEO", "headless"}}, "",
                                               {"--trace=" + path_});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(fs::exists(path_));
    EXPECT_EQ(testing_support::Split(testing_support::Slurp(path_), '\n').size(), c.lines);
    EXPECT_TRUE(Unfinished(dir_.path()).empty());
  }
}

TEST_F(Trace, AFaultLeavesNoUnfinishedFiles) {
  platform::Settings settings;
  settings.trace = path_;
  settings.record = dir_ / "run.gif";
  platform::use_settings(settings);
  EXPECT_EXIT(
      {
        InstallFake(std::deque<int>(16, ' '));
        Initialize();
        N1.Weights[0] = 3e38f;
        Train();
      },
      ::testing::ExitedWithCode(3), "Overflow");
  EXPECT_TRUE(fs::is_empty(dir_.path()));
}

}  // namespace
