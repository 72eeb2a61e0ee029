// The program end to end, as a script would run it: keys on standard input,
// frames in a directory, the exit status and what it printed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/png_io.h"
#include "support/run_program.h"
#include "system/atomic_file.h"

namespace {

namespace fs = std::filesystem;
using testing_support::EncodePng;
using testing_support::Image;
using testing_support::ReadPng;
using testing_support::RunProgram;
using testing_support::Slurp;
using testing_support::TempDir;

int CountFrames(const std::string& dir) {
  return testing_support::CountFiles(dir, ".png");
}

std::string Keys(int n, const std::string& key = " ") {
  std::string s;
  for (int i = 0; i < n; i++) s += key;
  return s;
}

struct WayOut {
  const char* name;
  std::string input;
  int status;
  int frames;
  std::vector<std::string> args = {};
  int input_ended_at = 0;  // the pause the input ended at, told on standard error
  std::string said = "";   // what standard error says as the run starts
};

// What an experiment's run of the ten says as it starts, writing its frames.
const char kManyPictures[] =
    "percept: this run may make up to 10003 pictures (1000 passes of 10 points) for the "
    "frames; --passes=N makes fewer, and End goes to the end at once\n";

// Arrows and function keys as the headless device reads them: 0, then the scan code.
std::string Extended(char code) {
  return std::string(1, '\0') + code;
}

TEST(Program, WaysOutByKeys) {
  const std::vector<std::string> auto_advance = {"--auto=0.05"};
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
      {"end of input", "", 1, 2, {}, 1},
      {"input ends mid-run", Keys(5), 1, 7, {}, 6},
      {"input ends in an extended key", Keys(2) + std::string(1, '\0'), 1, 5, {}, 3},
      // Auto-advance: the end of the keys continues the run; Esc still ends it.
      {"auto, no keys", "", 0, 17, auto_advance},
      {"auto, input ends mid-run", Keys(5), 0, 17, auto_advance},
      {"auto, Esc", Keys(2) + "\x1b", 1, 4, auto_advance},
      {"auto, arrows", Keys(16, Extended('P')), 0, 17, auto_advance},
      // End, with the lesson or an experiment, passes every pause left at
      // once, each picture still taken; an Esc waiting stops it. Without
      // either it is a key like any other.
      {"End with the lesson", " " + Extended('O'), 0, 17, {"--lesson"}},
      {"End with an experiment", Extended('O'), 0, 17, {"--rate=0.2"}, 0, kManyPictures},
      {"End with the auto-advance",
       Extended('O'),
       0,
       17,
       {"--auto=3600", "--preset=ten"},
       0,
       kManyPictures},
      {"Esc on the way to the end", Keys(2) + Extended('O') + "\x1b", 1, 5, {"--lesson"}},
      {"End without either", Keys(2) + Extended('O'), 1, 5, {}, 4},
  };
  for (const auto& c : cases) {
    const TempDir frames;
    auto r = RunProgram(c.input, {{"PERCEPT_VIDEO", "headless"}, {"PERCEPT_FRAMES", frames.path()}},
                        "", c.args);
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_EQ(r.err,
              c.said + (c.input_ended_at == 0 ? ""
                                              : "percept: the input ended at pause " +
                                                    std::to_string(c.input_ended_at) +
                                                    "; --auto=SECONDS plays the run by itself\n"))
        << c.name;
    EXPECT_EQ(CountFrames(frames.path()), c.frames) << c.name;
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
       "percept --video=headless --auto=1 --record=run.gif"},
      {"no font",
       {{"PERCEPT_VIDEO", "headless"}, {"PERCEPT_FONT_PATH", "/nonexistent"}},
       "Font file not found (rowmant.jhf; searched: /nonexistent)"},
      // What the window tried is named, not only SDL's list of its drivers.
      {"no X server at the display named",
       {{"PERCEPT_VIDEO", "window"}, {"DISPLAY", ":4711"}, {"WAYLAND_DISPLAY", ""}},
       "No window could be opened on the X display \":4711\" (DISPLAY) or on the console's own "
       "graphics (KMSDRM)\n"},
      {"no display named",
       {{"PERCEPT_VIDEO", "window"}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}},
       "No window could be opened on the console's own graphics (KMSDRM); neither DISPLAY nor "
       "WAYLAND_DISPLAY is set\n"},
  };
  for (const auto& c : cases) {
    auto r = RunProgram(Keys(16), c.env);
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_EQ(r.out.rfind(" Graphics System Error: ", 0), 0u) << c.name << ": " << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.name << ": " << r.out;
    EXPECT_EQ(r.out.back(), '\n') << c.name;
  }
}

// The command "No display found" suggests works as written, where it is
// shown: a script's run, keys or none on standard input.
TEST(Program, TheCommandSuggestedWithoutADisplayWorks) {
  const auto failed =
      RunProgram(Keys(16), {{"PERCEPT_VIDEO", ""}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
  const std::string try_this = "try: percept ";
  const size_t at = failed.out.find(try_this);
  ASSERT_NE(at, std::string::npos) << failed.out;
  std::vector<std::string> args;
  std::istringstream words(failed.out.substr(at + try_this.size()));
  for (std::string word; words >> word;) args.push_back(word);
  const TempDir cwd;
  const auto r = RunProgram(Keys(16), {{"PERCEPT_VIDEO", ""}}, cwd.path(), args);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out + r.err, "");
  EXPECT_EQ(Slurp(cwd / "run.gif").substr(0, 6), "GIF89a");
}

// The reviewed pictures of whole runs, one table for the check and for
// re-recording: with PERCEPT_RECORD_GOLDEN=1 (tests/e2e/record-golden.sh) the
// runs' frames replace the reviewed ones instead of being compared. Each row
// names its golden file, the frame of the run it is and the run's options.
struct Golden {
  const char* name;
  const char* frame;
  std::vector<std::string> args;
  const char* shows;
};
const Golden kGolden[] = {
    {"frame-0001.png", "frame-0001.png", {}, "the screen before training"},
    {"frame-0002.png", "frame-0002.png", {}, "the starting line"},
    {"frame-0009.png", "frame-0009.png", {}, "the seventh correction"},
    {"frame-0017.png", "frame-0017.png", {}, "the end of the run"},
    {"lesson-0001.png", "frame-0001.png", {"--lesson"}, "the lesson before training"},
    {"lesson-0002.png", "frame-0002.png", {"--lesson"}, "the lesson on the starting line"},
    {"lesson-0003.png", "frame-0003.png", {"--lesson"}, "the lesson at the first correction"},
    {"lesson-0004.png", "frame-0004.png", {"--lesson"}, "the lesson at the second correction"},
    {"lesson-0005.png", "frame-0005.png", {"--lesson"}, "the lesson at the third correction"},
    {"lesson-0006.png", "frame-0006.png", {"--lesson"}, "the lesson at the fourth correction"},
    {"lesson-0007.png", "frame-0007.png", {"--lesson"}, "the lesson at the fifth correction"},
    {"lesson-0008.png", "frame-0008.png", {"--lesson"}, "the lesson at the sixth correction"},
    {"lesson-0009.png", "frame-0009.png", {"--lesson"}, "the lesson at the seventh correction"},
    {"lesson-0010.png", "frame-0010.png", {"--lesson"}, "the lesson at the eighth correction"},
    {"lesson-0011.png", "frame-0011.png", {"--lesson"}, "the lesson at the ninth correction"},
    {"lesson-0012.png", "frame-0012.png", {"--lesson"}, "the lesson at the tenth correction"},
    {"lesson-0013.png", "frame-0013.png", {"--lesson"}, "the lesson at the eleventh correction"},
    {"lesson-0014.png", "frame-0014.png", {"--lesson"}, "the lesson at the twelfth correction"},
    {"lesson-0015.png", "frame-0015.png", {"--lesson"}, "the lesson at the thirteenth correction"},
    {"lesson-0016.png", "frame-0016.png", {"--lesson"}, "the lesson at the fourteenth correction"},
    {"lesson-0017.png", "frame-0017.png", {"--lesson"}, "what the lesson says was learned"},
};

// Writes bytes to path through a file renamed into place when complete.
void WriteSafely(const std::string& path, const std::string& bytes) {
  platform::AtomicFile file;
  std::string error;
  if (!file.open(path, &error) || !file.write(bytes.data(), bytes.size(), &error) ||
      !file.commit(&error))
    ADD_FAILURE() << error;
}

// Red where the images differ, the actual picture dimmed elsewhere.
Image Diff(const Image& actual, const Image& golden, int* differing) {
  Image diff = actual;
  *differing = 0;
  for (size_t i = 0; i < actual.rgb.size(); i += 3) {
    const bool same = std::equal(&actual.rgb[i], &actual.rgb[i] + 3, &golden.rgb[i]);
    diff.rgb[i] = same ? actual.rgb[i] / 4 : 255;
    diff.rgb[i + 1] = same ? actual.rgb[i + 1] / 4 : 0;
    diff.rgb[i + 2] = same ? actual.rgb[i + 2] / 4 : 0;
    *differing += !same;
  }
  return diff;
}

// On a mismatch the actual frame and a diff are written beside the build.
TEST(Program, FramesMatchTheReviewedPictures) {
  const bool record = std::getenv("PERCEPT_RECORD_GOLDEN") != nullptr;
  // One run for each set of options, as the table first names it.
  std::map<std::vector<std::string>, std::unique_ptr<TempDir>> runs;
  for (const Golden& g : kGolden) {
    std::unique_ptr<TempDir>& frames = runs[g.args];
    if (frames) continue;
    frames = std::make_unique<TempDir>();
    auto r = RunProgram(
        Keys(16), {{"PERCEPT_VIDEO", "headless"}, {"PERCEPT_FRAMES", frames->path()}}, "", g.args);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
  }
  for (const Golden& g : kGolden) {
    SCOPED_TRACE(std::string(g.name) + ", " + g.shows);
    const std::string actual_path = *runs[g.args] / g.frame;
    const std::string golden_path = std::string(PERCEPT_TEST_DATA) + "/golden/" + g.name;
    if (record) {
      WriteSafely(golden_path, Slurp(actual_path));
      std::printf("recorded %s: %s\n", golden_path.c_str(), g.shows);
      continue;
    }
    Image golden, actual;
    ASSERT_TRUE(ReadPng(golden_path, &golden)) << golden_path;
    ASSERT_TRUE(ReadPng(actual_path, &actual)) << actual_path;
    ASSERT_EQ(actual.width, golden.width);
    ASSERT_EQ(actual.height, golden.height);
    int differing = 0;
    const Image diff = Diff(actual, golden, &differing);
    if (differing > 0) {
      const std::string stem = std::string(PERCEPT_TEST_OUTPUT) + "/" +
                               std::string(g.name).substr(0, std::strlen(g.name) - 4);
      WriteSafely(stem + ".actual.png", Slurp(actual_path));
      WriteSafely(stem + ".diff.png", EncodePng(diff));
      ADD_FAILURE() << differing << " pixels differ; see " << stem
                    << ".actual.png and .diff.png. If the change is intended, look at them, then "
                       "re-record with tests/e2e/record-golden.sh";
    }
  }
}

// FNV-1a, 64 bits.
uint64_t Digest(const void* data, size_t size) {
  uint64_t h = 14695981039346656037u;
  for (size_t i = 0; i < size; i++) h = (h ^ static_cast<const uint8_t*>(data)[i]) * 1099511628211u;
  return h;
}

std::string Hex(uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

// A run without the lesson writes what it always has: every picture (as
// pixels, whatever the PNG coder makes of them), the same GIF to the byte,
// and the same log. A change here is a change to the screen's pictures or to
// what a run gives its users: if intended, take the new digests printed.
TEST(Program, APlainRunWritesWhatItAlwaysHas) {
  const char* const kPictures[17] = {
      "acfd236b32d4588e", "dabf11b289f344e9", "f20ab1b26f5e23d1", "0f9af98256632474",
      "62d3c36e6e828f6e", "3e81db69beacd98b", "3137a532fbee9e92", "65c2536df452ac64",
      "281560dce20d383a", "ff5e772f918d1676", "928813287ced12d3", "04cdefff4b586f05",
      "267c058f893b93fe", "737547be287dceda", "8ca084100a046406", "52e7b19bae964082",
      "c46d9a5321bbe1a4",
  };
  const char kGif[] = "f353873b42c89fa2";
  const TempDir dir;
  auto r = RunProgram(
      Keys(16), {{"PERCEPT_VIDEO", "headless"}}, "",
      {"--frames=" + dir / "frames", "--record=" + dir / "run.gif", "--trace=" + dir / "run.csv"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  std::string digests;
  bool same = true;
  for (int n = 0; n < 17; n++) {
    char name[32];
    std::snprintf(name, sizeof name, "/frames/frame-%04d.png", n + 1);
    Image picture;
    ASSERT_TRUE(ReadPng(dir.path() + name, &picture)) << name;
    const std::string digest = Hex(Digest(picture.rgb.data(), picture.rgb.size()));
    same = same && digest == kPictures[n];
    digests += "\"" + digest + "\", ";
  }
  const std::string gif = Slurp(dir / "run.gif");
  const std::string gif_digest = Hex(Digest(gif.data(), gif.size()));
  EXPECT_TRUE(same) << "the pictures are now {" << digests << "}";
  EXPECT_EQ(gif_digest, kGif) << "the GIF";
  EXPECT_EQ(Slurp(dir / "run.csv"), Slurp(std::string(PERCEPT_TEST_DATA) + "/golden/run.csv"))
      << "the log";
}

// --scale=2: every pixel of the picture a 2 x 2 square of the frame.
TEST(Program, AScaledFrameIsThePicturePixelForPixel) {
  const TempDir plain, scaled;
  for (const auto& [dir, args] :
       {std::pair<const TempDir&, std::vector<std::string>>{plain, {}}, {scaled, {"--scale=2"}}}) {
    std::vector<std::string> all = args;
    all.push_back("--lesson");
    auto r = RunProgram(Keys(16), {{"PERCEPT_VIDEO", "headless"}, {"PERCEPT_FRAMES", dir.path()}},
                        "", all);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
  }
  ASSERT_EQ(CountFrames(scaled.path()), 17);
  for (const char* name : {"frame-0001.png", "frame-0009.png", "frame-0017.png"}) {
    SCOPED_TRACE(name);
    Image small, large;
    ASSERT_TRUE(ReadPng(plain / name, &small));
    ASSERT_TRUE(ReadPng(scaled / name, &large));
    ASSERT_EQ(large.width, 1280);
    ASSERT_EQ(large.height, 960);
    int differing = 0;
    for (int y = 0; y < large.height; y++)
      for (int x = 0; x < large.width; x++)
        differing += !std::equal(&large.rgb[(y * large.width + x) * 3],
                                 &large.rgb[(y * large.width + x) * 3] + 3,
                                 &small.rgb[(y / 2 * small.width + x / 2) * 3]);
    EXPECT_EQ(differing, 0);
  }
}

}  // namespace
