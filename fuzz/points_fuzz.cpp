// A set of training points from outside, as a file's lines and as the
// page's address joins them: whatever the bytes, the parser either gives 1
// to 100 points of the square with a class of +1 or -1 (a file's 0 read as
// -1), or one fault with a line inside the text and a message that never
// acts on a terminal.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "settings/point_list.h"

namespace {

void check(const std::string& text, char separator) {
  std::vector<TrainingPoint> points;
  platform::PointError error;
  bool zero_for_minus = false;
  if (platform::parse_points(text, separator, &points, &error, &zero_for_minus)) {
    if (points.empty() || points.size() > static_cast<size_t>(platform::kMostPoints))
      __builtin_trap();
    for (const TrainingPoint& p : points)
      if (p.x < -60 || p.x > 60 || p.y < -60 || p.y > 60 || (p.cls != 1 && p.cls != -1))
        __builtin_trap();
    return;
  }
  if (error.what.empty() || error.line < 0) __builtin_trap();
  size_t lines = 1;
  for (const char c : text) lines += c == separator;
  if (static_cast<size_t>(error.line) > lines) __builtin_trap();
  for (const char c : error.what)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  check(text, '\n');
  check(text, ';');
  return 0;
}
