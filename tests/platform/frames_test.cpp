// Frame files: one per key read and one at closegraph, each the screen as it
// stood in as few bits as its colours need; initgraph refusing a directory
// it can't write and clearing out an earlier run's frames.
#include "outputs/frames.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "api/graphics.h"
#include "device/device.h"
#include "run/run.h"
#include "screen/draw.h"
#include "support/fake_device.h"
#include "support/files.h"
#include "support/pixels.h"
#include "support/png_io.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

using platform::kScreenHeight;
using platform::kScreenWidth;

using testing_support::OpenScreen;
using testing_support::Snapshot;

std::string frame(const std::string& dir, size_t number) {
  return testing_support::FramePath(dir, static_cast<int>(number));
}

bool exists(const std::string& path) {
  return std::filesystem::exists(path);
}

// Decodes a frame with libpng's own conversion to RGB and maps each pixel
// back to its palette index, so the file is checked as any viewer sees it.
std::vector<uint8_t> decode(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    ADD_FAILURE() << path << ": " << image.message;
    return {};
  }
  EXPECT_EQ(image.width, static_cast<unsigned>(kScreenWidth));
  EXPECT_EQ(image.height, static_cast<unsigned>(kScreenHeight));
  EXPECT_TRUE(image.format & PNG_FORMAT_FLAG_COLORMAP) << "not an indexed-colour file";
  EXPECT_LE(image.colormap_entries, 16u);
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    ADD_FAILURE() << path << ": " << image.message;
    return {};
  }
  testing_support::Image decoded;
  decoded.width = static_cast<int>(image.width);
  decoded.height = static_cast<int>(image.height);
  decoded.rgb = std::move(rgb);
  const std::vector<int> found = testing_support::PaletteIndices(decoded);
  return std::vector<uint8_t>(found.begin(), found.end());
}

class Frames : public ::testing::Test {
 protected:
  void TearDown() override { platform::use_settings({}); }
  static platform::Settings FramesTo(const std::string& dir) {
    platform::Settings settings;
    settings.frames = dir;
    return settings;
  }
  testing_support::TempDir root_;
};

TEST_F(Frames, EachKeyReadAndTheCloseWriteTheScreenAsItStood) {
  // Missing parents are created.
  const std::string dir = root_ / "run/frames";
  OpenScreen({'k', 'k', 'k'}, FramesTo(dir));
  ASSERT_EQ(graphresult(), grOk);

  std::vector<std::vector<uint8_t>> screens;
  for (int color = 1; color <= 15; color += 7) {
    setfillstyle(SOLID_FILL, color);
    bar(color * 10, 5, color * 10 + 30, 400);
    setcolor(color + 1);
    line(0, 479, 639, color);
    screens.push_back(Snapshot());
    EXPECT_EQ(getch(), 'k');
  }
  setcolor(4);
  rectangle(1, 1, 638, 478);
  screens.push_back(Snapshot());
  closegraph();

  // Three key reads and the close: frames 1 to 4, nothing more.
  ASSERT_EQ(screens.size(), 4u);
  for (size_t i = 0; i < screens.size(); ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(decode(frame(dir, i + 1)), screens[i]);
  }
  EXPECT_FALSE(exists(frame(dir, 0)));
  EXPECT_FALSE(exists(frame(dir, 5)));
  // A second close writes nothing.
  closegraph();
  EXPECT_FALSE(exists(frame(dir, 5)));
}

TEST_F(Frames, AnUnwritableDirectoryFailsInitgraphNamingIt) {
  // Even root can't make a directory under a plain file.
  const std::string file = root_ / "plain";
  ASSERT_TRUE(std::ofstream(file).good());
  const std::string dir = file + "/frames";
  OpenScreen({}, FramesTo(dir));
  const int code = graphresult();
  ASSERT_NE(code, grOk);
  EXPECT_EQ(std::string(grapherrormsg(code)),
            "Cannot write frames to " + dir + ": Not a directory");
  EXPECT_EQ(getch(), 27) << "graphics must not be open";
}

}  // namespace

namespace {

using testing_support::Slurp;
using testing_support::WriteFile;

TEST_F(Frames, ARunRemovesEarlierFramesAndNothingElse) {
  const std::string dir = root_ / "frames";
  ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
  for (int n = 1; n <= 30; ++n) WriteFile(frame(dir, n), "an earlier run");
  WriteFile(dir + "/frame-12345.png", "an earlier, longer run");
  const char* others[] = {
      "frame-001.png",  "frame-0001.png.bak", "Frame-0001.png", "frame-00a1.png",
      "frame-0001.PNG", "frame-.png",         "notes.txt",      ".frame-0001.png.tmp-1234abcd"};
  for (const char* name : others) WriteFile(dir + "/" + name, name);
  WriteFile(root_ / "elsewhere.png", "not ours");
  ASSERT_EQ(symlink((root_ / "elsewhere.png").c_str(), (dir + "/frame-0050.png").c_str()), 0);

  OpenScreen({'k'}, FramesTo(dir));
  ASSERT_EQ(graphresult(), grOk);
  // Untouched until the run shows its first picture, gone from then on.
  EXPECT_EQ(Slurp(frame(dir, 30)), "an earlier run");
  getch();
  EXPECT_FALSE(exists(frame(dir, 30)));
  EXPECT_FALSE(exists(dir + "/frame-12345.png"));
  closegraph();

  EXPECT_EQ(decode(frame(dir, 1)), Snapshot());
  EXPECT_EQ(decode(frame(dir, 2)), Snapshot());
  for (int n = 3; n <= 30; ++n) EXPECT_FALSE(exists(frame(dir, n))) << n;
  struct stat st;
  EXPECT_NE(lstat((dir + "/frame-0050.png").c_str(), &st), 0) << "the link is a stale frame";
  for (const char* name : others) EXPECT_EQ(Slurp(dir + "/" + name), name);
  EXPECT_EQ(Slurp(root_ / "elsewhere.png"), "not ours");
}

TEST_F(Frames, AStartThatFailsLeavesEarlierFramesAlone) {
  const std::string dir = root_ / "frames";
  ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
  WriteFile(frame(dir, 1), "an earlier run");
  platform::Settings settings = FramesTo(dir);
  settings.record = "/nonexistent/run.gif";
  OpenScreen({'k'}, settings);
  EXPECT_NE(graphresult(), grOk);
  EXPECT_EQ(Slurp(frame(dir, 1)), "an earlier run");
  platform::use_device(nullptr);
}

TEST_F(Frames, EachFrameHasTheSmallestBitDepthForItsColours) {
  struct Case {
    std::vector<uint8_t> colours;
    int depth;
  };
  const Case cases[] = {
      {{0}, 1},
      {{0, 15}, 1},
      {{3, 9}, 1},
      {{0, 1, 2}, 2},
      {{0, 4, 9, 15}, 2},
      {{0, 1, 2, 3, 4}, 4},
      {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colours.size());
    // Stripes of each colour, one pixel wide, so every bit of packing shows.
    std::vector<uint8_t> pixels(kScreenWidth * kScreenHeight);
    for (size_t i = 0; i < pixels.size(); ++i)
      pixels[i] = c.colours[(i + i / kScreenWidth) % c.colours.size()];
    const std::string path = root_ / "depth.png";
    std::string error;
    ASSERT_TRUE(platform::write_png(path, pixels.data(), 1, &error)) << error;
    const std::string bytes = Slurp(path);
    ASSERT_GT(bytes.size(), 26u);
    EXPECT_EQ(bytes[24], c.depth) << "IHDR bit depth";
    EXPECT_EQ(bytes[25], 3) << "IHDR colour type: palette";
    // PLTE follows: its length, then the used colours only.
    EXPECT_EQ(bytes.substr(37, 4), "PLTE");
    EXPECT_EQ(static_cast<uint8_t>(bytes[36]), 3 * c.colours.size());
    EXPECT_EQ(decode(path), pixels);
  }
}

}  // namespace

namespace {

// A run that may make many pictures: its frames are numbered with digits
// enough for all of them, so that their names keep their order, and where it
// may write more than a thousand it says so as it starts, and how to make
// fewer. The program's own run (with the lesson too) is as it always was.
TEST(ManyPictures, ARunSaysHowManyAndNumbersItsFramesForAll) {
  const std::string fewer = "; --passes=N makes fewer, and End goes to the end at once\n";
  const testing_support::TempDir sets;
  const std::string one_point = sets / "one.csv";
  testing_support::WriteFile(one_point, "0,1,1\n");
  const struct {
    const char* name;
    std::vector<std::string> args;
    bool frames, gif;
    std::string said;
    int digits;
  } cases[] = {
      {"the program's own run", {"--lesson"}, true, true, "", 4},
      {"below a thousand", {"--preset=and", "--passes=200"}, true, true, "", 4},
      {"past 9999",
       {"--preset=xor", "--passes=3000"},
       true,
       false,
       "percept: this run may make up to 12003 pictures (3000 passes of 4 points) for the frames" +
           fewer,
       5},
      {"the GIF alone",
       {"--preset=and", "--passes=100000"},
       false,
       true,
       "percept: this run may make up to 400003 pictures (100000 passes of 4 points) for the GIF" +
           fewer,
       0},
      {"one point, its passes counted so",
       {"--points=" + one_point, "--passes=1500"},
       true,
       false,
       "percept: this run may make up to 1503 pictures (1500 passes of 1 point) for the frames" +
           fewer,
       4},
      {"the frames and the GIF",
       {"--preset=and", "--passes=100000"},
       true,
       true,
       "percept: this run may make up to 400003 pictures (100000 passes of 4 points) for the "
       "frames and the GIF" +
           fewer,
       6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const testing_support::TempDir tmp;
    std::vector<std::string> args = c.args;
    if (c.gif) args.push_back("--record=" + tmp / "run.gif");
    if (c.frames) args.push_back("--frames=" + tmp / "frames");
    const auto r = testing_support::RunProgram(std::string(200, ' '),
                                               {{"PERCEPT_VIDEO", "headless"}}, "", args);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.err.substr(0, c.said.size()), c.said);
    if (c.said.empty()) {
      EXPECT_EQ(r.err.find("pictures"), std::string::npos) << r.err;
    }
    if (!c.frames) continue;
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(tmp / "frames"))
      names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    ASSERT_GT(names.size(), 2u);
    for (size_t n = 0; n < names.size(); ++n) {
      char want[40];
      std::snprintf(want, sizeof want, "frame-%0*zu.png", c.digits, n + 1);
      EXPECT_EQ(names[n], want);
    }
  }
}

}  // namespace
