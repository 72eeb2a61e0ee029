// For tests that watch the program's run in process (RunSimulation): the
// unit's state kept for the next test.
#pragma once

#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "fake_device.h"
#include "percept.h"
#include "run/run.h"
#include "settings/settings.h"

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

struct InProcessRun {
  int status;
  std::shared_ptr<FakeLog> log;  // the device's, as the run left it
  Verdict verdict;               // the run's
};

// The whole run in process with these settings and this training, on a
// fake device given a key for each of `keys` pauses (and notes, when it
// takes them); `picture` sees the device's log at each picture. The unit,
// the settings and the set plotted are the program's own again after.
inline InProcessRun RunInProcess(const platform::Settings& settings, int keys,
                                 const std::function<void(const FakeLog&)>& picture,
                                 bool takes_notes = false, const Training& training = {}) {
  const KeptUnit unit;
  platform::use_settings(settings);
  std::shared_ptr<FakeLog> log;
  log = InstallFake(std::deque<int>(keys, ' '), [&] { picture(*log); });
  log->takes_notes = takes_notes;
  const int status = RunSimulation(training);
  const Verdict verdict = RunVerdict();
  platform::use_settings({});
  ChooseExperiment(N1, {Training_data, 10}, {});
  return {status, log, verdict};
}

inline std::vector<std::string> Split(const std::string& text, char sep) {
  std::vector<std::string> parts;
  std::istringstream in(text);
  for (std::string part; std::getline(in, part, sep);) parts.push_back(part);
  return parts;
}

}  // namespace testing_support
