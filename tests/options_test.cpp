// The command line: each option is its environment variable under another
// name and wins over it; --help, --version; bad options and values, from
// either, end with the usage on standard error and status 2.
#include "options.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "settings.h"
#include "support/run_program.h"

namespace {

namespace fs = std::filesystem;
using platform::Options;
using testing_support::RunProgram;
using testing_support::TempDir;

// The name at index 0 fills the place of a program's name, so the given arguments start at index
// 1. No null pointer closes the list: the count passed along is what marks its end. The pointers
// lead into args, which lives only until this function returns.
Options Parse(std::vector<std::string> args) {
  std::vector<const char*> argv{"percept"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  return platform::parse_options(static_cast<int>(argv.size()), argv.data());
}

// One accepted command line and the setting to read back after it. A null value means that the
// setting must not be there at all, which is different from an empty one. The first argument
// labels the row in failures, so args must not be empty.
struct Given {
  std::vector<std::string> args;
  const char* setting;
  const char* value;
};

TEST(Options, EachGivesItsSetting) {
  const Given cases[] = {
      {{"--video=headless"}, "PERCEPT_VIDEO", "headless"},
      {{"--video", "window"}, "PERCEPT_VIDEO", "window"},
      {{"--terminal=sixel"}, "PERCEPT_TERMINAL", "sixel"},
      {{"--auto=0.05"}, "PERCEPT_AUTO", "0.05"},
      {{"--auto=3600"}, "PERCEPT_AUTO", "3600"},
      {{"--frames=out/frames"}, "PERCEPT_FRAMES", "out/frames"},
      {{"--record=run.gif"}, "PERCEPT_RECORD", "run.gif"},
      {{"--trace=run.csv"}, "PERCEPT_TRACE", "run.csv"},
      {{"--font-path=a:b"}, "PERCEPT_FONT_PATH", "a:b"},
      {{"--record=a=b.gif"}, "PERCEPT_RECORD", "a=b.gif"},
      // The last one given wins; an empty value is the setting's default.
      {{"--auto=1", "--auto=2.5"}, "PERCEPT_AUTO", "2.5"},
      {{"--frames="}, "PERCEPT_FRAMES", ""},
      {{
           "--",
       },
       "PERCEPT_VIDEO",
       nullptr},
  };
  for (const Given& c : cases) {
    SCOPED_TRACE(c.args[0]);
    // Both the stored settings and the variable are cleared before parsing, so that what is read
    // back can only come from this row. The --auto rows show the need: 0.05 left behind could hide
    // that 3600 was never stored.
    platform::clear_settings();
    unsetenv(c.setting);
    const Options o = Parse(c.args);
    EXPECT_EQ(o.action, Options::kRun) << o.error;
    const char* value = platform::setting(c.setting);
    // "--frames=" must leave a setting that is present and empty, while "--" alone must leave
    // none, so null is told apart from an empty string before any text is compared.
    if (c.value == nullptr) {
      EXPECT_EQ(value, nullptr);
    } else {
      ASSERT_NE(value, nullptr);
      EXPECT_STREQ(value, c.value);
    }
  }
  platform::clear_settings();
}

// What parsing must answer. The error is a piece to be found in the message, not the whole of it;
// where it is empty, as for help and version, find succeeds at position 0 and the text goes
// unchecked.
struct Refused {
  std::vector<std::string> args;
  Options::Action action;
  std::string error;
};

// Arguments are taken from left to right and the first that decides ends it: --help before --bogus
// gives help, --bogus before --help gives the error.
TEST(Options, HelpVersionAndMistakes) {
  // The --auto rows surround the accepted form: 0.04 and 3600.5 lie just outside the range of 0.05
  // to 3600, and the others fail by their spelling, such as a sign, an exponent, a second point, a
  // leading space or a comma.
  const Refused cases[] = {
      {{"--help"}, Options::kHelp, ""},
      {{"-h"}, Options::kHelp, ""},
      {{"--version"}, Options::kVersion, ""},
      {{"--help", "--bogus"}, Options::kHelp, ""},
      {{"--bogus", "--help"}, Options::kError, "unknown option \"--bogus\""},
      {{"--bogus=1"}, Options::kError, "unknown option \"--bogus\""},
      {{"-x"}, Options::kError, "unknown option \"-x\""},
      {{"frames"}, Options::kError, "unexpected argument \"frames\""},
      {{"--", "x"}, Options::kError, "unexpected argument \"x\""},
      {{"--help=yes"}, Options::kError, "--help takes no value"},
      {{"--video"}, Options::kError, "--video needs a value: --video=DEVICE"},
      {{"--video=vga"}, Options::kError, "bad value for --video: \"vga\""},
      {{"--terminal=ascii"}, Options::kError, "bad value for --terminal: \"ascii\""},
      {{"--auto=0.04"}, Options::kError, "bad value for --auto: \"0.04\""},
      {{"--auto=3600.5"}, Options::kError, "bad value for --auto"},
      {{"--auto=-1"}, Options::kError, "bad value for --auto"},
      {{"--auto=1e2"}, Options::kError, "bad value for --auto"},
      {{"--auto=inf"}, Options::kError, "bad value for --auto"},
      {{"--auto=."}, Options::kError, "bad value for --auto"},
      {{"--auto=1.2.3"}, Options::kError, "bad value for --auto"},
      {{"--auto= 1"}, Options::kError, "bad value for --auto"},
      {{"--auto=1,5"}, Options::kError, "bad value for --auto"},
      // What is echoed is escaped.
      {{"--video=\x1b]0;owned\a"}, Options::kError, "\"\\x1b]0;owned\\x07\""},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const Options o = Parse(c.args);
    EXPECT_EQ(o.action, c.action);
    EXPECT_NE(o.error.find(c.error), std::string::npos) << o.error;
  }
  platform::clear_settings();
}

// Fractions of a millisecond are rounded, not cut off: 0.0505 seconds are 50.5 ms and give 51.
// Leading zeros don't change the base, so 0003 is three seconds, and digits may be absent on one
// side of the point.
TEST(Options, AutoSecondsAsMilliseconds) {
  const std::pair<const char*, int> cases[] = {
      {"", 0},      {"0.05", 50},   {"1", 1000},       {"2.5", 2500},  {".5", 500},
      {"5.", 5000}, {"0003", 3000}, {"3600", 3600000}, {"0.0505", 51}, {"3600.000", 3600000},
  };
  for (const auto& [text, ms] : cases) {
    // No row expects -1, so a parser that reports success without storing a result is caught.
    int got = -1;
    EXPECT_TRUE(platform::parse_auto_seconds(text, &got)) << text;
    EXPECT_EQ(got, ms) << text;
  }
}

// Each option, run once as the option and once as its variable: the same
// run. `check` looks at the run's directory.
struct Effect {
  // Given without the equals sign, which is added with the value when the argument is built.
  const char* option;
  const char* variable;
  std::string value;  // $DIR is the run's directory
  // What the run is given as key presses. Empty means that its pauses must end without any.
  std::string keys;
  int status;
  // Null where the exit status and an empty standard error are all there is to look at.
  std::function<void(const std::string& dir, const testing_support::RunResult&)> check;
};

// The extension includes its dot, as path::extension() returns it. A missing directory counts as
// 0, so a run that made none fails the comparison instead of throwing from the iterator.
int Count(const std::string& dir, const std::string& extension) {
  int n = 0;
  if (fs::is_directory(dir))
    for (const auto& e : fs::directory_iterator(dir)) n += e.path().extension() == extension;
  return n;
}

// Puts the run's directory in place of the first $DIR only, 4 being that mark's length: with
// /tmp/a, "$DIR/run.gif" becomes "/tmp/a/run.gif". Text without the mark comes back unchanged.
std::string Replace(std::string text, const std::string& dir) {
  const size_t at = text.find("$DIR");
  if (at != std::string::npos) text.replace(at, 4, dir);
  return text;
}

TEST(Options, EachOptionDoesWhatItsVariableDoes) {
  // One key for each of the 16 pauses of a whole run. The frames row therefore expects 17 files:
  // one per key read and one at the close.
  const std::string keys(16, ' ');
  const Effect cases[] = {
      {"--video", "PERCEPT_VIDEO", "headless", keys, 0, nullptr},
      {"--frames", "PERCEPT_FRAMES", "$DIR/frames", keys, 0,
       [](const std::string& dir, const auto&) { EXPECT_EQ(Count(dir + "/frames", ".png"), 17); }},
      {"--record", "PERCEPT_RECORD", "$DIR/run.gif", keys, 0,
       [](const std::string& dir, const auto&) {
         EXPECT_EQ(testing_support::Slurp(dir + "/run.gif").substr(0, 6), "GIF89a");
       }},
      {"--trace", "PERCEPT_TRACE", "$DIR/run.csv", keys, 0,
       [](const std::string& dir, const auto&) {
         std::istringstream csv(testing_support::Slurp(dir + "/run.csv"));
         int lines = 0;
         for (std::string line; std::getline(csv, line);) lines++;
         // A heading line and one line for each of the run's 14 corrections.
         EXPECT_EQ(lines, 15);
       }},
      // Keys that never come: every pause ends by itself.
      {"--auto", "PERCEPT_AUTO", "0.05", "", 0, nullptr},
      {"--font-path", "PERCEPT_FONT_PATH", "$DIR/none", keys, 1,
       [](const std::string&, const auto& r) {
         // This message goes to standard output, so even the row that ends with status 1 meets the
         // demand for an empty standard error made of every run below.
         EXPECT_NE(r.out.find("Font file not found"), std::string::npos) << r.out;
       }},
  };
  for (const Effect& c : cases) {
    for (const bool as_option : {true, false}) {
      SCOPED_TRACE(std::string(as_option ? c.option : c.variable));
      // A new directory for each run, so that files written through the option can't be counted
      // for the variable.
      const TempDir tmp;
      const std::string& dir = tmp.path();
      const std::string value = Replace(c.value, dir);
      // Headless, unless that is what is under test: then nothing else could show it.
      std::map<std::string, std::string> env = {{"PERCEPT_VIDEO", "headless"}};
      if (std::string(c.variable) == "PERCEPT_VIDEO")
        env = {{"PERCEPT_VIDEO", ""}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};
      std::vector<std::string> args;
      // The variable is written into env last, so in the --video row it replaces the empty value
      // set just above; given as an option, the empty value stays.
      if (as_option)
        args.push_back(std::string(c.option) + "=" + value);
      else
        env[c.variable] = value;
      const auto r = RunProgram(c.keys, env, "", args);
      EXPECT_EQ(r.status, c.status) << r.out << r.err;
      EXPECT_EQ(r.err, "");
      // A std::function made from null is false here; calling it would throw.
      if (c.check) c.check(dir, r);
    }
  }
}

// No keys are given, so the run reaches status 0 only if --auto=0.05 is in force to end the
// pauses.
TEST(Options, TheOptionWinsOverItsVariable) {
  // The variable alone would fail the run (no display, a bad value).
  const auto r = RunProgram("",
                            {{"PERCEPT_VIDEO", "window"},
                             {"DISPLAY", ""},
                             {"WAYLAND_DISPLAY", ""},
                             {"PERCEPT_AUTO", "never"}},
                            "", {"--video=headless", "--auto=0.05"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
}

// Runs of the whole program, which also reach what parsing alone doesn't show: the exit status,
// the stream a message goes to and bad values that come from variables.
struct Told {
  const char* name;
  std::vector<std::string> args;
  std::map<std::string, std::string> env;
  int status;
  std::string out, err;  // what each begins with
};

TEST(Options, HelpVersionAndBadValuesFromTheProgram) {
  const Told cases[] = {
      {"help", {"--help"}, {}, 0, "Usage: percept [OPTION]...\n", ""},
      {"version", {"--version"}, {}, 0, "percept 1.", ""},
      {"unknown option", {"--colour"}, {}, 2, "", "percept: unknown option \"--colour\"\n\nUsage:"},
      {"bad value", {"--auto=0"}, {}, 2, "", "percept: bad value for --auto: \"0\" (a number"},
      {"stray argument", {"now"}, {}, 2, "", "percept: unexpected argument \"now\"\n\nUsage:"},
      {"bad variable",
       {},
       {{"PERCEPT_AUTO", "fast"}},
       2,
       "",
       "percept: bad value in PERCEPT_AUTO: \"fast\" (a number of seconds from 0.05 to 3600)\n\n"
       "Usage:"},
      {"bad device variable",
       {},
       {{"PERCEPT_VIDEO", "vga"}},
       2,
       "",
       "percept: bad value in PERCEPT_VIDEO"},
      {"bad terminal variable",
       {},
       {{"PERCEPT_TERMINAL", "ascii"}},
       2,
       "",
       "percept: bad value in PERCEPT_TERMINAL: \"ascii\" (one of auto, kitty, sixel and symbols)"},
  };
  for (const Told& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = RunProgram("", c.env, "", c.args);
    EXPECT_EQ(r.status, c.status);
    // Only the beginning is compared. Output shorter than expected gives a shorter substr and a
    // plain mismatch, never an exception, since position 0 is valid even in an empty string.
    EXPECT_EQ(r.out.substr(0, c.out.size()), c.out) << r.out;
    EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << r.err;
    // An empty expected beginning matches any output, so the stream that must stay silent is
    // checked here: standard output for status 2, standard error otherwise.
    if (c.status == 2) {
      EXPECT_EQ(r.out, "");
    } else {
      EXPECT_EQ(r.err, "");
    }
  }
  // The usage fits a terminal of 80 columns and names every option.
  const std::string help = RunProgram("", {}, "", {"--help"}).out;
  std::istringstream lines(help);
  // getline drops the newline, so a line may hold 80 characters of its own.
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
  for (const char* option : {"--video=", "--terminal=", "--auto=", "--frames=", "--record=",
                             "--trace=", "--font-path=", "--help", "--version"})
    EXPECT_NE(help.find(option), std::string::npos) << option;
}

}  // namespace
