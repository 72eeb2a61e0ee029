// The door for the settings: the environment and the command line, read
// once into one typed value. Each option stands for an environment
// variable (--video=DEVICE is PERCEPT_VIDEO) and wins over it; values are
// checked the same way wherever they come from. This is the one place that
// names the variables.
#pragma once

#include <functional>
#include <string>

#include "option_table.h"
#include "settings.h"

namespace platform {

// For kError the mistake's fields say what is wrong; for kRun the choices
// are the run's.
struct CommandLine : OptionMistake, Choices {
  enum Action { kRun, kHelp, kVersion, kError };
  Action action = kRun;
};

// An environment: the variable's value, or nullptr when it is not set.
using Environment = std::function<const char*(const char* name)>;
const char* process_environment(const char* name);

// Reads argv[1] .. argv[argc - 1] (--name=VALUE, --name VALUE, a flag alone,
// --help, --version), then the variables of the options not given. Stops at
// the first mistake, --help or --version.
CommandLine read_command_line(int argc, const char* const* argv,
                              const Environment& env = process_environment);

// The auto-advance time in milliseconds from its text: a decimal number of
// seconds from 0.05 to 3600; 0 for an empty text (off). False for anything
// else.
bool parse_auto_seconds(const std::string& text, int* ms);

// A plain decimal: an optional sign (when signed_ok), digits and at most
// one point; no exponent, hex, inf or nan, whatever the locale.
bool plain_decimal(const std::string& text, bool signed_ok, double* value);

// What a usage error prints: one or two lines, the full usage only by --help.
std::string usage_error_text(const CommandLine& line);
// The text of --help and of --version.
std::string usage_text();
std::string version_text();

}  // namespace platform
