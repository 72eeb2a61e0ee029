// The command line and the environment's values: the input is the
// arguments, separated by NUL bytes; every variable is set to the whole
// input (so the outputs all name one place), and then, once more, to
// nothing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "settings/options.h"

namespace {

// What is echoed in a message is never a control character, but the lines' ends.
void check_printable(const std::string& text) {
  for (const char c : text)
    if ((static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == 0x7F) __builtin_trap();
}

void check(const platform::CommandLine& line) {
  if (line.action == platform::CommandLine::kError) {
    if (line.error.empty()) __builtin_trap();
    const std::string text = platform::usage_error_text(line);
    check_printable(text);
    size_t lines = 0;
    for (const char c : text) lines += c == '\n';
    if (lines < 1 || lines > 2) __builtin_trap();
  }
  if (line.action == platform::CommandLine::kRun) {
    const platform::Settings& s = line.settings;
    if (s.auto_ms != 0 && (s.auto_ms < 50 || s.auto_ms > 3600000)) __builtin_trap();
    if (s.scale < 1 || s.scale > 4) __builtin_trap();
    // Outputs that would land on one another never make a run.
    if (!s.record.empty() && s.record == s.trace) __builtin_trap();
    if (!s.frames.empty() && (s.record == s.frames || s.trace == s.frames)) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> args;
  size_t start = 0;
  for (;;) {
    const size_t end = input.find('\0', start);
    args.push_back(input.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  std::vector<const char*> argv{"percept"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  const int argc = static_cast<int>(argv.size());

  const std::string value = args.front();
  check(platform::read_command_line(argc, argv.data(), [&](const char*) { return value.c_str(); }));
  check(platform::read_command_line(argc, argv.data(), [](const char*) { return nullptr; }));
  int ms = -1;
  if (platform::parse_auto_seconds(input, &ms) && !input.empty() && (ms < 50 || ms > 3600000))
    __builtin_trap();
  return 0;
}
