#include "gif_encode.h"

#include <algorithm>
#include <cstring>

#include "screen/screen.h"

namespace platform {
namespace {

// How many of the strings matching at a pixel are weighed, coded without
// choices the second time.
constexpr size_t kLookBack = 4;

// The GIF's blocks, as GIF89a lays them out.
constexpr uint8_t kExtension = 0x21, kGraphicControl = 0xF9, kApplication = 0xFF;
constexpr uint8_t kImage = 0x2C, kTrailer = 0x3B;
// A frame stays when the next is drawn over it.
constexpr uint8_t kDisposeDoNot = 1 << 2, kHasTransparent = 1;
// The screen's 16 colours: 2^(3 + 1).
constexpr uint8_t kColourBits = 3;
constexpr int kMinCodeSize = 4;
// Where a held frame's delay is, in its graphic control block.
constexpr size_t kDelayAt = 4, kControlSize = 8;

void put16(std::vector<uint8_t>* out, int value) {
  out->push_back(static_cast<uint8_t>(value & 0xFF));
  out->push_back(static_cast<uint8_t>(value >> 8 & 0xFF));
}

}  // namespace

GifEncoder::GifEncoder(int delay_cs, int scale, Sink sink)
    : delay_cs_(delay_cs), scale_(scale), sink_(std::move(sink)) {
  held_[0] = held_[1] = {kTrailer};
}

bool GifEncoder::start() {
  std::vector<uint8_t> head = {'G', 'I', 'F', '8', '9', 'a'};
  // The screen, its global palette, colour resolution 4 bits.
  put16(&head, kScreenWidth * scale_);
  put16(&head, kScreenHeight * scale_);
  head.push_back(0x80 | kColourBits << 4 | kColourBits);
  head.push_back(0);  // background colour
  head.push_back(0);  // no aspect ratio
  for (int i = 0; i < kColors; ++i)
    head.insert(head.end(), {kPalette[i].r, kPalette[i].g, kPalette[i].b});
  // The Netscape extension: loop for ever.
  static const char kNetscape[] = "NETSCAPE2.0";
  head.insert(head.end(), {kExtension, kApplication, 11});
  head.insert(head.end(), kNetscape, kNetscape + 11);
  head.insert(head.end(), {3, 1, 0, 0, 0});
  return sink_(head.data(), head.size());
}

bool GifEncoder::add(const uint8_t* pixels) {
  // The picture before goes now that its delay is known.
  if (has_pictures() && !put_held(delay_cs_)) return false;
  find_changed(pixels);
  cut_out();
  int transparent = -1;
  const std::vector<uint8_t> codes = shortest_codes(&transparent);
  // Into the frame not held for the picture before: that one stays whole.
  hold_frame(codes, transparent, &held_[1 - latest_]);
  latest_ = 1 - latest_;
  return true;
}

bool GifEncoder::finish() {
  return sink_(ending().data(), ending().size());
}

bool GifEncoder::put_held(int delay_cs) {
  const std::vector<uint8_t>& frame = held_[latest_];
  uint8_t control[kControlSize];
  std::memcpy(control, frame.data(), kControlSize);
  control[kDelayAt] = static_cast<uint8_t>(delay_cs & 0xFF);
  control[kDelayAt + 1] = static_cast<uint8_t>(delay_cs >> 8 & 0xFF);
  // All but the trailer.
  return sink_(control, kControlSize) &&
         sink_(frame.data() + kControlSize, frame.size() - kControlSize - 1);
}

// The rectangle around the pixels that changed; the whole screen for the
// first picture, one pixel for the same picture again (still a frame).
void GifEncoder::find_changed(const uint8_t* pixels) {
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
    if (right_ < 0) left_ = top_ = right_ = bottom_ = 0;
  }
  before_.swap(shown_);
  shown_.assign(pixels, pixels + count);
}

// The changed rectangle into pixels_, each pixel a scale_ square, and in
// loose_ which of them are as they were (none in the first picture).
void GifEncoder::cut_out() {
  const int width = (right_ - left_ + 1) * scale_, height = (bottom_ - top_ + 1) * scale_;
  const size_t count = static_cast<size_t>(width) * height;
  pixels_.resize(count);
  loose_.resize(count);
  uint8_t* pixel = pixels_.data();
  uint8_t* loose = loose_.data();
  const bool first = before_.empty();
  for (int y = top_; y <= bottom_; ++y) {
    const uint8_t* now = shown_.data() + static_cast<size_t>(y) * kScreenWidth;
    const uint8_t* was = first ? now : before_.data() + (now - shown_.data());
    if (scale_ == 1) {
      // Most pictures are recorded at their size: row by row, in vectors.
      const int w = right_ - left_ + 1;
      std::memcpy(pixel, now + left_, static_cast<size_t>(w));
      for (int i = 0; i < w; ++i) loose[i] = !first && now[left_ + i] == was[left_ + i];
      pixel += w;
      loose += w;
      continue;
    }
    for (int x = left_; x <= right_; ++x)
      for (int copy = 0; copy < scale_; ++copy) {
        *pixel++ = now[x];
        *loose++ = !first && now[x] == was[x];
      }
    for (int copy = 1; copy < scale_; ++copy, pixel += width, loose += width) {
      std::memcpy(pixel, pixel - width, static_cast<size_t>(width));
      std::memcpy(loose, loose - width, static_cast<size_t>(width));
    }
  }
}

// The rectangle's unchanged pixels may be written as they are or as a
// transparent colour; which way is shortest depends on the picture, so each
// of these is coded and the shortest kept (*transparent -1 when it has no
// transparent pixels):
//  - every pixel as it is (the only way for the first picture), with the
//    longest matches and looking ahead;
//  - a gap of one colour between changed pixels of a row as it is (an
//    erased line, the space between dots), every other unchanged pixel
//    transparent; again both ways;
//  - those gaps as they are, the other unchanged pixels either way, as the
//    longest matches go.
std::vector<uint8_t> GifEncoder::shortest_codes(int* transparent) {
  const size_t count = pixels_.size();
  std::vector<uint8_t> codes = lzw_.code(pixels_.data(), nullptr, count, -1);
  *transparent = before_.empty() ? -1 : unused_colour();
  if (*transparent < 0) {
    std::vector<uint8_t> flexible = lzw_.code(pixels_.data(), nullptr, count, -1, kLookBack);
    if (flexible.size() < codes.size()) codes.swap(flexible);
    return codes;
  }
  mark_gaps(*transparent);
  const std::vector<uint8_t> ways[] = {
      lzw_.code(gaps_.data(), nullptr, count, -1),
      lzw_.code(gaps_.data(), nullptr, count, -1, kLookBack),
      lzw_.code(pixels_.data(), outside_.data(), count, *transparent),
  };
  bool better = false;
  for (const std::vector<uint8_t>& way : ways)
    if (way.size() < codes.size()) codes = way, better = true;
  if (!better) *transparent = -1;
  return codes;
}

// gaps_: the rectangle with every unchanged pixel transparent but those in
// a one-colour gap between changed pixels of a row; outside_: which
// unchanged pixels are not in such a gap.
void GifEncoder::mark_gaps(int transparent) {
  const size_t count = pixels_.size();
  const int width = (right_ - left_ + 1) * scale_;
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
}

// A colour the changed pixels do not use, to mark the unchanged ones; -1
// when they use all.
int GifEncoder::unused_colour() const {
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

// The frame as the last of the GIF: its graphic control (held
// kLastDelayCs), the rectangle's place, the codes in blocks of up to 255
// bytes behind their length, and the trailer.
void GifEncoder::hold_frame(const std::vector<uint8_t>& codes, int transparent,
                            std::vector<uint8_t>* frame) {
  frame->clear();
  frame->insert(frame->end(),
                {kExtension, kGraphicControl, 4,
                 static_cast<uint8_t>(kDisposeDoNot | (transparent >= 0 ? kHasTransparent : 0))});
  put16(frame, kLastDelayCs);
  frame->insert(frame->end(), {static_cast<uint8_t>(transparent >= 0 ? transparent : 0xFF), 0});
  frame->push_back(kImage);
  put16(frame, left_ * scale_);
  put16(frame, top_ * scale_);
  put16(frame, (right_ - left_ + 1) * scale_);
  put16(frame, (bottom_ - top_ + 1) * scale_);
  frame->push_back(0);  // no palette of its own, not interlaced
  frame->push_back(kMinCodeSize);
  for (size_t at = 0; at < codes.size(); at += 255) {
    const size_t size = std::min<size_t>(255, codes.size() - at);
    frame->push_back(static_cast<uint8_t>(size));
    frame->insert(frame->end(), codes.begin() + static_cast<long>(at),
                  codes.begin() + static_cast<long>(at + size));
  }
  frame->push_back(0);
  frame->push_back(kTrailer);
}

}  // namespace platform
