// The command line: each option is its environment variable under another
// name and wins over it; --help, --version; bad options and values, from
// either, end with what is wrong on standard error and status 2.
#include "settings/options.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/command_line.h"
#include "support/run_program.h"

namespace {

namespace fs = std::filesystem;
using platform::CommandLine;
using platform::Settings;
using platform::TerminalMode;
using platform::Video;
using testing_support::ReadCommandLine;
using testing_support::RunProgram;
using testing_support::TempDir;

// Checks at two levels how arguments and environment variables shape a run. ReadCommandLine turns
// them into an action with settings, an error and a suggestion, which the Given and Refused rows
// are compared with. The Effect and Told rows go through RunProgram instead, and there the exit
// status, the two output streams and the files left behind are what counts. Apart from
// TheOptionWinsOverItsVariable, each test is a table with one loop over it, and a row brings its
// own arguments and variables, so rows can be added or moved freely.
struct Given {
  std::vector<std::string> args;
  std::map<std::string, std::string> env;
  // Applied to a fresh Settings, so a setting the function leaves alone is expected to keep its
  // default. A row thus also catches an option that changes a setting other than its own.
  std::function<void(Settings*)> want;  // what it changes from the defaults
};

// Lines that are accepted. The rows cover both spellings of a value (--video=headless and --video
// window), the variable alone, and both together. Where values repeat, the last one counts:
// --auto=1 then --auto=2.5 gives 2500 ms.
TEST(Options, EachGivesItsSetting) {
  // A descriptor open on something other than standard output.
  const int other = open("/dev/null", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  // The path means this descriptor only while it is open, so the close comes after the loop. The
  // last row pairs it with "-" to show that two streams are accepted when they lead to different
  // places.
  const std::string other_fd = "/dev/fd/" + std::to_string(other);
  const Given cases[] = {
      {{}, {}, [](Settings*) {}},
      {{"--video=headless"}, {}, [](Settings* s) { s->video = Video::kHeadless; }},
      {{"--video", "window"}, {}, [](Settings* s) { s->video = Video::kWindow; }},
      {{}, {{"PERCEPT_VIDEO", "terminal"}}, [](Settings* s) { s->video = Video::kTerminal; }},
      {{"--terminal=sixel"}, {}, [](Settings* s) { s->terminal = TerminalMode::kSixel; }},
      {{"--terminal=blocks"}, {}, [](Settings* s) { s->terminal = TerminalMode::kBlocks; }},
      {{"--auto=0.05"}, {}, [](Settings* s) { s->auto_ms = 50; }},
      {{}, {{"PERCEPT_AUTO", "3600"}}, [](Settings* s) { s->auto_ms = 3600000; }},
      {{"--frames=out/frames"}, {}, [](Settings* s) { s->frames = "out/frames"; }},
      {{"--record=run.gif"}, {}, [](Settings* s) { s->record = "run.gif"; }},
      {{"--record=a=b.gif"}, {}, [](Settings* s) { s->record = "a=b.gif"; }},
      {{"--trace=run.csv"}, {}, [](Settings* s) { s->trace = "run.csv"; }},
      {{"--font-path=a:b"}, {}, [](Settings* s) { s->font_path = "a:b"; }},
      // A flag needs no value and takes none from the next argument.
      {{"--lesson", "--scale=3"}, {}, [](Settings* s) { s->lesson = true, s->scale = 3; }},
      {{"--lesson=0"}, {{"PERCEPT_LESSON", "1"}}, [](Settings*) {}},
      {{},
       {{"PERCEPT_LESSON", "1"}, {"PERCEPT_SCALE", "4"}},
       [](Settings* s) { s->lesson = true, s->scale = 4; }},
      // The last one given wins, and over the variable; an empty value is the default.
      {{"--auto=1", "--auto=2.5"}, {}, [](Settings* s) { s->auto_ms = 2500; }},
      {{"--video=window", "--video="}, {}, [](Settings*) {}},
      {{"--auto=1"}, {{"PERCEPT_AUTO", "never"}}, [](Settings* s) { s->auto_ms = 1000; }},
      {{}, {{"PERCEPT_AUTO", ""}, {"PERCEPT_VIDEO", ""}}, [](Settings*) {}},
      {{"--"}, {}, [](Settings*) {}},
      // Outputs beside one another are apart: a GIF in the frames directory
      // is not a frame, nor is a name with three digits.
      {{"--frames=d", "--record=d/run.gif", "--trace=d/frame-001.png"},
       {},
       [](Settings* s) { s->frames = "d", s->record = "d/run.gif", s->trace = "d/frame-001.png"; }},
      {{"--record=-", "--trace=" + other_fd},
       {},
       [&](Settings* s) { s->record = "-", s->trace = other_fd; }},
  };
  for (const Given& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "no options" : c.args[0]);
    const CommandLine line = ReadCommandLine(c.args, c.env);
    // An ASSERT, as comparing the settings of a line that was not accepted would only bury the
    // real error under nine more failures.
    ASSERT_EQ(line.action, CommandLine::kRun) << line.error;
    // The expectation starts from the same defaults as the program, so a changed default needs no
    // change in the table.
    Settings want;
    c.want(&want);
    const Settings& got = line.settings;
    // Compared field by field: a field added to Settings goes unchecked here until it gets a line
    // of its own.
    EXPECT_EQ(got.video, want.video);
    EXPECT_EQ(got.terminal, want.terminal);
    EXPECT_EQ(got.auto_ms, want.auto_ms);
    EXPECT_EQ(got.frames, want.frames);
    EXPECT_EQ(got.record, want.record);
    EXPECT_EQ(got.trace, want.trace);
    EXPECT_EQ(got.font_path, want.font_path);
    EXPECT_EQ(got.lesson, want.lesson);
    EXPECT_EQ(got.scale, want.scale);
  }
  close(other);
}

// A line and the action it must lead to. Despite the name, some rows expect kHelp, kVersion or
// kRun; the kRun rows sit just inside a limit whose other side is refused.
struct Refused {
  std::vector<std::string> args;
  CommandLine::Action action;
  // Looked for anywhere in the message, so a row may give just the part that matters. Empty text
  // is found in every message, so such a row checks the action and the suggestion alone.
  std::string error;
  // Compared whole, unlike the error: a row that leaves it out demands that no suggestion is made.
  std::string suggestion = "";
  // Last because few rows need it. The rows are filled in by position, so one that sets variables
  // must also write out the empty suggestion before them.
  std::map<std::string, std::string> env = {};
};

// Arguments count from left to right: --help before --bogus gives the help, --bogus before --help
// is an error. Messages name a setting the way it was given, so a clash between an option and a
// variable names one of each.
TEST(Options, HelpVersionAndMistakes) {
  // Limits are tried from both sides. With a GIF, --auto=655.35 is accepted, being 65535
  // hundredths of a second, the most that the 16-bit delay of a GIF picture holds; 655.36 would be
  // 65536 and is refused. Without a GIF, 3600 is still accepted.
  const Refused cases[] = {
      {{"--help"}, CommandLine::kHelp, ""},
      {{"-h"}, CommandLine::kHelp, ""},
      {{"--version"}, CommandLine::kVersion, ""},
      {{"--help", "--bogus"}, CommandLine::kHelp, ""},
      {{"--bogus", "--help"}, CommandLine::kError, "unknown option \"--bogus\""},
      {{"--bogus=1"}, CommandLine::kError, "unknown option \"--bogus\""},
      {{"-x"}, CommandLine::kError, "unknown option \"-x\""},
      {{"frames"}, CommandLine::kError, "unexpected argument \"frames\""},
      {{"--", "x"}, CommandLine::kError, "unexpected argument \"x\""},
      {{"--help=yes"}, CommandLine::kError, "--help takes no value"},
      {{"--video"}, CommandLine::kError, "--video needs a value: --video=DEVICE"},
      {{"--video=vga"},
       CommandLine::kError,
       "bad value for --video: \"vga\" (one of window, terminal, headless and auto)"},
      {{"--terminal=ascii"}, CommandLine::kError, "bad value for --terminal: \"ascii\""},
      {{"--auto=0.04"}, CommandLine::kError, "bad value for --auto: \"0.04\""},
      {{"--auto=3600.5"}, CommandLine::kError, "bad value for --auto"},
      {{"--auto=-1"}, CommandLine::kError, "bad value for --auto"},
      {{"--auto=1e2"}, CommandLine::kError, "bad value for --auto"},
      {{"--auto=inf"}, CommandLine::kError, "bad value for --auto"},
      {{"--auto=."}, CommandLine::kError, "bad value for --auto"},
      {{"--auto=1.2.3"}, CommandLine::kError, "bad value for --auto"},
      {{"--auto= 1"}, CommandLine::kError, "bad value for --auto"},
      {{"--auto=1,5"}, CommandLine::kError, "bad value for --auto"},
      {{"--lesson=yes"}, CommandLine::kError, "bad value for --lesson: \"yes\" (one of 0 and 1)"},
      {{"--scale=5"}, CommandLine::kError, "bad value for --scale: \"5\""},
      {{"--scale=0"}, CommandLine::kError, "bad value for --scale"},
      {{},
       CommandLine::kError,
       "bad value in PERCEPT_SCALE: \"2x\"",
       "",
       {{"PERCEPT_SCALE", "2x"}}},
      // Near misses are named.
      {{"--atuo=1"}, CommandLine::kError, "unknown option \"--atuo\"", "--auto"},
      {{"--trac=x"}, CommandLine::kError, "unknown option", "--trace"},
      {{"--font=x"}, CommandLine::kError, "unknown option", "--font-path"},
      {{"--vidoe=window"}, CommandLine::kError, "unknown option", "--video"},
      {{"--bogus"}, CommandLine::kError, "unknown option", ""},
      // Outputs that would land on one another, named either way.
      {{"--record=same", "--trace=./same"},
       CommandLine::kError,
       "--record and --trace name the same file (\"same\", \"./same\"); give each its own"},
      {{"--record=-", "--trace=/dev/stdout"},
       CommandLine::kError,
       "--record and --trace name the same file"},
      {{},
       CommandLine::kError,
       "PERCEPT_RECORD and PERCEPT_TRACE name the same file",
       "",
       {{"PERCEPT_RECORD", "out/x"}, {"PERCEPT_TRACE", "out/../out/x"}}},
      // Each setting named as it was set.
      {{"--record=run.x"},
       CommandLine::kError,
       "--record and PERCEPT_TRACE name the same file (\"run.x\", \"run.x\")",
       "",
       {{"PERCEPT_TRACE", "run.x"}}},
      {{"--frames=d", "--record=d/frame-0003.png"},
       CommandLine::kError,
       "--record names one of the files --frames writes (\"d/frame-0003.png\")"},
      {{"--trace=./d/frame-12345.png"},
       CommandLine::kError,
       "--trace names one of the files PERCEPT_FRAMES writes",
       "",
       {{"PERCEPT_FRAMES", "d/"}}},
      {{"--frames=d/", "--trace=./d"}, CommandLine::kError, "--trace names the --frames directory"},
      // Two descriptors open on one file.
      {{"--record=/dev/fd/1", "--trace=/dev/stdout"},
       CommandLine::kError,
       "--record and --trace name the same file"},
      // A picture the GIF cannot hold as long as it is shown; the longest it
      // can is 655.35 seconds.
      {{"--auto=655.36", "--record=x.gif"},
       CommandLine::kError,
       "--auto is longer than a picture of the GIF can last (655.35 seconds) with --record; give "
       "it at most 655.35"},
      {{"--auto=700"},
       CommandLine::kError,
       "--auto is longer than a picture of the GIF can last (655.35 seconds) with PERCEPT_RECORD",
       "",
       {{"PERCEPT_RECORD", "x.gif"}}},
      {{"--auto=655.35", "--record=x.gif"}, CommandLine::kRun, ""},
      {{"--auto=3600", "--trace=x.csv"}, CommandLine::kRun, ""},
      // What is echoed is escaped.
      {{"--video=\x1b]0;owned\a"}, CommandLine::kError, "\"\\x1b]0;owned\\x07\""},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "no options" : c.args[0]);
    const CommandLine line = ReadCommandLine(c.args, c.env);
    EXPECT_EQ(line.action, c.action);
    // The whole message is printed on failure, since the row may hold only a piece of it.
    EXPECT_NE(line.error.find(c.error), std::string::npos) << line.error;
    EXPECT_EQ(line.suggestion, c.suggestion);
  }
}

// The conversion by itself. A digit may be missing on one side of the point (".5", "5."), leading
// and trailing zeros do no harm, and a part of a millisecond is rounded: 0.0505 s is 50.5 ms and
// gives 51. Empty text is accepted and gives 0.
TEST(Options, AutoSecondsAsMilliseconds) {
  const std::pair<const char*, int> cases[] = {
      {"", 0},      {"0.05", 50},   {"1", 1000},       {"2.5", 2500},  {".5", 500},
      {"5.", 5000}, {"0003", 3000}, {"3600", 3600000}, {"0.0505", 51}, {"3600.000", 3600000},
  };
  for (const auto& [text, ms] : cases) {
    // No row expects -1, so a call that returns true without storing a result fails, even in the
    // row that expects 0.
    int got = -1;
    EXPECT_TRUE(platform::parse_auto_seconds(text, &got)) << text;
    EXPECT_EQ(got, ms) << text;
  }
}

// Each option, run once as the option and once as its variable: the same
// run. `check` looks at the run's directory.
struct Effect {
  const char* option;
  const char* variable;
  std::string value;  // $DIR is the run's directory
  // Key presses for the run; empty where the run has to get to its end without them.
  std::string keys;
  int status;
  // May be null: then the status and an empty standard error are all that is asked of the run.
  std::function<void(const std::string& dir, const testing_support::RunResult&)> check;
};

using testing_support::CountFiles;

// Puts the directory in place of the first $DIR; 4 is the length of that mark. With dir "/tmp/a",
// "$DIR/run.gif" becomes "/tmp/a/run.gif", while "headless" comes back unchanged. The text is a
// copy, so the row keeps its mark for the second run.
std::string Replace(std::string text, const std::string& dir) {
  const size_t at = text.find("$DIR");
  if (at != std::string::npos) text.replace(at, 4, dir);
  return text;
}

TEST(Options, EachOptionDoesWhatItsVariableDoes) {
  // Sixteen spaces, enough to take a whole run through its pauses to a normal end.
  const std::string keys(16, ' ');
  const Effect cases[] = {
      {"--video", "PERCEPT_VIDEO", "headless", keys, 0, nullptr},
      {"--frames", "PERCEPT_FRAMES", "$DIR/frames", keys, 0,
       [](const std::string& dir, const auto&) {
         // The number of pictures in a whole run, so a run cut short fails here even if its status
         // is 0.
         EXPECT_EQ(CountFiles(dir + "/frames", ".png"), 17);
       }},
      {"--record", "PERCEPT_RECORD", "$DIR/run.gif", keys, 0,
       [](const std::string& dir, const auto&) {
         // The six bytes every GIF of this version begins with; the pictures after them are not
         // looked at.
         EXPECT_EQ(testing_support::Slurp(dir + "/run.gif").substr(0, 6), "GIF89a");
       }},
      {"--trace", "PERCEPT_TRACE", "$DIR/run.csv", keys, 0,
       [](const std::string& dir, const auto&) {
         std::istringstream csv(testing_support::Slurp(dir + "/run.csv"));
         int lines = 0;
         for (std::string line; std::getline(csv, line);) lines++;
         // A heading line and one line for each of 14 corrections. A newline at the very end adds
         // nothing to the count, as getline finds no further line after it.
         EXPECT_EQ(lines, 15);
       }},
      // Keys that never come: every pause ends by itself.
      {"--auto", "PERCEPT_AUTO", "0.05", "", 0, nullptr},
      {"--font-path", "PERCEPT_FONT_PATH", "$DIR/none", keys, 1,
       [](const std::string&, const auto& r) {
         // The directory in this row is never made, so the run must fail. The message is looked
         // for on standard output, which is why the check for an empty standard error below holds
         // for this row too.
         EXPECT_NE(r.out.find("Font file not found"), std::string::npos) << r.out;
       }},
  };
  for (const Effect& c : cases) {
    for (const bool as_option : {true, false}) {
      SCOPED_TRACE(std::string(as_option ? c.option : c.variable));
      // Made anew for each of the two runs, so the second cannot pass on files the first one
      // wrote.
      const TempDir tmp;
      const std::string& dir = tmp.path();
      const std::string value = Replace(c.value, dir);
      // Headless, unless that is what is under test: then nothing else could show it.
      std::map<std::string, std::string> env = {{"PERCEPT_VIDEO", "headless"}};
      // The whole environment is replaced. In the run by option the variable stays empty, so
      // headless can come only from the option; in the run by variable the assignment below
      // overwrites the empty value.
      if (std::string(c.variable) == "PERCEPT_VIDEO")
        env = {{"PERCEPT_VIDEO", ""}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};
      std::vector<std::string> args;
      if (as_option)
        args.push_back(std::string(c.option) + "=" + value);
      else
        env[c.variable] = value;
      const auto r = RunProgram(c.keys, env, "", args);
      EXPECT_EQ(r.status, c.status) << r.out << r.err;
      EXPECT_EQ(r.err, "");
      // Calling an empty std::function throws, so rows without a check must be passed over.
      if (c.check) c.check(dir, r);
    }
  }
}

// The key string is empty as well, so the run gets past its pauses only if --auto=0.05 is in
// force.
TEST(Options, TheOptionWinsOverItsVariable) {
  // The variable alone would fail the run (no display, a bad value).
  const auto r = RunProgram("",
                            {{"PERCEPT_VIDEO", "window"},
                             {"DISPLAY", ""},
                             {"WAYLAND_DISPLAY", ""},
                             {"PERCEPT_AUTO", "never"}},
                            "", {"--video=headless", "--auto=0.05"});
  // One status covers both options: had either variable won, the run would have failed.
  EXPECT_EQ(r.status, 0) << r.out << r.err;
}

// One run of the program and what it says. The name only labels a failure.
struct Told {
  const char* name;
  std::vector<std::string> args;
  std::map<std::string, std::string> env;
  int status;
  std::string out, err;  // what each begins with
};

// Shows how a message is put together for the user: the program's name, the error, then "; did you
// mean --auto?" when there is a suggestion, and a last line pointing to --help.
TEST(Options, HelpVersionAndBadValuesFromTheProgram) {
  const Told cases[] = {
      {"help", {"--help"}, {}, 0, "Usage: percept [OPTION]...\n", ""},
      {"version", {"--version"}, {}, 0, "percept 1.", ""},
      {"unknown option",
       {"--colour"},
       {},
       2,
       "",
       "percept: unknown option \"--colour\"\nTry 'percept --help' for more information.\n"},
      {"near miss",
       {"--atuo=1"},
       {},
       2,
       "",
       "percept: unknown option \"--atuo\"; did you mean --auto?\n"
       "Try 'percept --help' for more information.\n"},
      {"bad value", {"--auto=0"}, {}, 2, "", "percept: bad value for --auto: \"0\" (a number"},
      {"stray argument",
       {"now"},
       {},
       2,
       "",
       "percept: unexpected argument \"now\"\nTry 'percept --help' for more information.\n"},
      {"bad variable",
       {},
       {{"PERCEPT_AUTO", "fast"}},
       2,
       "",
       "percept: bad value in PERCEPT_AUTO: \"fast\" (a number of seconds from 0.05 to 3600)\n"
       "Try 'percept --help' for more information.\n"},
      {"bad device variable",
       {},
       {{"PERCEPT_VIDEO", "vga"}},
       2,
       "",
       "percept: bad value in PERCEPT_VIDEO"},
      {"outputs that collide",
       {"--record=same", "--trace=same"},
       {},
       2,
       "",
       "percept: --record and --trace name the same file (\"same\", \"same\"); give each its "
       "own\nTry 'percept --help' for more information.\n"},
      {"a GIF among the frames",
       {"--record=d/frame-0003.png", "--frames=d"},
       {},
       2,
       "",
       "percept: --record names one of the files --frames writes (\"d/frame-0003.png\"); give it "
       "a file of its own\nTry 'percept --help' for more information.\n"},
      {"bad terminal variable",
       {},
       {{"PERCEPT_TERMINAL", "ascii"}},
       2,
       "",
       "percept: bad value in PERCEPT_TERMINAL: \"ascii\" (one of auto, kitty, sixel, symbols and "
       "blocks)"},
  };
  for (const Told& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = RunProgram("", c.env, "", c.args);
    EXPECT_EQ(r.status, c.status);
    // Only as much output as the row gives is compared. An empty expectation therefore matches
    // anything, and the checks below are what demand that a stream is really empty.
    EXPECT_EQ(r.out.substr(0, c.out.size()), c.out) << r.out;
    EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << r.err;
    // The two streams are never mixed: a refused line leaves standard output empty, so a pipe
    // receives nothing, and help or version leaves standard error empty.
    if (c.status == 2) {
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err.find("Usage:"), std::string::npos) << "the usage is for --help alone";
    } else {
      EXPECT_EQ(r.err, "");
    }
  }
  // The usage fits a terminal of 80 columns and names every option.
  const std::string help = RunProgram("", {}, "", {"--help"}).out;
  std::istringstream lines(help);
  // size() counts bytes, which equal columns as long as the usage is plain ASCII.
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
  // The "=" is part of the text looked for where an option takes a value, so the usage must show
  // that form; --lesson can stand alone and is listed without it. A new option has to be added
  // here by hand.
  for (const char* option :
       {"--video=", "--terminal=", "--auto=", "--frames=", "--record=", "--trace=", "--font-path=",
        "--lesson", "--scale=", "--help", "--version"})
    EXPECT_NE(help.find(option), std::string::npos) << option;
}

}  // namespace
