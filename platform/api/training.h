// What the options ask of the training, apart from the run's settings: the
// points, the rate, the start and the most passes. Plain data, made once by
// the door (door.h) and handed by main to the training; each field left as
// it is means the program's own.
#pragma once

#include <vector>

// A point to train on: whole data units, class +1 or -1.
struct TrainingPoint {
  int x = 0, y = 0, cls = 1;
};

// What the fields left as they are stand for: the built-in points' number,
// and the program's own limit of passes.
constexpr int kOwnPointCount = 10;
constexpr int kOwnMostPasses = 1000;

struct Training {
  std::vector<TrainingPoint> points;  // the set trained on; empty: the built-in ten
  bool zero_for_minus = false;        // the points' file wrote their classes 1 and 0
  float rate = 0;                     // the unit's nu; 0: its own
  bool start_given = false;
  float start[3] = {0, 0, 0};  // w0, w1, threshold to start from
  int passes = 0;              // the most passes; 0: the program's own limit
};
