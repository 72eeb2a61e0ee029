// The options of this build, as the door reads them: each with its
// variable, its value's form and how that value sets the settings. The
// native table is option_table.cpp, the web page's option_table_web.cpp;
// options.cpp reads either.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "api/training.h"
#include "settings.h"

namespace platform {

// What the options choose: the run's settings, and apart from them what
// they ask of the training, which the door hands back to the program.
struct Choices {
  Settings settings;
  Training training;
  bool experiment = false;  // an option of the experiment was given
};

// Sets a choice from a value; false with *why saying what it should be.
using Apply = bool (*)(const std::string& value, Choices* chosen, std::string* why);

struct Option {
  const char* name;      // after the "--"
  const char* value;     // what the value is, for the usage; nullptr for a flag
  const char* variable;  // the environment variable it stands for
  Apply apply;
  const char* help;  // lines of at most 38 characters
  // Its value is outside input (points): a fault in it is told in a line
  // of its own ("percept: FILE:LINE: what is wrong"), not as a usage error.
  bool input = false;
};

// A mistake in the options: what is wrong (values shown printable), the
// option or variable it is about, what its value should be, the option
// meant when the name was a near miss, and the value given when it was a
// bad one.
struct OptionMistake {
  std::string error, name, why, suggestion, value;
  bool input = false;  // a fault in outside input: error is the whole of it
};

struct OptionTable {
  const Option* first;
  size_t count;
  bool help_and_version;  // whether --help and --version are offered
  // Empty when the settings agree (the outputs apart, say), else what is
  // wrong, each setting named as it was set; nullptr where there are no
  // outputs.
  std::string (*clash)(const Settings& settings, const SetAs& set_as);
  // What a mistake prints: one or two lines, the full usage only by --help.
  std::string (*mistake_text)(const OptionMistake& mistake);
  // Whether End at a pause goes to the end, with the lesson or an
  // experiment (the page has a control of its own for that).
  bool end_key;
  const Option* begin() const { return first; }
  const Option* end() const { return first + count; }
};

// This build's options.
const OptionTable& option_table();

template <typename T>
struct Named {
  const char* name;
  T value;
};

// "a, b and c".
std::string listed(const std::vector<std::string>& names);

// The value among the names; false with *why listing them ("one of a, b
// and c"). An empty value is the default, the first name's.
template <typename T, size_t N>
bool one_of(const std::string& value, const Named<T> (&names)[N], T* out, std::string* why) {
  if (value.empty()) {
    *out = T{};
    return true;
  }
  for (const Named<T>& n : names)
    if (value == n.name) {
      *out = n.value;
      return true;
    }
  std::vector<std::string> all;
  for (const Named<T>& n : names) all.push_back(n.name);
  *why = "one of " + listed(all);
  return false;
}

// The options both builds offer.
bool apply_auto(const std::string& v, Choices* c, std::string* why);
bool apply_lesson(const std::string& v, Choices* c, std::string* why);
extern const char kAutoHelp[];

// An experiment's options, both builds' (experiment_options.cpp).
bool apply_preset(const std::string& v, Choices* c, std::string* why);
bool apply_rate(const std::string& v, Choices* c, std::string* why);
bool apply_start(const std::string& v, Choices* c, std::string* why);
bool apply_passes(const std::string& v, Choices* c, std::string* why);
bool apply_points(const std::string& v, Choices* c, std::string* why);
// Each build reads the points its own way: the value's form, and the
// points of a value that is not empty (with whether their classes were 1
// and 0); false with *why saying what is wrong.
extern const char kPointsForm[];
bool read_points_value(const std::string& v, Training* training, std::string* why);

}  // namespace platform
