// GIF's LZW coding of an image in the screen's 16 colours (minimum code
// size 4), as the GIF's image data holds it before it is cut into blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

// A coder and its string table, which is large: whoever codes many images
// keeps one and codes them all with it. Two coders code at once apart.
class LzwCoder {
 public:
  LzwCoder();

  // The codes of the palette indices pixels[0..n), packed as a GIF packs
  // them. With transparent >= 0, pixel i where loose[i] is set may be coded
  // as transparent instead: at each string the longest match through either
  // is taken. Without loose pixels and with look_back above 1, each string
  // is the one of the look_back longest matches that lets the next one
  // reach farthest (sometimes shorter than the longest alone).
  std::vector<uint8_t> code(const uint8_t* pixels, const uint8_t* loose, size_t n, int transparent,
                            size_t look_back = 1);

 private:
  bool may_be_transparent(size_t i) const;
  int16_t& child(int string, int pixel);
  int longest(size_t i, int first, size_t* length);
  int flexible(size_t i, size_t* length);
  size_t match(size_t i);
  int reach(int pending, size_t i, int first, size_t* length);
  bool add(int string, int pixel);
  void reset();
  void put(int code);

  struct Step {
    int string;
    size_t depth;
  };
  std::vector<int16_t> child_;  // (string, pixel) -> code, -1 where none
  std::vector<Step> stack_;     // the other ways a longest match may go on
  std::vector<int> path_;       // the strings along the pixels, one per length
  // The image being coded.
  const uint8_t* pixels_ = nullptr;
  const uint8_t* loose_ = nullptr;
  size_t n_ = 0;
  int transparent_ = -1;
  size_t look_back_ = 1;
  // The codes so far, and the bits not yet in a whole byte.
  std::vector<uint8_t> bytes_;
  uint32_t acc_ = 0;
  int bits_ = 0, width_ = 0, last_ = 0;
};

}  // namespace platform
