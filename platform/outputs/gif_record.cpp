#include "gif_record.h"

#include <gif_lib.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "gif_lzw.h"
#include "screen/screen.h"
#include "system/printable.h"

namespace platform {

GifRecording::~GifRecording() {
  discard();
}

int GifRecording::write_out(GifFileType* gif, const uint8_t* data, int size) {
  auto* self = static_cast<GifRecording*>(gif->UserData);
  if (!self->write_error_.empty()) return 0;
  if (!self->file_.write(data, static_cast<size_t>(size), &self->write_error_)) return 0;
  return size;
}

bool GifRecording::fail(std::string* error) {
  if (!write_error_.empty())
    *error = write_error_;
  else
    *error = "Cannot write " + printable_whole(file_.path()) + ": " +
             GifErrorString(gif_ ? gif_->Error : 0);
  discard();
  return false;
}

bool GifRecording::prepare(const std::string& path, int delay_cs, int scale, std::string* error,
                           AtomicFile::Temporary temporary) {
  discard();
  delay_cs_ = delay_cs;
  scale_ = scale;
  return file_.prepare(path, AtomicFile::kWholeAtCommit, error, temporary);
}

bool GifRecording::to_terminal() const {
  return file_.streams() && ::isatty(file_.fd());
}

bool GifRecording::open(std::string* error) {
  if (gif_) return true;
  if (!file_.begin(error)) return false;
  const std::string path = printable_whole(file_.path());
  write_error_.clear();
  shown_.clear();
  before_.clear();
  pending_ = false;
  int code = 0;
  gif_ = EGifOpen(this, write_out, &code);
  if (gif_ == nullptr) {
    *error = "Cannot write " + path + ": " + GifErrorString(code);
    file_.discard();
    return false;
  }
  GifColorType colors[kColors];
  for (int i = 0; i < kColors; ++i) colors[i] = {kPalette[i].r, kPalette[i].g, kPalette[i].b};
  ColorMapObject* map = GifMakeMapObject(kColors, colors);
  if (map == nullptr) {
    *error = "Cannot write " + path + ": out of memory";
    discard();
    return false;
  }
  EGifSetGifVersion(gif_, true);
  const bool started =
      EGifPutScreenDesc(gif_, kScreenWidth * scale_, kScreenHeight * scale_, 4, 0, map) == GIF_OK;
  GifFreeMapObject(map);
  if (!started) return fail(error);
  // The Netscape extension: loop for ever.
  static const GifByteType kNetscape[] = "NETSCAPE2.0";
  static const GifByteType kLoopForEver[] = {1, 0, 0};
  if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
      EGifPutExtensionBlock(gif_, 11, kNetscape) != GIF_OK ||
      EGifPutExtensionBlock(gif_, 3, kLoopForEver) != GIF_OK ||
      EGifPutExtensionTrailer(gif_) != GIF_OK)
    return fail(error);
  return true;
}

namespace {

// How many of the strings matching at a pixel are weighed, coded without
// choices the second time.
constexpr size_t kLookBack = 4;

}  // namespace

// A colour the changed pixels do not use, to mark the unchanged ones; -1
// when they use all.
int GifRecording::unused_colour() const {
  unsigned used = 0;
  for (int y = top_; y <= bottom_; ++y) {
    const size_t row = static_cast<size_t>(y) * kScreenWidth;
    for (int x = left_; x <= right_; ++x)
      if (shown_[row + x] != before_[row + x]) used |= 1u << shown_[row + x];
  }
  for (int c = 0; c < kColors; ++c)
    if (!(used >> c & 1)) return c;
  return -1;
}

// The changed rectangle, each pixel a scale_ square. Its unchanged pixels
// may be written as they are or as a transparent colour; which way is
// shortest depends on the picture, so each of these is coded and the
// shortest written:
//  - every pixel as it is (the only way for the first picture);
//  - a gap of one colour between changed pixels of a row as it is (an
//    erased line, the space between dots), every other unchanged pixel
//    transparent; coded twice, with the longest matches and looking ahead;
//  - those gaps as they are, the other unchanged pixels either way, as the
//    longest matches go.
bool GifRecording::put_frame(int delay_cs) {
  const int width = (right_ - left_ + 1) * scale_, height = (bottom_ - top_ + 1) * scale_;
  const size_t count = static_cast<size_t>(width) * height;
  pixels_.resize(count);
  loose_.resize(count);
  uint8_t* pixel = pixels_.data();
  uint8_t* loose = loose_.data();
  // Held apart from the members: the bytes written could be any of them.
  const int scale = scale_, left = left_, right = right_;
  const bool first = before_.empty();
  for (int y = top_; y <= bottom_; ++y) {
    const uint8_t* now = shown_.data() + static_cast<size_t>(y) * kScreenWidth;
    const uint8_t* was = first ? now : before_.data() + (now - shown_.data());
    if (scale == 1) {
      // Most pictures are recorded at their size: row by row, in vectors.
      const int w = right - left + 1;
      std::memcpy(pixel, now + left, static_cast<size_t>(w));
      for (int i = 0; i < w; ++i) loose[i] = !first && now[left + i] == was[left + i];
      pixel += w;
      loose += w;
      continue;
    }
    for (int x = left; x <= right; ++x)
      for (int copy = 0; copy < scale; ++copy) {
        *pixel++ = now[x];
        *loose++ = !first && now[x] == was[x];
      }
    for (int copy = 1; copy < scale; ++copy, pixel += width, loose += width) {
      std::memcpy(pixel, pixel - width, static_cast<size_t>(width));
      std::memcpy(loose, loose - width, static_cast<size_t>(width));
    }
  }
  std::vector<uint8_t> data = gif_lzw(pixels_.data(), nullptr, count, -1);
  int transparent = before_.empty() ? -1 : unused_colour();
  if (transparent < 0) {
    std::vector<uint8_t> flexible = gif_lzw(pixels_.data(), nullptr, count, -1, kLookBack);
    if (flexible.size() < data.size()) data.swap(flexible);
  } else {
    // The gaps, and the picture with everything else unchanged transparent.
    gaps_ = pixels_;
    outside_ = loose_;
    for (size_t row = 0; row < count; row += static_cast<size_t>(width)) {
      for (int x = 0; x < width;) {
        if (!loose_[row + x]) {
          ++x;
          continue;
        }
        int end = x;
        bool one_colour = true;
        for (; end < width && loose_[row + end]; ++end)
          one_colour = one_colour && pixels_[row + end] == pixels_[row + x];
        const bool gap = one_colour && x > 0 && end < width;
        for (int k = x; k < end; ++k) {
          if (gap)
            outside_[row + k] = 0;
          else
            gaps_[row + k] = static_cast<uint8_t>(transparent);
        }
        x = end;
      }
    }
    const std::vector<uint8_t> ways[] = {
        gif_lzw(gaps_.data(), nullptr, count, -1),
        gif_lzw(gaps_.data(), nullptr, count, -1, kLookBack),
        gif_lzw(pixels_.data(), outside_.data(), count, transparent),
    };
    bool better = false;
    for (const std::vector<uint8_t>& way : ways)
      if (way.size() < data.size()) data = way, better = true;
    if (!better) transparent = -1;
  }

  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSE_DO_NOT;
  control.UserInputFlag = false;
  control.DelayTime = delay_cs;
  control.TransparentColor = transparent >= 0 ? transparent : NO_TRANSPARENT_COLOR;
  GifByteType extension[4];
  EGifGCBToExtension(&control, extension);
  if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, 4, extension) != GIF_OK) return false;
  // giflib writes the descriptor and the code size; the codes go as they
  // are, in blocks of up to 255 bytes behind their length.
  if (EGifPutImageDesc(gif_, left_ * scale_, top_ * scale_, width, height, false, nullptr) !=
      GIF_OK)
    return false;
  GifByteType block[256];
  for (size_t at = 0; at < data.size(); at += 255) {
    const size_t size = std::min<size_t>(255, data.size() - at);
    block[0] = static_cast<GifByteType>(size);
    std::memcpy(block + 1, data.data() + at, size);
    if (EGifPutCodeNext(gif_, block) != GIF_OK) return false;
  }
  if (EGifPutCodeNext(gif_, nullptr) != GIF_OK) return false;
  pending_ = false;
  return true;
}

bool GifRecording::add(const uint8_t* pixels, std::string* error) {
  if (!gif_) return true;
  if (pending_ && !put_frame(delay_cs_)) return fail(error);
  const size_t count = static_cast<size_t>(kScreenWidth) * kScreenHeight;
  if (shown_.empty()) {
    left_ = 0;
    top_ = 0;
    right_ = kScreenWidth - 1;
    bottom_ = kScreenHeight - 1;
  } else {
    left_ = kScreenWidth;
    top_ = kScreenHeight;
    right_ = -1;
    bottom_ = -1;
    for (int y = 0; y < kScreenHeight; ++y) {
      const uint8_t* was = shown_.data() + y * kScreenWidth;
      const uint8_t* now = pixels + y * kScreenWidth;
      if (std::memcmp(was, now, kScreenWidth) == 0) continue;
      top_ = std::min(top_, y);
      bottom_ = y;
      int x0 = 0, x1 = kScreenWidth - 1;
      while (was[x0] == now[x0]) ++x0;
      while (was[x1] == now[x1]) --x1;
      left_ = std::min(left_, x0);
      right_ = std::max(right_, x1);
    }
    // The same picture again is still a frame: one unchanged pixel.
    if (right_ < 0) left_ = top_ = right_ = bottom_ = 0;
  }
  before_.swap(shown_);
  shown_.assign(pixels, pixels + count);
  pending_ = true;
  return true;
}

bool GifRecording::finish(std::string* error) {
  if (!gif_) return true;
  if (pending_ && !put_frame(kLastDelayCs)) return fail(error);
  int code = 0;
  const int closed = EGifCloseFile(gif_, &code);
  gif_ = nullptr;
  // giflib does not check the write of the trailer: the writer does.
  if (closed != GIF_OK && write_error_.empty())
    write_error_ = "Cannot write " + printable_whole(file_.path()) + ": " + GifErrorString(code);
  if (!write_error_.empty()) {
    *error = write_error_;
    file_.discard();
    return false;
  }
  return file_.commit(error);
}

void GifRecording::discard() {
  if (gif_) {
    int code = 0;
    // Nothing more reaches the file: it is removed below.
    write_error_ = "discarded";
    EGifCloseFile(gif_, &code);
    gif_ = nullptr;
  }
  file_.discard();
  pending_ = false;
}

}  // namespace platform
