// The training on any set, rate, start and most passes the options allow:
// every run ends by itself, never in a floating-point fault, with a verdict
// whose words agree with how it ended.
// The input: the rate (2 bytes, above 0 to 10), w0, w1 and the threshold
// (2 bytes each, -100 to 100, any of them 0 where a flag byte says so), the
// most passes (1 byte, 1 to 64), then 3 bytes a point: x, y, class.
// Fuzz links: percept_lib
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "device/device.h"
#include "experiment.h"
#include "fp_guard.h"
#include "percept.h"
#include "run/run.h"

namespace {

// Shows nothing, and a key is there at every pause.
class AlwaysAKey : public platform::Device {
 public:
  void show_seen(const uint8_t*) override {}
  int read_key(int) override { return ' '; }
};

// Standard error while the run's own lines go nowhere: given back to the
// fault's handler, which a signal runs.
int g_standard_error = -1;

// A floating-point fault is a crash of this entry, its input kept.
void OnFault(int) {
  if (g_standard_error >= 0) dup2(g_standard_error, STDERR_FILENO);
  __builtin_trap();
}

uint16_t Take16(const uint8_t*& data, size_t& size) {
  uint16_t v = 0;
  for (int i = 0; i < 2 && size > 0; ++i, ++data, --size) v = static_cast<uint16_t>(v << 8 | *data);
  return v;
}

uint8_t Take8(const uint8_t*& data, size_t& size) {
  if (size == 0) return 0;
  --size;
  return *data++;
}

Training FromBytes(const uint8_t* data, size_t size) {
  Training t;
  t.rate = (Take16(data, size) + 1) / 6553.6f;
  t.start_given = true;
  for (float& w : t.start) w = static_cast<int16_t>(Take16(data, size)) / 327.67f;
  const uint8_t zeros = Take8(data, size);
  for (int i = 0; i < 3; ++i)
    if (zeros >> i & 1) t.start[i] = 0;
  t.passes = 1 + Take8(data, size) % 64;
  while (size >= 3 && t.points.size() < static_cast<size_t>(kMostSamples)) {
    const int x = Take8(data, size) % 121 - 60, y = Take8(data, size) % 121 - 60;
    t.points.push_back({x, y, Take8(data, size) & 1 ? 1 : -1});
  }
  return t;
}

void Check(const Training& t, int status) {
  const Verdict& v = RunVerdict();
  if (status != 0 || !v.judged || v.words.empty()) __builtin_trap();
  const std::string& first = v.words.front().text;
  if (first.rfind(v.learned ? "Learned: " : "Not learned ", 0) != 0) __builtin_trap();
  if (v.learned != (v.wrong == 0)) __builtin_trap();
  if (v.end.why == TrainEnd::kRepeats && v.learned) __builtin_trap();
  if (v.inseparable && v.learned) __builtin_trap();
  if (v.end.pass < 1 || v.end.pass > t.passes) __builtin_trap();
  bool counter = false;
  for (const EndLine& line : v.words)
    counter = counter || line.text.rfind("#of Itterations shows ", 0) == 0;
  if (!counter) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  {
    const FpGuard installs_its_handler;
  }
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = OnFault;
  sigaction(SIGFPE, &sa, nullptr);
  g_standard_error = dup(STDERR_FILENO);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Training training = FromBytes(data, size);
  // N1 as it was, for the next input: a run trains it.
  alignas(Perceptron) unsigned char unit[sizeof(Perceptron)];
  std::memcpy(unit, static_cast<const void*>(&N1), sizeof N1);
  const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
  dup2(quiet, STDERR_FILENO);
  platform::use_device(std::make_unique<AlwaysAKey>());
  const int status = RunSimulation(training);
  dup2(g_standard_error, STDERR_FILENO);
  close(quiet);
  Check(training, status);
  std::memcpy(static_cast<void*>(&N1), unit, sizeof N1);
  return 0;
}
