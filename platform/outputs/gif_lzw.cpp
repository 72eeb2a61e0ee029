// GIF's LZW coder for the screen's pictures: the string table, the longest
// match (also through pixels that may be coded as transparent), the choice
// among matches by how far the next one reaches, and the packing of codes.
#include "gif_lzw.h"

#include <algorithm>

#include "screen/screen.h"

namespace platform {
namespace {

// GIF's LZW, minimum code size 4: the code size announced for the screen's
// 16-colour table.
constexpr int kCodeSize = 4;
constexpr int kClear = 1 << kCodeSize;
constexpr int kMaxCode = 4095;
// How many dictionary nodes one longest-match search may visit.
constexpr int kSearchBudget = 4096;

}  // namespace

// No string is longer than the dictionary has codes.
LzwCoder::LzwCoder() : child_(static_cast<size_t>(kMaxCode + 1) * kColors), path_(kMaxCode + 2) {}

std::vector<uint8_t> LzwCoder::code(const uint8_t* pixels, const uint8_t* loose, size_t n,
                                    int transparent, size_t look_back) {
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

bool LzwCoder::may_be_transparent(size_t i) const {
  return loose_ != nullptr && loose_[i] && pixels_[i] != transparent_;
}

int16_t& LzwCoder::child(int string, int pixel) {
  return child_[static_cast<size_t>(string) * kColors + pixel];
}

// The deepest string of the dictionary that matches from pixel i on and
// begins with first; its length in *length.
int LzwCoder::longest(size_t i, int first, size_t* length) {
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
int LzwCoder::flexible(size_t i, size_t* length) {
  int* path = path_.data();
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
size_t LzwCoder::match(size_t i) {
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
int LzwCoder::reach(int pending, size_t i, int first, size_t* length) {
  int16_t* entry = pending >= 0 ? &child(pending, first) : nullptr;
  const bool added = entry != nullptr && *entry < 0;
  if (added) *entry = static_cast<int16_t>(last_ + 1);
  const int string = longest(i, first, length);
  if (added) *entry = -1;
  return string;
}

// The entry string + pixel, as the decoder makes it; a string already
// there keeps its code. A full dictionary starts again: then true.
bool LzwCoder::add(int string, int pixel) {
  int16_t& entry = child(string, pixel);
  ++last_;
  if (entry < 0) entry = static_cast<int16_t>(last_);
  if (last_ >= (1 << width_) && width_ < 12) ++width_;
  if (last_ < kMaxCode) return false;
  put(kClear);
  reset();
  return true;
}

void LzwCoder::reset() {
  std::fill(child_.begin(), child_.end(), -1);
  width_ = kCodeSize + 1;
  last_ = kClear + 1;
}

void LzwCoder::put(int code) {
  acc_ |= static_cast<uint32_t>(code) << bits_;
  bits_ += width_;
  for (; bits_ >= 8; bits_ -= 8, acc_ >>= 8) bytes_.push_back(static_cast<uint8_t>(acc_));
}

}  // namespace platform
