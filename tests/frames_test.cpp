// Frame files: one per key read and one at closegraph, each the screen as it
// stood, and initgraph refusing a directory it can't write.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "device/device.h"
#include "draw.h"
#include "graphics.h"
#include "support/fake_device.h"
#include "support/pixels.h"
#include "support/temp_dir.h"

namespace {

using platform::kScreenHeight;
using platform::kScreenWidth;

using testing_support::OpenScreen;
using testing_support::Snapshot;

std::string frame(const std::string& dir, size_t number) {
  char name[32];
  snprintf(name, sizeof name, "/frame-%04zu.png", number);
  return dir + name;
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
  std::vector<uint8_t> indices;
  for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
    int found = -1;
    for (int c = 0; c < platform::kColors; ++c) {
      const platform::Rgb& p = platform::kPalette[c];
      if (p.r == rgb[i] && p.g == rgb[i + 1] && p.b == rgb[i + 2]) found = c;
    }
    indices.push_back(static_cast<uint8_t>(found));
  }
  return indices;
}

class Frames : public ::testing::Test {
 protected:
  void TearDown() override { unsetenv("PERCEPT_FRAMES"); }
  testing_support::TempDir root_;
};

TEST_F(Frames, EachKeyReadAndTheCloseWriteTheScreenAsItStood) {
  // Missing parents are created.
  const std::string dir = root_ / "run/frames";
  setenv("PERCEPT_FRAMES", dir.c_str(), 1);
  OpenScreen({'k', 'k', 'k'});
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
  setenv("PERCEPT_FRAMES", dir.c_str(), 1);
  OpenScreen();
  const int code = graphresult();
  ASSERT_NE(code, grOk);
  EXPECT_EQ(std::string(grapherrormsg(code)),
            "Cannot write frames to " + dir + ": Not a directory");
  EXPECT_EQ(getch(), 27) << "graphics must not be open";
}

}  // namespace
