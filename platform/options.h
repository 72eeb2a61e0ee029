// The command line. Each option is one of the run's settings under another
// name (--video=DEVICE is PERCEPT_VIDEO) and wins over the environment; the
// values are checked the same way wherever they come from.
#pragma once

#include <string>

namespace platform {

// What the command line asks for.
struct Options {
  enum Action { kRun, kHelp, kVersion, kError };
  Action action = kRun;
  std::string error;  // for kError: what is wrong, values shown printable
};

// Reads argv[1] .. argv[argc - 1] (--name=VALUE or --name VALUE, --help,
// --version) and gives each option's setting its value. Stops at the first
// error, --help or --version.
Options parse_options(int argc, const char* const* argv);

// Checks a setting's value (for the settings the options name; any other is
// fine). An empty value is the setting's default. False with *why saying
// what the value should be.
bool check_setting(const char* name, const std::string& value, std::string* why);

// The auto-advance time in milliseconds from its setting's text: a decimal
// number of seconds from 0.05 to 3600; 0 for an empty text (off). False for
// anything else.
bool parse_auto_seconds(const std::string& text, int* ms);

// Checks every setting the options name, as the run will read it. False
// with *error naming the setting and its value.
bool check_settings(std::string* error);

// The text of --help and of --version.
std::string usage_text();
std::string version_text();

}  // namespace platform
