// The program's run in process, for tests that watch it whole: its units
// as main drives them once the settings are in, and the unit's state kept
// for the next test.
#pragma once

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "graphic.h"
#include "percept.h"

namespace testing_support {

// What main does after reading its options.
inline void RunAsMainDoes() {
  Initialize();
  ThisWindow("Neural Net Simulation");
  makegraph();
  ShowPoints();
  Printlc(5, 5, "Training Tests", 1);
  Printlc(7, 1, "#of Itterations", 1);
  Printlc(8, 1, "#of Wt Changes", 1);
  Pause();
  Train();
  closegraph();
}

// N1 as it was when made, put back when it goes: a run trains it.
class KeptUnit {
 public:
  KeptUnit() { std::memcpy(saved_, static_cast<const void*>(&N1), sizeof N1); }
  ~KeptUnit() { Restore(); }
  KeptUnit(const KeptUnit&) = delete;
  KeptUnit& operator=(const KeptUnit&) = delete;
  void Restore() { std::memcpy(static_cast<void*>(&N1), saved_, sizeof N1); }

 private:
  alignas(Perceptron) unsigned char saved_[sizeof(Perceptron)];
};

inline std::vector<std::string> Split(const std::string& text, char sep) {
  std::vector<std::string> parts;
  std::istringstream in(text);
  for (std::string part; std::getline(in, part, sep);) parts.push_back(part);
  return parts;
}

}  // namespace testing_support
