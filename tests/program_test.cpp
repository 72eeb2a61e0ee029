// The program end to end, as a script would run it: keys on standard input,
// frames in a directory, the exit status and what it printed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/png_io.h"
#include "support/run_program.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Image;
using testing_support::ReadPng;
using testing_support::RunProgram;
using testing_support::TempDir;
using testing_support::WritePng;

// Counts only the PNG files directly in the directory; other files and subdirectories don't add to
// it. A directory that doesn't exist makes the iterator throw.
int CountFrames(const std::string& dir) {
  int n = 0;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".png") n++;
  return n;
}

// Repeats the whole of `key`, which may hold several key presses: four arrows repeated 4 times
// make the 16 presses of a full run, just as 16 spaces do. Zero gives an empty input.
std::string Keys(int n, const std::string& key = " ") {
  std::string s;
  for (int i = 0; i < n; i++) s += key;
  return s;
}

// `args` comes last and has a default, so cases that pass no option can leave it out.
struct WayOut {
  const char* name;
  std::string input;
  int status;
  int frames;
  std::vector<std::string> args = {};
};

// Arrows and function keys as the headless device reads them: 0, then the scan code.
std::string Extended(char code) {
  // The count constructor keeps the zero byte, where a "\0" literal would give an empty string.
  // Extended(';') is the two bytes 0, 59.
  return std::string(1, '\0') + code;
}

TEST(Program, WaysOutByKeys) {
  const std::vector<std::string> auto_advance = {"--auto=0.05"};
  // Two frames are out by the first pause and each key but the last adds one. Stopping after n
  // keys thus leaves n + 2 frames: 7 keys, then Esc, give 9. The 16th key ends the run without a
  // new frame, so the total stays 17.
  const WayOut cases[] = {
      {"whole run", Keys(16), 0, 17},
      {"Esc at the first pause", "\x1b", 1, 2},
      {"Esc at a middle pause", Keys(7) + "\x1b", 1, 9},
      {"Esc at the last pause", Keys(15) + "\x1b", 1, 17},
      // One frame per key pressed, whatever the key.
      {"function keys", Keys(16, Extended(';')), 0, 17},
      {"arrows", Keys(4, Extended('H') + Extended('P') + Extended('K') + Extended('M')), 0, 17},
      {"arrows and letters", Keys(8, Extended('M') + "n"), 0, 17},
      {"0 then 27 is one key", Keys(16, Extended('\x1b')), 0, 17},
      {"end of input", "", 1, 2},
      {"input ends mid-run", Keys(5), 1, 7},
      // Auto-advance: the end of the keys continues the run; Esc still ends it.
      {"auto, no keys", "", 0, 17, auto_advance},
      {"auto, input ends mid-run", Keys(5), 0, 17, auto_advance},
      {"auto, Esc", Keys(2) + "\x1b", 1, 4, auto_advance},
      {"auto, arrows", Keys(16, Extended('P')), 0, 17, auto_advance},
  };
  for (const auto& c : cases) {
    std::string frames = TempDir();
    auto r = RunProgram(c.input, {{"PERCEPT_VIDEO", "headless"}, {"PERCEPT_FRAMES", frames}}, "",
                        c.args);
    // These checks don't stop the test, so the directory is still removed and the remaining cases
    // still run.
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_EQ(r.err, "") << c.name;
    EXPECT_EQ(CountFrames(frames), c.frames) << c.name;
    fs::remove_all(frames);
  }
}

struct Failure {
  const char* name;
  std::map<std::string, std::string> env;
  std::string message;
};

TEST(Program, GraphicsFailuresPrintTheReasonAndEndWithStatusOne) {
  const Failure cases[] = {
      {"no display and no terminal",
       {{"PERCEPT_VIDEO", ""}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}},
       "PERCEPT_VIDEO=headless"},
      {"no font",
       {{"PERCEPT_VIDEO", "headless"}, {"PERCEPT_FONT_PATH", "/nonexistent"}},
       "Font file not found (rowmant.jhf)"},
  };
  for (const auto& c : cases) {
    // A full set of keys is given because input that ends early also exits with status 1.
    auto r = RunProgram(Keys(16), c.env);
    EXPECT_EQ(r.status, 1) << c.name;
    // Searching backwards from position 0 can only match at the very start, so this tests the
    // prefix.
    EXPECT_EQ(r.out.rfind(" Graphics System Error: ", 0), 0u) << c.name << ": " << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.name << ": " << r.out;
    EXPECT_EQ(r.out.back(), '\n') << c.name;
  }
}

// Reviewed pictures of the run. On a mismatch the actual frame and a diff
// are written beside the build; re-record with tests/record-golden.sh.
TEST(Program, FramesMatchTheReviewedPictures) {
  std::string frames = TempDir();
  auto r = RunProgram(Keys(16), {{"PERCEPT_VIDEO", "headless"}, {"PERCEPT_FRAMES", frames}});
  ASSERT_EQ(r.status, 0);
  for (const char* name :
       {"frame-0001.png", "frame-0002.png", "frame-0009.png", "frame-0017.png"}) {
    Image golden, actual;
    std::string golden_path = std::string(PERCEPT_TEST_DATA) + "/golden/" + name;
    ASSERT_TRUE(ReadPng(golden_path, &golden)) << golden_path;
    ASSERT_TRUE(ReadPng(frames + "/" + name, &actual)) << name;
    // The sizes must agree first, since the loop below indexes both pictures by the actual one's
    // length.
    ASSERT_EQ(actual.width, golden.width);
    ASSERT_EQ(actual.height, golden.height);
    int differing = 0;
    Image diff = actual;
    for (size_t i = 0; i < actual.rgb.size(); i += 3) {
      bool same = std::equal(&actual.rgb[i], &actual.rgb[i] + 3, &golden.rgb[i]);
      // Matching pixels are dimmed to a quarter, 200 becoming 50, so that the differing ones stand
      // out in pure red.
      diff.rgb[i] = same ? actual.rgb[i] / 4 : 255;
      diff.rgb[i + 1] = same ? actual.rgb[i + 1] / 4 : 0;
      diff.rgb[i + 2] = same ? actual.rgb[i + 2] / 4 : 0;
      differing += !same;
    }
    if (differing > 0) {
      // The first 10 characters are the name without its extension, such as "frame-0001". The
      // pictures go to the working directory because the frames directory is deleted at the end.
      std::string stem = fs::current_path() / (std::string(name).substr(0, 10));
      WritePng(stem + ".actual.png", actual);
      WritePng(stem + ".diff.png", diff);
      ADD_FAILURE() << name << ": " << differing << " pixels differ; see " << stem
                    << ".actual.png and .diff.png. If the change is intended, look at them, then "
                       "re-record with tests/record-golden.sh";
    }
  }
  fs::remove_all(frames);
}

}  // namespace
