// The run's settings, each named like its environment variable
// (PERCEPT_VIDEO, PERCEPT_FRAMES, ...). A value given on the command line
// wins over the environment's.
#pragma once

#include <string>

namespace platform {

// The setting's value, or nullptr when it is given nowhere.
const char* setting(const char* name);

// Gives the setting a value that wins over the environment (an option).
void set_setting(const char* name, const std::string& value);

// A value as it may be shown in a message: control characters and bytes
// that are not UTF-8 escaped (\x1b), cut at 200 characters with "…".
std::string printable(const std::string& value);

// Forgets every value set_setting gave (tests).
void clear_settings();

}  // namespace platform
