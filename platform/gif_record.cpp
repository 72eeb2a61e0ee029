#include "gif_record.h"

#include <gif_lib.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "printable.h"
#include "screen.h"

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

bool GifRecording::prepare(const std::string& path, int delay_cs, std::string* error) {
  discard();
  delay_cs_ = delay_cs;
  return file_.prepare(path, AtomicFile::kWholeAtCommit, error);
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
  pending_ = false;
  int code = 0;
  gif_ = EGifOpen(this, write_out, &code);
  if (gif_ == nullptr) {
    *error = "Cannot write " + printable(path) + ": " + GifErrorString(code);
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
  const bool started = EGifPutScreenDesc(gif_, kScreenWidth, kScreenHeight, 4, 0, map) == GIF_OK;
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

bool GifRecording::put_frame(int delay_cs) {
  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSE_DO_NOT;
  control.UserInputFlag = false;
  control.DelayTime = delay_cs;
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  GifByteType extension[4];
  EGifGCBToExtension(&control, extension);
  if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, 4, extension) != GIF_OK) return false;
  const int width = right_ - left_ + 1;
  if (EGifPutImageDesc(gif_, left_, top_, width, bottom_ - top_ + 1, false, nullptr) != GIF_OK)
    return false;
  // giflib masks the line it is given in place: hand it a copy.
  row_.resize(static_cast<size_t>(width));
  for (int y = top_; y <= bottom_; ++y) {
    std::memcpy(row_.data(), shown_.data() + y * kScreenWidth + left_, row_.size());
    if (EGifPutLine(gif_, row_.data(), width) != GIF_OK) return false;
  }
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
