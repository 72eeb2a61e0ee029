// The run as an animated GIF, checked against the frame files of the same
// run: the same pictures, each stored as the rectangle that changed (its
// unchanged pixels maybe transparent), the delays of the pauses, looping
// for ever.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "outputs/gif_encode.h"
#include "screen/screen.h"
#include "support/png_io.h"
#include "support/run_program.h"

namespace {

namespace fs = std::filesystem;
using platform::kScreenHeight;
using platform::kScreenWidth;
using testing_support::RunProgram;
using testing_support::TempDir;

struct Rect {
  int left, top, width, height;
  bool operator==(const Rect& o) const {
    return left == o.left && top == o.top && width == o.width && height == o.height;
  }
};

// The rectangle around the pixels that differ, in pictures width x height;
// one pixel when none does.
Rect Changed(const std::vector<uint8_t>& was, const std::vector<uint8_t>& now, int width,
             int height) {
  int left = width, top = height, right = -1, bottom = -1;
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      const size_t i = (static_cast<size_t>(y) * width + x) * 3;
      if (std::equal(&was[i], &was[i] + 3, &now[i])) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  if (right < 0) return {0, 0, 1, 1};
  return {left, top, right - left + 1, bottom - top + 1};
}

struct Recorded {
  const char* name;
  std::vector<std::string> args;
  std::string keys;
  int status;
  int frames;
  int delay_cs;
  // The most the GIF may take: a quarter or so above what gifsicle -O3 makes
  // of it, so that a coder that no longer leaves unchanged pixels
  // transparent fails (how near gifsicle it comes is bench/lesson_bench.sh's).
  size_t most_bytes;
  int scale = 1;
};

TEST(Record, TheGifHoldsTheFramesOfTheRun) {
  const std::string keys(16, ' ');
  const Recorded cases[] = {
      {"by keys", {}, keys, 0, 17, 100, 24 << 10},
      {"advancing by itself", {"--auto=0.05"}, "", 0, 17, 5, 24 << 10},
      {"Esc at the third pause", {}, "  \x1b", 1, 4, 100, 8 << 10},
      // The longest a GIF's picture lasts, 655.35 s (longer is refused).
      {"the longest auto-advance", {"--auto=655.35"}, keys, 0, 17, 65535, 24 << 10},
      // Many colours changing at once, and pictures twice the size.
      {"the lesson", {"--lesson"}, keys, 0, 17, 100, 64 << 10},
      {"twice the size", {"--lesson", "--scale=2"}, keys, 0, 17, 100, 160 << 10, 2},
  };
  for (const Recorded& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir tmp;
    const std::string& dir = tmp.path();
    std::vector<std::string> args = c.args;
    args.push_back("--frames=" + dir + "/frames");
    args.push_back("--record=" + dir + "/run.gif");
    const auto r = RunProgram(c.keys, {{"PERCEPT_VIDEO", "headless"}}, "", args);
    ASSERT_EQ(r.status, c.status) << r.out << r.err;
    // Nothing but the finished files is left.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"frames", "run.gif"}));

    const std::string path = dir + "/run.gif";
    EXPECT_LE(fs::file_size(path), c.most_bytes);
    const int width = kScreenWidth * c.scale, height = kScreenHeight * c.scale;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    ASSERT_NE(gif, nullptr) << GifErrorString(error);
    ASSERT_EQ(DGifSlurp(gif), GIF_OK) << GifErrorString(gif->Error);
    EXPECT_EQ(gif->SWidth, width);
    EXPECT_EQ(gif->SHeight, height);
    ASSERT_NE(gif->SColorMap, nullptr);
    ASSERT_EQ(gif->SColorMap->ColorCount, platform::kColors);
    for (int i = 0; i < platform::kColors; i++) {
      const GifColorType& got = gif->SColorMap->Colors[i];
      const platform::Rgb& want = platform::kPalette[i];
      EXPECT_TRUE(got.Red == want.r && got.Green == want.g && got.Blue == want.b) << i;
    }
    ASSERT_EQ(gif->ImageCount, c.frames);

    // Loops for ever: the Netscape block before the first image, count 0.
    const SavedImage& first = gif->SavedImages[0];
    bool loops = false;
    for (int i = 0; i + 1 < first.ExtensionBlockCount; i++) {
      const ExtensionBlock& app = first.ExtensionBlocks[i];
      const ExtensionBlock& data = first.ExtensionBlocks[i + 1];
      loops |= app.Function == APPLICATION_EXT_FUNC_CODE && app.ByteCount == 11 &&
               std::string(reinterpret_cast<char*>(app.Bytes), 11) == "NETSCAPE2.0" &&
               data.ByteCount == 3 && data.Bytes[0] == 1 && data.Bytes[1] == 0 &&
               data.Bytes[2] == 0;
    }
    EXPECT_TRUE(loops);

    std::vector<uint8_t> canvas(static_cast<size_t>(width) * height * 3, 0);
    for (int n = 0; n < gif->ImageCount; n++) {
      SCOPED_TRACE("frame " + std::to_string(n + 1));
      const SavedImage& image = gif->SavedImages[n];
      const GifImageDesc& d = image.ImageDesc;
      GraphicsControlBlock control;
      ASSERT_EQ(DGifSavedExtensionToGCB(gif, n, &control), GIF_OK);
      EXPECT_EQ(control.DelayTime, n + 1 == c.frames ? 400 : c.delay_cs);
      EXPECT_EQ(control.DisposalMode, DISPOSE_DO_NOT);
      if (n == 0) {
        EXPECT_EQ(control.TransparentColor, NO_TRANSPARENT_COLOR) << "nothing under the first";
      }
      EXPECT_EQ(d.ColorMap, nullptr) << "the one palette";

      std::vector<uint8_t> next = canvas;
      for (int y = 0; y < d.Height; y++)
        for (int x = 0; x < d.Width; x++) {
          // A transparent pixel leaves what was there.
          const int index = image.RasterBits[y * d.Width + x];
          if (index == control.TransparentColor) continue;
          const GifColorType& rgb = gif->SColorMap->Colors[index];
          uint8_t* p = &next[((d.Top + y) * width + d.Left + x) * 3];
          p[0] = rgb.Red;
          p[1] = rgb.Green;
          p[2] = rgb.Blue;
        }
      testing_support::Image png;
      char name[32];
      snprintf(name, sizeof name, "/frames/frame-%04d.png", n + 1);
      ASSERT_TRUE(testing_support::ReadPng(dir + name, &png));
      EXPECT_TRUE(next == png.rgb) << "differs from" << name;
      const Rect stored{d.Left, d.Top, d.Width, d.Height};
      const Rect changed =
          n == 0 ? Rect{0, 0, width, height} : Changed(canvas, next, width, height);
      EXPECT_TRUE(stored == changed)
          << "stored " << d.Left << "," << d.Top << " " << d.Width << "x" << d.Height
          << "; changed " << changed.left << "," << changed.top << " " << changed.width << "x"
          << changed.height;
      canvas = next;
    }
    DGifCloseFile(gif, &error);
  }
}

// A GIF held in memory, read back by giflib.
struct Decoded {
  GifFileType* gif = nullptr;
  explicit Decoded(const std::vector<uint8_t>& bytes) : bytes_(bytes) {
    int code = 0;
    gif = DGifOpen(this, Read, &code);
    if (gif != nullptr && DGifSlurp(gif) != GIF_OK) {
      DGifCloseFile(gif, &code);
      gif = nullptr;
    }
  }
  ~Decoded() {
    int code = 0;
    if (gif) DGifCloseFile(gif, &code);
  }
  // Frame n drawn over what the frames before it left, in palette indices;
  // its delay in *delay_cs, its transparent colour in *transparent.
  void Draw(int n, std::vector<uint8_t>* canvas, int* delay_cs, int* transparent) const {
    const SavedImage& image = gif->SavedImages[n];
    const GifImageDesc& d = image.ImageDesc;
    GraphicsControlBlock control;
    DGifSavedExtensionToGCB(gif, n, &control);
    *delay_cs = control.DelayTime;
    *transparent = control.TransparentColor;
    for (int y = 0; y < d.Height; y++)
      for (int x = 0; x < d.Width; x++) {
        const int index = image.RasterBits[y * d.Width + x];
        if (index != control.TransparentColor)
          (*canvas)[static_cast<size_t>(d.Top + y) * gif->SWidth + d.Left + x] = index;
      }
  }

 private:
  static int Read(GifFileType* gif, GifByteType* to, int size) {
    auto* self = static_cast<Decoded*>(gif->UserData);
    const size_t n = std::min(static_cast<size_t>(size), self->bytes_.size() - self->at_);
    std::copy_n(self->bytes_.begin() + static_cast<long>(self->at_), n, to);
    self->at_ += n;
    return static_cast<int>(n);
  }
  const std::vector<uint8_t>& bytes_;
  size_t at_ = 0;
};

// Pictures a run never makes: noise in all 16 colours (the dictionary
// fills and starts again many times), then changes in every colour (no
// colour left to be transparent), then a few changes in one colour, then
// the same picture again.
std::vector<std::vector<uint8_t>> NoisePictures(uint32_t seed) {
  const size_t count = static_cast<size_t>(kScreenWidth) * kScreenHeight;
  std::vector<std::vector<uint8_t>> pictures(4, std::vector<uint8_t>(count));
  uint32_t state = seed;
  auto next = [&] { return (state = state * 1103515245u + 12345u) >> 16; };
  for (uint8_t& p : pictures[0]) p = static_cast<uint8_t>(next() % 16);
  pictures[1] = pictures[0];
  for (size_t i = 0; i < count / 2; i += 3) pictures[1][i] = static_cast<uint8_t>((i / 3) % 16);
  pictures[2] = pictures[1];
  for (int y = 100; y < 120; y++)
    for (int x = 200; x < 400; x += 7) pictures[2][y * kScreenWidth + x] = 5;
  pictures[3] = pictures[2];
  return pictures;
}

// The GIF of pictures, made in memory.
std::vector<uint8_t> Encode(const std::vector<std::vector<uint8_t>>& pictures, int delay_cs,
                            int scale) {
  std::vector<uint8_t> bytes;
  platform::GifEncoder gif(delay_cs, scale, [&](const uint8_t* data, size_t size) {
    bytes.insert(bytes.end(), data, data + size);
    return true;
  });
  EXPECT_TRUE(gif.start());
  for (const auto& picture : pictures) EXPECT_TRUE(gif.add(picture.data()));
  EXPECT_TRUE(gif.finish());
  return bytes;
}

// The encoder alone, into memory: each frame decodes to its picture and
// lasts its delay, the last one the longer end.
TEST(Record, TheCodesDecodeToThePictures) {
  const std::vector<std::vector<uint8_t>> pictures = NoisePictures(7);
  for (int scale : {1, 3}) {
    SCOPED_TRACE("scale " + std::to_string(scale));
    const Decoded file(Encode(pictures, 10, scale));
    ASSERT_NE(file.gif, nullptr);
    ASSERT_EQ(file.gif->ImageCount, 4);
    const int width = kScreenWidth * scale;
    EXPECT_EQ(file.gif->SWidth, width);
    std::vector<uint8_t> canvas(static_cast<size_t>(width) * kScreenHeight * scale, 0);
    for (int n = 0; n < 4; n++) {
      SCOPED_TRACE("picture " + std::to_string(n + 1));
      int delay_cs = 0, transparent = 0;
      file.Draw(n, &canvas, &delay_cs, &transparent);
      EXPECT_EQ(delay_cs, n == 3 ? platform::GifEncoder::kLastDelayCs : 10);
      if (n == 1) {
        EXPECT_EQ(transparent, NO_TRANSPARENT_COLOR) << "every colour changed";
      }
      if (n == 2) {
        EXPECT_NE(transparent, NO_TRANSPARENT_COLOR) << "the noise left as it was";
      }
      int differing = 0;
      for (size_t i = 0; i < canvas.size(); i++) {
        const size_t y = i / width / scale, x = i % width / scale;
        differing += canvas[i] != pictures[n][y * kScreenWidth + x];
      }
      EXPECT_EQ(differing, 0);
    }
  }
}

// What would end the GIF at once (a signal's end) is the GIF so far with
// its latest picture last, and stays so while the next picture is coded.
TEST(Record, TheEndingKeptIsTheGifSoFar) {
  const std::vector<std::vector<uint8_t>> pictures = NoisePictures(3);
  std::vector<uint8_t> bytes;
  platform::GifEncoder gif(10, 1, [&](const uint8_t* data, size_t size) {
    bytes.insert(bytes.end(), data, data + size);
    return true;
  });
  ASSERT_TRUE(gif.start());
  for (size_t n = 1; n <= pictures.size(); n++) {
    SCOPED_TRACE("after " + std::to_string(n) + " pictures");
    const std::vector<uint8_t> before = gif.ending();
    const uint8_t* held = gif.ending().data();
    ASSERT_TRUE(gif.add(pictures[n - 1].data()));
    if (n > 1) {
      EXPECT_TRUE(std::equal(before.begin(), before.end(), held)) << "changed while coding";
    }
    std::vector<uint8_t> so_far = bytes;
    so_far.insert(so_far.end(), gif.ending().begin(), gif.ending().end());
    const Decoded file(so_far);
    ASSERT_NE(file.gif, nullptr);
    ASSERT_EQ(file.gif->ImageCount, static_cast<int>(n));
    std::vector<uint8_t> canvas(pictures[0].size(), 0);
    int delay_cs = 0, transparent = 0;
    for (size_t k = 0; k < n; k++) file.Draw(static_cast<int>(k), &canvas, &delay_cs, &transparent);
    EXPECT_EQ(delay_cs, platform::GifEncoder::kLastDelayCs);
    EXPECT_TRUE(canvas == pictures[n - 1]);
  }
}

// Two GIFs coded at once, each in its own thread, are each what it is
// alone: no coder shares its tables.
TEST(Record, TwoGifsAreCodedAtOnce) {
  const std::vector<std::vector<uint8_t>> first = NoisePictures(11), second = NoisePictures(12);
  const std::vector<uint8_t> first_alone = Encode(first, 10, 1),
                             second_alone = Encode(second, 10, 1);
  std::vector<uint8_t> first_together, second_together;
  std::thread other([&] { second_together = Encode(second, 10, 1); });
  first_together = Encode(first, 10, 1);
  other.join();
  EXPECT_TRUE(first_together == first_alone);
  EXPECT_TRUE(second_together == second_alone);
}

TEST(Record, AFileThatCannotBeWrittenFailsTheStart) {
  const auto r = RunProgram(std::string(16, ' '), {{"PERCEPT_VIDEO", "headless"}}, "",
                            {"--record=/nonexistent/run.gif"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            " Graphics System Error: Cannot write /nonexistent/run.gif: No such file or "
            "directory\n");
}

}  // namespace
