// An experiment's options, as both builds offer them: the named set, the
// rate, the start and the most passes. The points themselves are read
// by each build its own way (a file, or the page's address).
#include "option_table.h"
#include "options.h"
#include "point_list.h"

namespace platform {
namespace {

// An experiment's numbers are plain decimals of at most 40 characters.
bool short_decimal(const std::string& text, bool signed_ok, double* value) {
  return text.size() <= 40 && plain_decimal(text, signed_ok, value);
}

// The value valid_values asks with, which no option takes.
bool is_probe(const std::string& v) {
  return v.size() == 1 && v[0] == '\0';
}

}  // namespace

bool apply_points(const std::string& v, Choices* c, std::string* why) {
  c->experiment = true;
  c->training.points.clear();
  c->training.zero_for_minus = false;
  if (v.empty()) return true;
  if (is_probe(v)) {
    *why = kPointsForm;
    return false;
  }
  return read_points_value(v, &c->training, why);
}

bool apply_preset(const std::string& v, Choices* c, std::string* why) {
  c->experiment = true;
  const std::vector<Preset>& all = presets();
  for (const Preset& preset : all)
    if (v.empty() || v == preset.name) {
      c->training.points = preset.points;
      c->training.zero_for_minus = false;
      return true;
    }
  std::vector<std::string> names;
  for (const Preset& preset : all) names.push_back(preset.name);
  *why = "one of " + listed(names);
  return false;
}

bool apply_rate(const std::string& v, Choices* c, std::string* why) {
  c->experiment = true;
  double rate = 0;
  if (v.empty()) {
    c->training.rate = 0;
    return true;
  }
  if (short_decimal(v, false, &rate) && rate <= 10 && static_cast<float>(rate) > 0) {
    c->training.rate = static_cast<float>(rate);
    return true;
  }
  *why = "a number above 0, at most 10";
  return false;
}

bool apply_start(const std::string& v, Choices* c, std::string* why) {
  c->experiment = true;
  Training& e = c->training;
  e.start_given = false;
  if (v.empty()) return true;
  *why = "three numbers W0,W1,THRESHOLD from -100 to 100";
  size_t begin = 0;
  for (int i = 0; i < 3; ++i) {
    const size_t comma = i < 2 ? v.find(',', begin) : v.size();
    if (comma == std::string::npos) return false;
    double w = 0;
    if (!short_decimal(v.substr(begin, comma - begin), true, &w) || w < -100 || w > 100)
      return false;
    e.start[i] = static_cast<float>(w);
    begin = comma + 1;
  }
  e.start_given = true;
  return true;
}

bool apply_passes(const std::string& v, Choices* c, std::string* why) {
  c->experiment = true;
  c->training.passes = 0;
  if (v.empty()) return true;
  int n = 0;
  for (const char c : v) {
    if (c < '0' || c > '9' || n > 100000) {
      n = 0;
      break;
    }
    n = n * 10 + (c - '0');
  }
  if (n >= 1 && n <= 100000) {
    c->training.passes = n;
    return true;
  }
  *why = "a whole number from 1 to 100000";
  return false;
}

}  // namespace platform
