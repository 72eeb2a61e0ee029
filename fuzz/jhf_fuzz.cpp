// libFuzzer entry for the stroked-font parser; not part of the default build.
//   clang++ -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -Iplatform \
//     fuzz/jhf_fuzz.cpp platform/stroke_font.cpp -o jhf_fuzz
//   mkdir corpus && cp /usr/share/hershey-fonts/*.jhf corpus && ./jhf_fuzz corpus
#include <cstddef>
#include <cstdint>
#include <string>

#include "stroke_font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::StrokeFont font;
  std::string why;
  if (platform::parse_jhf(data, size, &font, &why)) {
    for (const platform::StrokeGlyph& g : font.glyphs)
      if (g.first + g.count > font.vertices.size()) __builtin_trap();
  }
  return 0;
}
