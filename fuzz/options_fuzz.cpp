// The command line and the settings' values: the input is the arguments,
// separated by NUL bytes, and also one value for every setting.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "options.h"
#include "settings.h"

namespace {

// What is echoed in a message is never a control character.
void check_printable(const std::string& text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) __builtin_trap();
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

  platform::clear_settings();
  const platform::Options options =
      platform::parse_options(static_cast<int>(argv.size()), argv.data());
  if (options.action == platform::Options::kError) {
    if (options.error.empty()) __builtin_trap();
    check_printable(options.error);
  }
  std::string error;
  if (!platform::check_settings(&error)) check_printable(error);

  for (const char* name : {"PERCEPT_VIDEO", "PERCEPT_TERMINAL", "PERCEPT_AUTO", "PERCEPT_FRAMES",
                           "PERCEPT_RECORD", "PERCEPT_TRACE", "PERCEPT_FONT_PATH"}) {
    std::string why;
    if (!platform::check_setting(name, input, &why) && why.empty()) __builtin_trap();
  }
  int ms = -1;
  if (platform::parse_auto_seconds(input, &ms) && !input.empty() && (ms < 50 || ms > 3600000))
    __builtin_trap();
  platform::clear_settings();
  return 0;
}
