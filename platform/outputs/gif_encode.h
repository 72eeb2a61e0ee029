// The run as an animated GIF, as bytes handed to a sink: one frame per
// picture given, in the screen's 16-colour palette, each frame only the
// rectangle that changed since the one before, its unchanged pixels
// transparent where that is smaller. Each pixel may be written as a square
// of scale x scale. The animation loops for ever. It knows no files: the
// sink takes the bytes where they go.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "gif_lzw.h"

namespace platform {

class GifEncoder {
 public:
  // Takes the GIF's bytes in order; false when it cannot, which stops the
  // GIF there (the sink keeps why).
  using Sink = std::function<bool(const uint8_t* data, size_t size)>;

  // The GIF is scale times the screen's size; every frame but the last is
  // shown for delay_cs hundredths of a second.
  GifEncoder(int delay_cs, int scale, Sink sink);

  // The header, the palette and the loop, before the first picture.
  bool start();

  // One more picture: kScreenWidth * kScreenHeight palette indices. Its
  // frame is coded now and goes to the sink once the next picture (or
  // finish) tells its delay.
  bool add(const uint8_t* pixels);
  bool has_pictures() const { return !shown_.empty(); }

  // The last frame, held kLastDelayCs, and the trailer.
  bool finish();

  // What finish would give the sink now: the latest picture's frame held
  // kLastDelayCs, and the trailer (the trailer alone before any picture).
  // For an end that cannot code (a signal's): these bytes stay as they are
  // through the next add, and change only at the one after.
  const std::vector<uint8_t>& ending() const { return held_[latest_]; }

  static constexpr int kLastDelayCs = 400;

 private:
  // The phases of a picture: the rectangle that changed, that rectangle cut
  // out (each pixel scale_ times), its codes the shortest way, and the
  // frame as the GIF holds it.
  void find_changed(const uint8_t* pixels);
  void cut_out();
  std::vector<uint8_t> shortest_codes(int* transparent);
  void mark_gaps(int transparent);
  int unused_colour() const;
  void hold_frame(const std::vector<uint8_t>& codes, int transparent, std::vector<uint8_t>* frame);
  // The frame held for the latest picture, now shown for delay_cs.
  bool put_held(int delay_cs);

  int delay_cs_;
  int scale_;
  Sink sink_;
  LzwCoder lzw_;
  // The latest picture given and the one before it, and the part of the
  // latest that changed.
  std::vector<uint8_t> shown_, before_;
  int left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
  // The image to code and which of its pixels are as they were; the same
  // with the unchanged pixels outside one-colour gaps transparent, and
  // which pixels are outside them.
  std::vector<uint8_t> pixels_, loose_, gaps_, outside_;
  // The latest picture's frame as the last one, and the one before it: two,
  // so that one stays whole while the other is made.
  std::vector<uint8_t> held_[2];
  int latest_ = 0;
};

}  // namespace platform
