// For tests that watch the program's run in process (RunSimulation): the
// unit's state kept for the next test.
#pragma once

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "percept.h"

namespace testing_support {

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
