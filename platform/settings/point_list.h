// A training set from outside: a CSV file of points (--points=FILE), or
// the same lines joined by ';' in the page's address (?points=). One point
// a line, x,y,class; a UTF-8 byte-order mark, a first line of three names
// that are not numbers (a header, whatever it says), blank lines and lines
// starting with '#' skipped. x and y are whole numbers from -60 to 60, the
// class 1, +1 or -1, or 1 and 0 with 0 read as -1; from 1 to 100 points.
#pragma once

#include <string>
#include <vector>

#include "api/training.h"

namespace platform {

constexpr int kMostPoints = 100;
constexpr int kPointRange = 60;
// Longer lines are refused rather than read.
constexpr size_t kLongestPointLine = 200;

struct PointError {
  int line = 0;      // 1-based; 0 when the fault is the whole text's
  std::string what;  // what is wrong, as a phrase ("x is \"a\", not a whole number")
};

// The points of a text whose lines end at `separator`; false with *error.
// *zero_for_minus, when asked, tells whether the classes were 1 and 0.
bool parse_points(const std::string& text, char separator, std::vector<TrainingPoint>* points,
                  PointError* error, bool* zero_for_minus = nullptr);

// The points of a file: a regular file of at most a megabyte, read once.
bool read_points_file(const std::string& path, std::vector<TrainingPoint>* points,
                      PointError* error, bool* zero_for_minus = nullptr);

}  // namespace platform

namespace platform {

// A named set, as --preset names it. The first, "ten", is the program's
// own ten points: it brings none of its own.
struct Preset {
  const char* name;
  std::vector<TrainingPoint> points;
};
// In the order --help lists them.
const std::vector<Preset>& presets();

}  // namespace platform
