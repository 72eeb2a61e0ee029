// Experiments: the options that give the run its own points, rate, start
// and most passes; the proof that no line separates a set; and the program
// run on them end to end, with its verdict.
#include "experiment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "graphic.h"
#include "run/run.h"
#include "screen/screen.h"
#include "settings/options.h"
#include "support/command_line.h"
#include "support/fake_device.h"
#include "support/program_run.h"
#include "support/run_program.h"

namespace {

namespace fs = std::filesystem;
using platform::CommandLine;
using testing_support::ReadCommandLine;
using testing_support::RunProgram;
using testing_support::Slurp;
using testing_support::TempDir;
using testing_support::WriteFile;

TEST(ExperimentOptions, Values) {
  const Training none;
  EXPECT_TRUE(none.points.empty());
  EXPECT_EQ(none.rate, 0);
  EXPECT_FALSE(none.start_given);
  EXPECT_EQ(none.passes, 0);

  CommandLine line =
      ReadCommandLine({"--preset=xor", "--rate=0.1", "--start=1,-2.5,+3", "--passes=5"});
  ASSERT_EQ(line.action, CommandLine::kRun) << line.error;
  const Training& e = line.training;
  ASSERT_EQ(e.points.size(), 4u);
  EXPECT_EQ(e.points[2].x, -30);
  EXPECT_EQ(e.points[2].cls, 1);
  EXPECT_EQ(e.rate, 0.1f);
  EXPECT_TRUE(e.start_given);
  EXPECT_EQ(e.start[0], 1.0f);
  EXPECT_EQ(e.start[1], -2.5f);
  EXPECT_EQ(e.start[2], 3.0f);
  EXPECT_EQ(e.passes, 5);

  // The edges of each range, and "ten" as the program's own points.
  line = ReadCommandLine({"--preset=ten", "--rate=10", "--start=-100,0,0", "--passes=100000"});
  ASSERT_EQ(line.action, CommandLine::kRun) << line.error;
  EXPECT_TRUE(line.training.points.empty());
  EXPECT_EQ(line.training.rate, 10.0f);
  EXPECT_EQ(line.training.passes, 100000);
  // Any three in range: 0,0,0 too, the textbook's start.
  line = ReadCommandLine({"--start=0,-0,0"});
  ASSERT_EQ(line.action, CommandLine::kRun) << line.error;
  EXPECT_TRUE(line.training.start_given);
  EXPECT_EQ(line.training.start[1], 0.0f);
  line = ReadCommandLine({}, {{"PERCEPT_PRESET", "and"}, {"PERCEPT_PASSES", "1"}});
  ASSERT_EQ(line.action, CommandLine::kRun) << line.error;
  EXPECT_EQ(line.training.points.size(), 4u);
  EXPECT_EQ(line.training.passes, 1);
  // A set on the command line wins over both variables.
  line = ReadCommandLine({"--preset=or"}, {{"PERCEPT_POINTS", "/nonexistent"}});
  ASSERT_EQ(line.action, CommandLine::kRun) << line.error;
  EXPECT_EQ(line.training.points[1].cls, 1);
}

// End goes to the end with the lesson or any option of an experiment, the
// program's own values too, from the command line or the environment.
TEST(ExperimentOptions, WhenEndGoesToTheEnd) {
  const struct {
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    bool end_key;
  } cases[] = {
      {{}, {}, false},
      {{"--auto=1", "--video=headless"}, {}, false},
      {{"--lesson"}, {}, true},
      {{"--lesson=0"}, {}, false},
      {{"--preset=ten"}, {}, true},
      {{"--rate=0.2"}, {}, true},
      {{"--lesson=0", "--passes=1000"}, {}, true},
      {{}, {{"PERCEPT_START", "0.46,0.3,0.82"}}, true},
  };
  for (const auto& c : cases) {
    const CommandLine line = ReadCommandLine(c.args, c.env);
    ASSERT_EQ(line.action, CommandLine::kRun) << line.error;
    EXPECT_EQ(line.settings.end_key, c.end_key) << (c.args.empty() ? "" : c.args.back());
  }
}

TEST(ExperimentOptions, Mistakes) {
  const TempDir dir;
  const std::string file = dir / "a.csv";
  WriteFile(file, "1,1,1\n");
  const struct {
    std::vector<std::string> args;
    std::string error;
    std::map<std::string, std::string> env = {};
  } cases[] = {
      {{"--preset=nand"}, "bad value for --preset: \"nand\" (one of ten, and, or, xor and narrow)"},
      {{"--rate=0"}, "bad value for --rate: \"0\" (a number above 0, at most 10)"},
      {{"--rate=10.5"}, "bad value for --rate"},
      {{"--rate=-1"}, "bad value for --rate"},
      {{"--rate=1e-1"}, "bad value for --rate"},
      {{"--rate=0.00000000000000000000000000000000000000000000001"}, "bad value for --rate"},
      {{"--start=1,2"}, "bad value for --start: \"1,2\" (three numbers W0,W1,THRESHOLD"},
      {{"--start=1,2,3,4"}, "bad value for --start"},
      {{"--start=1,2,101"}, "bad value for --start"},
      {{"--start=1,x,3"}, "bad value for --start"},
      {{"--passes=0"}, "bad value for --passes: \"0\" (a whole number from 1 to 100000)"},
      {{"--passes=100001"}, "bad value for --passes"},
      {{"--passes=99999999999999999999"}, "bad value for --passes"},
      {{"--passes=2.5"}, "bad value for --passes"},
      {{"--points=" + file, "--preset=and"},
       "--points and --preset both name the points to train on; give one"},
      {{},
       "PERCEPT_POINTS and PERCEPT_PRESET both name the points to train on; set one",
       {{"PERCEPT_POINTS", file}, {"PERCEPT_PRESET", "and"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "no options" : c.args[0]);
    const CommandLine line = ReadCommandLine(c.args, c.env);
    EXPECT_EQ(line.action, CommandLine::kError);
    EXPECT_NE(line.error.find(c.error), std::string::npos) << line.error;
  }
}

struct Set {
  const char* name;
  std::vector<std::vector<int16_t>> rows;
  bool separable;
};

bool SeparableRows(const std::vector<std::vector<int16_t>>& rows) {
  int16_t table[kMostSamples][3];
  for (size_t i = 0; i < rows.size(); ++i)
    for (int c = 0; c < 3; ++c) table[i][c] = rows[i][c];
  return Separable(table, static_cast<int>(rows.size()));
}

TEST(Separable, WhenTheHullsMeet) {
  const Set cases[] = {
      {"the ten",
       {{10, -10, 1},
        {-18, 10, -1},
        {15, 6, 1},
        {-25, -15, -1},
        {40, 30, 1},
        {-10, 20, -1},
        {50, 10, 1},
        {-10, 50, -1},
        {10, 60, 1},
        {3, -40, -1}},
       true},
      {"and", {{-30, -30, -1}, {-30, 30, -1}, {30, -30, -1}, {30, 30, 1}}, true},
      {"xor", {{-30, -30, -1}, {30, 30, -1}, {-30, 30, 1}, {30, -30, 1}}, false},
      {"one class only", {{1, 1, 1}, {2, 5, 1}, {-3, 0, 1}}, true},
      {"one point", {{0, 0, -1}}, true},
      {"a point with both classes", {{5, 5, 1}, {5, 5, -1}, {40, 40, 1}}, false},
      {"a point between two of the other class, on a line",
       {{0, 0, 1}, {10, 0, 1}, {5, 0, -1}},
       false},
      {"the same three, the middle one just off the line",
       {{0, 0, 1}, {10, 0, 1}, {5, 1, -1}},
       true},
      {"a point inside a triangle", {{0, 0, 1}, {20, 0, 1}, {0, 20, 1}, {5, 5, -1}}, false},
      {"a point on a triangle's edge", {{0, 0, 1}, {20, 0, 1}, {0, 20, 1}, {10, 10, -1}}, false},
      {"just outside the edge", {{0, 0, 1}, {20, 0, 1}, {0, 20, 1}, {11, 10, -1}}, true},
      {"two segments crossing", {{0, 0, 1}, {10, 10, 1}, {0, 10, -1}, {10, 0, -1}}, false},
      {"two segments touching at an end",
       {{0, 0, 1}, {10, 10, 1}, {10, 10, -1}, {20, 0, -1}},
       false},
      {"collinear, apart", {{0, 0, 1}, {1, 0, 1}, {2, 0, -1}, {3, 0, -1}}, true},
      {"collinear, interleaved", {{0, 0, 1}, {2, 0, 1}, {1, 0, -1}, {3, 0, -1}}, false},
      // Three of a class in a row are one segment, not a flat triangle
      // that would take in the line beyond its ends.
      {"three in a row, the other class on the line beyond them",
       {{0, 0, 1}, {5, 0, 1}, {10, 0, 1}, {20, 0, -1}},
       true},
      {"corners of the square", {{-60, -60, 1}, {60, 60, 1}, {-60, 60, -1}, {60, -59, -1}}, false},
      {"the narrow rows",
       {{-45, -16, 1},
        {-45, -20, -1},
        {-15, -1, 1},
        {-15, -5, -1},
        {15, 14, 1},
        {15, 10, -1},
        {45, 29, 1},
        {45, 25, -1}},
       true},
  };
  for (const Set& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SeparableRows(c.rows), c.separable);
  }
}

// A line the perceptron rule finds proves a set separable; one it never
// finds in far more passes than a set this small needs means none does.
// The proof must agree both ways on random small sets.
bool RuleLearns(const std::vector<std::vector<int16_t>>& rows) {
  double w[3] = {0, 0, 0};
  for (int pass = 0; pass < 100000; ++pass) {
    bool wrong = false;
    for (const auto& r : rows) {
      const double s = w[0] * r[0] + w[1] * r[1] + w[2];
      if ((s > 0 ? 1 : -1) != r[2]) {
        w[0] += r[2] * r[0], w[1] += r[2] * r[1], w[2] += r[2];
        wrong = true;
      }
    }
    if (!wrong) return true;
  }
  return false;
}

TEST(Separable, AgreesWithTheRuleOnRandomSets) {
  std::mt19937 random(24);
  std::uniform_int_distribution<int> place(-3, 3), size(2, 7), cls(0, 1);
  int inseparable = 0;
  for (int trial = 0; trial < 1500; ++trial) {
    std::vector<std::vector<int16_t>> rows;
    for (int i = size(random); i > 0; --i)
      rows.push_back({static_cast<int16_t>(place(random)), static_cast<int16_t>(place(random)),
                      static_cast<int16_t>(cls(random) ? 1 : -1)});
    const bool separable = SeparableRows(rows);
    inseparable += !separable;
    ASSERT_EQ(separable, RuleLearns(rows)) << "trial " << trial;
  }
  // Both answers were tried.
  EXPECT_GT(inseparable, 100);
  EXPECT_LT(inseparable, 1400);
}

// --- The program, end to end. ---

struct Ran {
  testing_support::RunResult result;
  std::string log;
};

Ran RunWith(const std::vector<std::string>& options, int keys = 5000) {
  const TempDir dir;
  std::vector<std::string> args = options;
  args.push_back("--trace=" + dir / "log.csv");
  Ran run;
  run.result = RunProgram(std::string(keys, ' '), {{"PERCEPT_VIDEO", "headless"}}, "", args);
  run.log = Slurp(dir / "log.csv");
  return run;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<double> Fields(const std::string& line) {
  std::vector<double> fields;
  std::istringstream in(line);
  for (std::string f; std::getline(in, f, ',');) fields.push_back(std::strtod(f.c_str(), nullptr));
  return fields;
}

const char kAnd[] = "x,y,class\n-30,-30,-1\n-30,30,-1\n30,-30,-1\n30,30,1\n";
const char kXor[] = "-30,-30,-1\n30,30,-1\n-30,30,1\n30,-30,1\n";

TEST(ExperimentRun, AndFromAFileLearnsAsThePresetDoes) {
  const TempDir dir;
  WriteFile(dir / "and.csv", kAnd);
  const Ran file = RunWith({"--points=" + dir / "and.csv"});
  EXPECT_EQ(file.result.status, 0) << file.result.err;
  EXPECT_EQ(file.result.err, "");
  const std::vector<std::string> lines = Lines(file.log);
  ASSERT_GT(lines.size(), 1u);
  // The last weights put every point on its own side.
  const std::vector<double> last = Fields(lines.back());
  const int rows[4][3] = {{-30, -30, -1}, {-30, 30, -1}, {30, -30, -1}, {30, 30, 1}};
  for (const auto& r : rows) {
    const double s = last[9] * r[0] + last[10] * r[1] + last[11];
    EXPECT_EQ(s > 0 ? 1 : -1, r[2]) << r[0] << "," << r[1];
  }
  // The log's rows count the set's points.
  for (size_t i = 1; i < lines.size(); ++i) EXPECT_LT(Fields(lines[i])[1], 4) << lines[i];
  EXPECT_EQ(RunWith({"--preset=and"}).log, file.log);
  // The same points as a spreadsheet saves them: a byte-order mark, its
  // own column heads, CRLF line ends, the class -1 as 0.
  WriteFile(dir / "sheet.csv",
            "\xEF\xBB\xBFx,y,label\r\n-30,-30,0\r\n-30,30,0\r\n30,-30,0\r\n30,30,1\r\n");
  const Ran sheet = RunWith({"--points=" + dir / "sheet.csv"});
  EXPECT_EQ(sheet.result.status, 0) << sheet.result.err;
  EXPECT_EQ(sheet.log, file.log);
}

TEST(ExperimentRun, RateAndStart) {
  // The first correction is at row 5, (-10, 20), class -1: w0 moves by
  // 2 * 0.1 * 10.
  const std::vector<std::string> rate = Lines(RunWith({"--rate=0.1"}).log);
  ASSERT_GT(rate.size(), 1u);
  EXPECT_EQ(rate[1].substr(0, 28), "1,5,-10,20,-1,1,0.46,0.3,0.8");
  EXPECT_EQ(Fields(rate[1])[9], 2.46);
  const std::vector<std::string> start = Lines(RunWith({"--start=1,2,3"}).log);
  ASSERT_GT(start.size(), 1u);
  EXPECT_EQ(start[1].substr(0, 22), "1,0,10,-10,1,-1,1,2,3,");
}

TEST(ExperimentRun, Verdicts) {
  const TempDir dir;
  WriteFile(dir / "xor.csv", kXor);
  // XOR ends at the limit, and it is proven that no line would do.
  Ran xor_run = RunWith({"--points=" + dir / "xor.csv", "--passes=2"});
  EXPECT_EQ(xor_run.result.status, 0);
  EXPECT_EQ(xor_run.result.err,
            "Not learned in 2 passes: 2 of 4 points still wrong; the best of the lines this "
            "run passed through: 2 of 4 right. No line separates these points.\n");
  EXPECT_EQ(Fields(Lines(xor_run.log).back())[0], 2);
  // With no limit it ends once its weights come round, within 3 passes.
  xor_run = RunWith({"--preset=xor"}, 5000);
  EXPECT_EQ(xor_run.result.status, 0);
  EXPECT_EQ(xor_run.result.err,
            "Not learned by pass 3: 2 of 4 points still wrong; the weights came back to those "
            "after correction 6; the run would repeat for ever; the best of the lines this "
            "run passed through: 2 of 4 right. No line separates these points.\n");
  EXPECT_LE(Fields(Lines(xor_run.log).back())[0], 3);
  // The ten cut short: not learned, and nothing claimed of the points.
  const Ran cut = RunWith({"--passes=2"});
  EXPECT_EQ(cut.result.status, 0);
  EXPECT_EQ(cut.result.err,
            "Not learned in 2 passes: 1 of 10 points still wrong; the best of the lines this run "
            "passed through: 9 of 10 right.\n");
  // A set that learns says nothing on standard error.
  const Ran narrow = RunWith({"--preset=narrow"});
  EXPECT_EQ(narrow.result.status, 0);
  EXPECT_EQ(narrow.result.err, "");
  EXPECT_EQ(Lines(narrow.log).size(), 196u);
  // End at the first pause goes to the end, every correction still logged.
  const TempDir ended;
  const auto end_key = RunProgram(std::string(1, '\0') + "O", {{"PERCEPT_VIDEO", "headless"}}, "",
                                  {"--preset=narrow", "--trace=" + ended / "log.csv"});
  EXPECT_EQ(end_key.status, 0);
  EXPECT_EQ(Slurp(ended / "log.csv"), narrow.log);
}

// Each bad file: status 2 and one line naming it (and the line), before
// any screen opens or any output is made.
TEST(ExperimentRun, BadFilesTouchNothing) {
  const TempDir dir;
  std::string hundred_and_one;
  for (int i = 0; i < 101; ++i) hundred_and_one += "1,1,1\n";
  const struct {
    const char* name;
    std::string bytes;  // none: the file is not made
    std::string error;  // after "percept: FILE"
  } cases[] = {
      {"missing", "", ": cannot read it: No such file or directory"},
      {"fields", "1,1,1\n1,1\n", ":2: 2 fields, not 3 (x,y,class)"},
      {"word", "one,1,1\n", ":1: x is \"one\", not a whole number"},
      {"fraction", "1,0.5,1\n",
       ":1: y is \"0.5\", not a whole number: multiply every x and y by one factor and round "
       "them, to whole numbers from -60 to 60"},
      {"range", "-61,1,1\n", ":1: x is -61, outside -60 to 60"},
      {"class", "1,1,2\n", ":1: the class is \"2\", not 1, +1, -1 or 0"},
      {"mixed", "1,1,-1\n1,1,0\n",
       ":2: the class is 0, and line 1's is -1: the classes are 1 and -1, or 1 and 0, not both"},
      {"empty", "\n", ": no points"},
      {"many", hundred_and_one, ":101: more than 100 points"},
      {"nul", std::string("1,1\0,1\n", 7), ":1: a NUL byte"},
      {"long", std::string(5000, ' ') + "1,1,1\n", ":1: a line longer than 200 characters"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir / c.name;
    if (!c.bytes.empty()) WriteFile(file, c.bytes);
    const std::string frames = dir / "frames", log = dir / "log.csv";
    const auto r = RunProgram(" ", {{"PERCEPT_VIDEO", "headless"}}, "",
                              {"--points=" + file, "--frames=" + frames, "--trace=" + log});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "percept: " + file + c.error + "\n");
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(fs::exists(frames));
    EXPECT_FALSE(fs::exists(log));
  }
  // A directory, and the same from the variable.
  const auto r = RunProgram(" ", {{"PERCEPT_VIDEO", "headless"}, {"PERCEPT_POINTS", dir.path()}});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "percept: " + dir.path() + ": a directory, not a file of points\n");
}

// --- The lesson and the notes follow the set, and tell the verdict. ---

struct Taught {
  std::vector<platform::ScreenText> first;  // the texts of the first picture
  std::vector<platform::ScreenText> texts;  // at the end
  std::vector<uint8_t> end;                 // the last picture
  std::vector<std::pair<std::string, std::string>> notes;
  std::vector<std::string> corrections;  // each correction's first line below the panel
  bool Says(const std::string& start) const {
    for (const auto& t : texts)
      if (t.text.rfind(start, 0) == 0) return true;
    return false;
  }
  std::string Note(const std::string& kind) const {
    for (const auto& n : notes)
      if (n.first == kind) return n.second;
    return "";
  }
};

Taught TeachRun(const Training& training) {
  platform::Settings settings;
  settings.lesson = true;
  Taught taught;
  const testing_support::InProcessRun run = testing_support::RunInProcess(
      settings, 2000,
      [&](const testing_support::FakeLog& log) {
        if (taught.first.empty()) taught.first = log.texts;
        for (const auto& t : log.texts)
          if (t.text.rfind("Correction ", 0) == 0) taught.corrections.push_back(t.text);
      },
      true, training);
  EXPECT_EQ(run.status, 0);
  taught.texts = run.log->texts;
  taught.end = run.log->last;
  taught.notes = run.log->notes;
  return taught;
}

std::vector<TrainingPoint> Corners(const int classes[4]) {
  const int places[4][2] = {{-30, -30}, {30, 30}, {-30, 30}, {30, -30}};
  std::vector<TrainingPoint> points;
  for (int i = 0; i < 4; ++i) points.push_back({places[i][0], places[i][1], classes[i]});
  return points;
}

TEST(ExperimentLesson, XorEndsSayingNoLineSeparatesThem) {
  Training xor_set;
  const int classes[4] = {-1, -1, 1, 1};
  xor_set.points = Corners(classes);
  xor_set.passes = 2;
  const Taught taught = TeachRun(xor_set);
  EXPECT_TRUE(taught.Says("Not learned in 2 passes: 2 of 4 points still wrong"));
  EXPECT_TRUE(taught.Says("No line separates these points"));
  EXPECT_TRUE(taught.Says("In blue, the best of the lines this run passed through: 2 of 4 right"));
  EXPECT_FALSE(taught.Says("Learned"));
  // Every correction names its point among the four.
  ASSERT_FALSE(taught.corrections.empty());
  for (const std::string& c : taught.corrections)
    EXPECT_NE(c.find(" of 4 (yellow)"), std::string::npos) << c;
  // The best line is drawn, in its own colour, inside the panel.
  int best = 0;
  for (int y = graph.top + 1; y < graph.bottom; ++y)
    for (int x = graph.left + 1; x < graph.right; ++x)
      best += taught.end[static_cast<size_t>(y) * platform::kScreenWidth + x] == 9;
  EXPECT_GT(best, 100);
  // The notes: the set's points, an answer for each, and the verdict.
  EXPECT_EQ(taught.Note("points"), "-30,-30,-1;30,30,-1;-30,30,1;30,-30,1");
  const std::string answers = taught.Note("answers");
  EXPECT_EQ(std::count(answers.begin(), answers.end(), ','), 3) << answers;
  EXPECT_EQ(taught.Note("not-learned"), "2,2,4,2,1;0.46,0.3,0.82");
  EXPECT_EQ(taught.Note("learned"), "");
}

TEST(ExperimentLesson, TheTenCutShortClaimNothingOfTheirPoints) {
  Training cut;
  cut.passes = 2;
  const Taught taught = TeachRun(cut);
  EXPECT_TRUE(taught.Says("Not learned in 2 passes: 1 of 10 points still wrong"));
  EXPECT_FALSE(taught.Says("No line"));
  EXPECT_EQ(taught.Note("not-learned").substr(0, 11), "2,1,10,9,0;");
  // A set that learns ends as the ten do.
  Training and_set;
  const int classes[4] = {-1, 1, -1, -1};
  and_set.points = Corners(classes);
  const Taught learned = TeachRun(and_set);
  EXPECT_TRUE(learned.Says("Learned: all 4 points right on pass "));
  EXPECT_FALSE(learned.Says("Not learned"));
  EXPECT_EQ(learned.Note("not-learned"), "");
}

// A file that wrote the class -1 as 0 is told so before training begins.
TEST(ExperimentLesson, ClassZeroReadAsMinusIsSaid) {
  const char kSaid[] = "The file's class 0 is read as -1 (X)";
  const auto says = [&](const std::vector<platform::ScreenText>& texts) {
    return std::any_of(texts.begin(), texts.end(),
                       [&](const platform::ScreenText& t) { return t.text == kSaid; });
  };
  Training zeros;
  const int classes[4] = {-1, 1, -1, -1};
  zeros.points = Corners(classes);
  zeros.zero_for_minus = true;
  const Taught taught = TeachRun(zeros);
  EXPECT_TRUE(says(taught.first));
  EXPECT_FALSE(says(taught.texts));
  zeros.zero_for_minus = false;
  EXPECT_FALSE(says(TeachRun(zeros).first));
}

// Each run's verdict is its own, in one process: the run before leaves
// nothing behind, its best line least of all.
TEST(ExperimentLesson, EachRunJudgedAfresh) {
  Training cut;  // its best line gets 9 of 10 right
  cut.passes = 2;
  Training xor_set;
  const int xor_classes[4] = {-1, -1, 1, 1};
  xor_set.points = Corners(xor_classes);
  xor_set.passes = 2;
  Training and_set;
  const int and_classes[4] = {-1, 1, -1, -1};
  and_set.points = Corners(and_classes);

  EXPECT_EQ(TeachRun(cut).Note("not-learned").substr(0, 11), "2,1,10,9,0;");
  const Taught after_cut = TeachRun(xor_set);
  EXPECT_EQ(after_cut.Note("not-learned"), "2,2,4,2,1;0.46,0.3,0.82");
  EXPECT_TRUE(
      after_cut.Says("In blue, the best of the lines this run passed through: 2 of 4 right"));
  const Taught after_xor = TeachRun(and_set);
  EXPECT_TRUE(after_xor.Says("Learned: all 4 points right on pass "));
  EXPECT_FALSE(after_xor.Says("Not learned"));
  EXPECT_FALSE(after_xor.Says("In blue"));
  EXPECT_EQ(after_xor.Note("not-learned"), "");
  // The program's own run after them all: its own ten, rate and limit.
  EXPECT_EQ(RunSet().count, 10);
  EXPECT_EQ(RunPasses(), kMostPasses);
}

// An experiment: its points (none: the ten), most passes, rate and start.
Training Experiment(std::vector<TrainingPoint> points, int passes = 0, float rate = 0,
                    std::vector<float> start = {}) {
  Training t;
  t.points = std::move(points);
  t.passes = passes;
  t.rate = rate;
  t.start_given = !start.empty();
  for (size_t i = 0; i < start.size(); ++i) t.start[i] = start[i];
  return t;
}

// The number a label's counter shows on the screen, "" while none is drawn.
std::string Counter(const Taught& t, const std::string& label) {
  const platform::ScreenText* at = nullptr;
  for (const auto& text : t.texts)
    if (text.text == label) at = &text;
  EXPECT_NE(at, nullptr) << label;
  for (const auto& text : t.texts)
    if (at && &text != at && text.y == at->y && text.x > at->x &&
        text.text.find_first_not_of("0123456789") == std::string::npos)
      return text.text;
  return "";
}

// What the words say a counter shows: the number after `before`, "" for
// `none`.
std::string Said(const std::string& line, const std::string& before, const std::string& none) {
  if (line.find(none) != std::string::npos) return "";
  const size_t at = line.find(before);
  if (at == std::string::npos) return "?";
  const size_t from = at + before.size();
  return line.substr(from, line.find_first_not_of("0123456789", from) - from);
}

// Every end is true in the picture's own terms: each counter its words give
// is the counter drawn, a whole pass is said to be right only where one
// was, the verdict follows the last weights, one is singular. The lesson
// draws the same words the page is told.
TEST(ExperimentEnds, TheirWordsAreTheirPictures) {
  const int and_classes[4] = {-1, 1, -1, -1}, or_classes[4] = {-1, 1, 1, 1},
            xor_classes[4] = {-1, -1, 1, 1};
  const struct {
    const char* name;
    Training training;
    std::string verdict, detail;  // detail: the line after the verdict, if any
  } cases[] = {
      {"the ten", {}, "Learned: all 10 points right on pass 7, after 14 corrections", ""},
      {"and, ending inside a pass", Experiment(Corners(and_classes)),
       "Learned: all 4 points right on pass 10, after 16 corrections",
       "The last 4 presented were right in a row, from pass 9 into pass 10"},
      {"or", Experiment(Corners(or_classes)), "Learned: all 4 points right on pass 6", ""},
      {"the ten at a rate of 0.01", Experiment({}, 0, 0.01f), "Learned: all 10 points right on ",
       ""},
      {"right once the limit came", Experiment({{0, 3, -1}}, 1),
       "Learned: the 1 point right, after 1 correction",
       "The last correction got it right; the limit of 1 pass ended the run before it was "
       "presented again"},
      {"right from the start", Experiment({{10, 10, 1}}, 0, 0, {1, 1, 1}),
       "Learned: the 1 point right on pass 1, with no correction", ""},
      {"the ten from 0, 0, 0", Experiment({}, 0, 0, {0, 0, 0}),
       "Learned: all 10 points right on pass 4, after 7 corrections",
       "The last 10 presented were right in a row, from pass 3 into pass 4"},
      {"the ten cut short", Experiment({}, 2),
       "Not learned in 2 passes: 1 of 10 points still wrong",
       "#of Itterations shows 3: it counted on as pass 2 ended"},
      {"xor cut short", Experiment(Corners(xor_classes), 2),
       "Not learned in 2 passes: 2 of 4 points still wrong", kNoLine},
      {"xor, round for ever", Experiment(Corners(xor_classes)),
       "Not learned by pass 3: 2 of 4 points still wrong",
       "The weights came back to those after correction 6; the run would repeat for ever"},
  };
  const std::regex plural_of_one("\\b1 (passes|corrections|points)\\b");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Taught taught = TeachRun(c.training);
    const std::vector<std::string> lines = testing_support::Split(taught.Note("end"), '\n');
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0].substr(0, c.verdict.size()), c.verdict);
    if (!c.detail.empty()) {
      EXPECT_EQ(lines[1], c.detail);
    }
    // The lesson draws each line, a long one over two.
    std::string drawn;
    for (const auto& t : taught.texts) drawn += t.text + " ";
    for (const std::string& line : lines) {
      EXPECT_NE(drawn.find(line), std::string::npos) << line;
      EXPECT_FALSE(std::regex_search(line, plural_of_one)) << line;
    }
    // The counters said are the counters drawn.
    const auto said = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
      return l.rfind("#of Itterations shows ", 0) == 0;
    });
    ASSERT_NE(said, lines.end());
    const std::string& counter = *said;
    EXPECT_EQ(Said(counter, "shows ", "no number"), Counter(taught, "#of Itterations"));
    if (lines[0].rfind("Learned", 0) == 0) {
      EXPECT_EQ(Said(lines[0], "after ", "with no correction"), Counter(taught, "#of Wt Changes"));
    }
    // Only a whole pass is said to have gone through.
    EXPECT_EQ(taught.Note("end").find("went through"), std::string::npos);
  }
}

// No experiment the options allow ends in a fault or without a verdict:
// whole-number starts (0,0,0 among them) and rates over sets that learn,
// that cannot, and that come round.
TEST(ExperimentEnds, EveryStartAndRateEndsWithAVerdict) {
  const int xor_classes[4] = {-1, -1, 1, 1}, and_classes[4] = {-1, 1, -1, -1};
  const struct {
    const char* name;
    std::vector<TrainingPoint> points;
    bool separable;
  } sets[] = {
      {"the ten", {}, true},
      {"and", Corners(and_classes), true},
      {"xor", Corners(xor_classes), false},
      {"one point at the origin", {{0, 0, 1}}, true},
      {"one place, both classes", {{5, 5, 1}, {5, 5, -1}}, false},
  };
  const float rates[] = {0.25f, 0.5f, 1, 2, 10};
  for (const auto& set : sets)
    for (const float rate : rates)
      for (int start = 0; start < 27; ++start) {
        const std::vector<float> w = {static_cast<float>(start % 3 - 1),
                                      static_cast<float>(start / 3 % 3 - 1),
                                      static_cast<float>(start / 9 - 1)};
        SCOPED_TRACE(std::string(set.name) + " at rate " + std::to_string(rate) + " from " +
                     std::to_string(w[0]) + "," + std::to_string(w[1]) + "," +
                     std::to_string(w[2]));
        const testing_support::InProcessRun run = testing_support::RunInProcess(
            {}, 20000, [](const testing_support::FakeLog&) {}, false,
            Experiment(set.points, 0, rate, w));
        EXPECT_EQ(run.status, 0);
        const Verdict& v = run.verdict;
        ASSERT_TRUE(v.judged);
        ASSERT_FALSE(v.words.empty());
        EXPECT_EQ(v.words[0].text.rfind(v.learned ? "Learned: " : "Not learned ", 0), 0u);
        if (!set.separable) {
          EXPECT_FALSE(v.learned);
        }
      }
}

}  // namespace
