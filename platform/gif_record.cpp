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

bool GifRecording::prepare(const std::string& path, int delay_cs, int scale, std::string* error) {
  discard();
  delay_cs_ = delay_cs;
  scale_ = scale;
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

// GIF's LZW, minimum code size 4: the code size giflib announces for the
// screen's 16-colour table.
constexpr int kCodeSize = 4;
constexpr int kClear = 1 << kCodeSize;
constexpr int kMaxCode = 4095;
// How many dictionary nodes one longest-match search may visit.
constexpr int kSearchBudget = 4096;
// How many of the strings matching at a pixel are weighed, coded without
// choices the second time.
constexpr size_t kLookBack = 4;

class Lzw {
 public:
  Lzw() : child_(static_cast<size_t>(kMaxCode + 1) * kColors) {}

  // The codes of pixels[0..n), packed as GIF packs them. Where loose[i] is
  // set, pixel i may be coded as transparent (not -1) instead: at each
  // string the longest match through either is taken.
  std::vector<uint8_t> code(const uint8_t* pixels, const uint8_t* loose, size_t n, int transparent,
                            size_t look_back = 1) {
    look_back_ = look_back;
    pixels_ = pixels;
    loose_ = transparent >= 0 ? loose : nullptr;
    n_ = n;
    transparent_ = transparent;
    bytes_.clear();
    acc_ = 0;
    bits_ = 0;
    reset();
    put(kClear);
    int pending = -1;  // the last string coded: its entry waits for the next pixel
    for (size_t i = 0; i < n;) {
      // The string's first pixel is also the last of the pending entry.
      int first = pixels[i], string = -1;
      size_t length = 0;
      if (may_be_transparent(i)) {
        size_t as_is = 0;
        const int t = reach(pending, i, transparent, &length), p = reach(pending, i, first, &as_is);
        if (length >= as_is)
          first = transparent, string = t;
        else
          string = p, length = as_is;
      }
      // A dictionary started again holds no string found before.
      if (pending >= 0 && add(pending, first)) string = -1;
      if (string < 0) string = loose ? longest(i, first, &length) : flexible(i, &length);
      put(string);
      pending = string;
      i += length;
    }
    put(kClear + 1);
    if (bits_ > 0) bytes_.push_back(static_cast<uint8_t>(acc_));
    return bytes_;
  }

 private:
  bool may_be_transparent(size_t i) const {
    return loose_ != nullptr && loose_[i] && pixels_[i] != transparent_;
  }

  int16_t& child(int string, int pixel) {
    return child_[static_cast<size_t>(string) * kColors + pixel];
  }

  // The deepest string of the dictionary that matches from pixel i on and
  // begins with first; its length in *length.
  int longest(size_t i, int first, size_t* length) {
    int best = first;
    size_t best_length = 1;
    stack_.clear();
    int string = first;
    size_t depth = 1;
    // Along the pixels as they are first; the other way is tried after.
    for (int visited = 0; visited < kSearchBudget; ++visited) {
      if (depth > best_length) best = string, best_length = depth;
      const size_t j = i + depth;
      int next = -1;
      if (j < n_) {
        next = child(string, pixels_[j]);
        if (may_be_transparent(j)) {
          const int t = child(string, transparent_);
          if (next < 0)
            next = t;
          else if (t >= 0)
            stack_.push_back({t, depth + 1});
        }
      }
      if (next >= 0) {
        string = next;
        ++depth;
        continue;
      }
      if (stack_.empty()) break;
      string = stack_.back().string;
      depth = stack_.back().depth;
      stack_.pop_back();
    }
    *length = best_length;
    return best;
  }

  // Without choices of pixels: of the strings that match from pixel i, the
  // one that lets the next string reach farthest, among the look_back_
  // longest (the longest on a tie). Sometimes better than the longest alone.
  int flexible(size_t i, size_t* length) {
    // No string is longer than the dictionary has codes.
    int* path = path_;
    size_t size = 1;
    path[0] = pixels_[i];
    for (size_t j = i + 1; j < n_; ++j, ++size) {
      const int c = child(path[size - 1], pixels_[j]);
      if (c < 0) break;
      path[size] = c;
    }
    size_t best = size, best_reach = 0;
    for (size_t d = size; d >= 1 && d + look_back_ > size; --d) {
      const size_t reach = d + match(i + d);
      if (reach > best_reach) best = d, best_reach = reach;
    }
    *length = best;
    return path[best - 1];
  }

  // How many pixels from i on the longest string matches.
  size_t match(size_t i) {
    if (i >= n_) return 0;
    size_t length = 1;
    for (int string = pixels_[i]; i + length < n_; ++length) {
      string = child(string, pixels_[i + length]);
      if (string < 0) break;
    }
    return length;
  }

  // The longest string beginning with first that matches from pixel i,
  // with the pending entry there as it will be.
  int reach(int pending, size_t i, int first, size_t* length) {
    int16_t* entry = pending >= 0 ? &child(pending, first) : nullptr;
    const bool added = entry != nullptr && *entry < 0;
    if (added) *entry = static_cast<int16_t>(last_ + 1);
    const int string = longest(i, first, length);
    if (added) *entry = -1;
    return string;
  }

  // The entry string + pixel, as the decoder makes it; a string already
  // there keeps its code. A full dictionary starts again: then true.
  bool add(int string, int pixel) {
    int16_t& entry = child(string, pixel);
    ++last_;
    if (entry < 0) entry = static_cast<int16_t>(last_);
    if (last_ >= (1 << width_) && width_ < 12) ++width_;
    if (last_ < kMaxCode) return false;
    put(kClear);
    reset();
    return true;
  }

  void reset() {
    std::fill(child_.begin(), child_.end(), -1);
    width_ = kCodeSize + 1;
    last_ = kClear + 1;
  }

  void put(int code) {
    acc_ |= static_cast<uint32_t>(code) << bits_;
    bits_ += width_;
    for (; bits_ >= 8; bits_ -= 8, acc_ >>= 8) bytes_.push_back(static_cast<uint8_t>(acc_));
  }

  struct Step {
    int string;
    size_t depth;
  };
  std::vector<int16_t> child_;  // (string, pixel) -> code, -1 where none
  std::vector<Step> stack_;
  int path_[kMaxCode + 2];
  size_t look_back_ = 1;
  std::vector<uint8_t> bytes_;
  uint32_t acc_ = 0;
  int bits_ = 0, width_ = 0, last_ = 0;
  const uint8_t* pixels_ = nullptr;
  const uint8_t* loose_ = nullptr;
  size_t n_ = 0;
  int transparent_ = -1;
};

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
  for (int y = top_; y <= bottom_; ++y) {
    const uint8_t* now = shown_.data() + static_cast<size_t>(y) * kScreenWidth;
    const uint8_t* was = before_.empty() ? now : before_.data() + (now - shown_.data());
    for (int x = left_; x <= right_; ++x)
      for (int copy = 0; copy < scale_; ++copy) {
        *pixel++ = now[x];
        *loose++ = !before_.empty() && now[x] == was[x];
      }
    for (int copy = 1; copy < scale_; ++copy, pixel += width, loose += width) {
      std::memcpy(pixel, pixel - width, static_cast<size_t>(width));
      std::memcpy(loose, loose - width, static_cast<size_t>(width));
    }
  }
  static Lzw lzw;
  std::vector<uint8_t> data = lzw.code(pixels_.data(), nullptr, count, -1);
  int transparent = before_.empty() ? -1 : unused_colour();
  if (transparent < 0) {
    std::vector<uint8_t> flexible = lzw.code(pixels_.data(), nullptr, count, -1, kLookBack);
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
        lzw.code(gaps_.data(), nullptr, count, -1),
        lzw.code(gaps_.data(), nullptr, count, -1, kLookBack),
        lzw.code(pixels_.data(), outside_.data(), count, transparent),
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
