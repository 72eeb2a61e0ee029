// The door: reads this build's table of options (option_table.h) from the
// command line and the environment. Sections: values, near misses, reading
// the command line, the texts.
#include "options.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "option_table.h"
#include "system/exit.h"
#include "system/printable.h"

namespace platform {

// ---------------------------------------------------------------------------
// Values.

std::string listed(const std::vector<std::string>& names) {
  std::string text;
  for (size_t i = 0; i < names.size(); ++i)
    text += std::string(i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
  return text;
}

namespace {
const Named<bool> kSwitch[] = {{"0", false}, {"1", true}};
}  // namespace

const char kAutoHelp[] = "each pause ends by itself after\nSECONDS (0.05 to 3600); keys still work";

bool apply_auto(const std::string& v, Choices* c, std::string* why) {
  if (parse_auto_seconds(v, &c->settings.auto_ms)) return true;
  *why = "a number of seconds from 0.05 to 3600";
  return false;
}
bool apply_lesson(const std::string& v, Choices* c, std::string* why) {
  return one_of(v, kSwitch, &c->settings.lesson, why);
}

namespace {

const Option* find_option(const std::string& name) {
  for (const Option& option : option_table())
    if (name == option.name) return &option;
  return nullptr;
}

// ---------------------------------------------------------------------------
// Near misses.

// Edits (insert, delete, replace, swap two neighbours) from a to b.
size_t distance(const std::string& a, const std::string& b) {
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i)
    for (size_t j = 1; j <= b.size(); ++j) {
      d[i][j] =
          std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] != b[j - 1])});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

// The one candidate the text is a near miss of: the start of it, or within
// two edits (one for short names). Empty when none or several are as near.
std::string near_miss(const std::string& text, const std::vector<std::string>& candidates) {
  if (text.empty()) return {};
  std::string best;
  size_t best_distance = SIZE_MAX;
  bool tie = false;
  for (const std::string& c : candidates) {
    const size_t d = c.compare(0, text.size(), text) == 0 ? 0 : distance(text, c);
    if (d < best_distance) {
      best = c, best_distance = d, tie = false;
    } else if (d == best_distance) {
      tie = true;
    }
  }
  const size_t allowed = text.size() <= 4 ? 1 : 2;
  return !tie && best_distance <= allowed ? best : std::string();
}

std::vector<std::string> option_names() {
  std::vector<std::string> names;
  if (option_table().help_and_version) names = {"help", "version"};
  for (const Option& option : option_table()) names.push_back(option.name);
  return names;
}

// ---------------------------------------------------------------------------
// Reading the command line.

CommandLine only(CommandLine::Action action) {
  CommandLine line;
  line.action = action;
  return line;
}

CommandLine mistake(const std::string& error, const std::string& name = "",
                    const std::string& why = "", const std::string& suggestion = "",
                    const std::string& value = "") {
  CommandLine line;
  line.action = CommandLine::kError;
  line.error = error;
  line.name = name;
  line.why = why;
  line.suggestion = suggestion;
  line.value = value;
  return line;
}

// A fault in outside input: its own line, whatever the option's source.
CommandLine input_mistake(const std::string& why, const std::string& name,
                          const std::string& value) {
  CommandLine line = mistake(why, name, why, "", value);
  line.input = true;
  return line;
}

size_t index_of(const char* name) {
  return static_cast<size_t>(find_option(name) - option_table().begin());
}

// --points and --preset both name the set trained on.
bool is_set_option(const Option& option) {
  return &option == find_option("points") || &option == find_option("preset");
}

// Whether both were given in one place.
bool both_sets(const std::vector<bool>& given) {
  return given[index_of("points")] && given[index_of("preset")];
}

// The mistake of both, named as they were given ("--" for the command line,
// "" for the environment); its why names them as plain settings, as a
// page's address has them.
CommandLine both_sets_mistake(const std::string& dashes) {
  const std::string both = " both name the points to train on; ";
  if (dashes.empty())
    return mistake("PERCEPT_POINTS and PERCEPT_PRESET" + both + "set one", "",
                   "points and preset" + both + "set one");
  return mistake("--points and --preset" + both + "give one", "",
                 "points and preset" + both + "give one");
}

// What an option's value should be, as a value none takes would be told.
std::string valid_values(const Option& option) {
  Choices unused;
  std::string why;
  option.apply(std::string(1, '\0'), &unused, &why);
  return why;
}

}  // namespace

const char* process_environment(const char* name) {
  return std::getenv(name);
}

bool plain_decimal(const std::string& text, bool signed_ok, double* value) {
  size_t i = 0, digits = 0, points = 0;
  if (signed_ok && i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  for (size_t j = i; j < text.size(); ++j) {
    if (text[j] >= '0' && text[j] <= '9')
      ++digits;
    else if (text[j] == '.')
      ++points;
    else
      return false;
  }
  if (digits == 0 || points > 1) return false;
  // Checked above to be digits and one point: the program's C locale reads
  // them as written.
  char* end = nullptr;
  *value = std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size();
}

bool parse_auto_seconds(const std::string& text, int* ms) {
  if (text.empty()) {
    *ms = 0;
    return true;
  }
  double seconds = 0;
  if (!plain_decimal(text, false, &seconds) || !(seconds >= 0.05 && seconds <= 3600)) return false;
  *ms = static_cast<int>(std::lround(seconds * 1000));
  return true;
}

namespace {

// What the door has read so far: the line, and which options the command
// line gave (an option given there wins over its variable).
struct Reading {
  const OptionTable& table = option_table();
  CommandLine line;
  std::vector<bool> given = std::vector<bool>(table.count, false);
  bool done = false;  // a mistake, --help or --version: line is the answer
  size_t index(const Option* option) const { return static_cast<size_t>(option - table.begin()); }
  void answer(CommandLine answer) {
    line = std::move(answer);
    done = true;
  }
};

// One option and its value from argv[*i], which it may step past.
void read_option(Reading* r, int argc, const char* const* argv, int* i) {
  const std::string arg = argv[*i];
  const size_t equals = arg.find('=');
  const std::string name = arg.substr(2, equals == std::string::npos ? equals : equals - 2);
  if (r->table.help_and_version && (name == "help" || name == "version"))
    return r->answer(mistake("--" + name + " takes no value", name));
  const Option* option = find_option(name);
  if (option == nullptr) {
    const std::string meant = near_miss(name, option_names());
    return r->answer(mistake("unknown option " + quoted(arg.substr(0, equals)), name, "",
                             meant.empty() ? "" : "--" + meant));
  }
  std::string value;
  if (equals != std::string::npos) {
    value = arg.substr(equals + 1);
  } else if (option->value == nullptr) {
    value = "1";  // a flag alone switches it on
  } else if (*i + 1 < argc) {
    value = argv[++*i];
  } else {
    return r->answer(mistake("--" + name + " needs a value: --" + name + "=" + option->value, name,
                             valid_values(*option)));
  }
  std::string why;
  if (!option->apply(value, &r->line, &why)) {
    if (option->input) return r->answer(input_mistake(why, name, value));
    return r->answer(mistake("bad value for --" + name + ": " + quoted(value) + " (" + why + ")",
                             name, why, "", value));
  }
  r->given[r->index(option)] = true;
}

// The command line's words in turn, up to the first mistake, --help or
// --version.
void read_arguments(Reading* r, int argc, const char* const* argv) {
  const bool help_and_version = r->table.help_and_version;
  for (int i = 1; i < argc && !r->done; ++i) {
    const std::string arg = argv[i];
    if (help_and_version && (arg == "--help" || arg == "-h"))
      return r->answer(only(CommandLine::kHelp));
    if (help_and_version && arg == "--version") return r->answer(only(CommandLine::kVersion));
    if (arg == "--") {
      if (i + 1 < argc) r->answer(mistake("unexpected argument " + quoted(argv[i + 1])));
      return;
    }
    if (arg.compare(0, 2, "--") != 0) {
      if (arg.size() > 1 && arg[0] == '-')
        return r->answer(mistake("unknown option " + quoted(arg)));
      return r->answer(mistake("unexpected argument " + quoted(arg)));
    }
    read_option(r, argc, argv, &i);
  }
  if (!r->done && both_sets(r->given)) r->answer(both_sets_mistake("--"));
}

// The variables of the options the command line did not give; a set given
// there wins over both set variables.
void read_variables(Reading* r, const Environment& env) {
  const bool set_given = r->given[index_of("points")] || r->given[index_of("preset")];
  std::vector<bool> from_env(r->table.count, false);
  for (const Option& option : r->table) {
    const size_t index = r->index(&option);
    if (r->given[index] || (set_given && is_set_option(option))) continue;
    const char* value = env(option.variable);
    if (value == nullptr || *value == '\0') continue;
    std::string why;
    if (!option.apply(value, &r->line, &why)) {
      if (option.input) return r->answer(input_mistake(why, option.variable, value));
      return r->answer(mistake(
          std::string("bad value in ") + option.variable + ": " + quoted(value) + " (" + why + ")",
          option.variable, why, "", value));
    }
    from_env[index] = true;
  }
  if (both_sets(from_env)) r->answer(both_sets_mistake(""));
}

// Outputs that would land on one another, named as they were set.
void check_outputs(Reading* r) {
  if (!r->table.clash) return;
  const SetAs set_as = [&](const char* name) {
    const Option* option = find_option(name);
    if (option && !r->given[r->index(option)]) return std::string(option->variable);
    return std::string("--") + name;
  };
  const std::string wrong = r->table.clash(r->line.settings, set_as);
  if (!wrong.empty()) r->answer(mistake(wrong));
}

}  // namespace

CommandLine read_command_line(int argc, const char* const* argv, const Environment& env) {
  Reading r;
  read_arguments(&r, argc, argv);
  if (!r.done) read_variables(&r, env);
  if (!r.done) check_outputs(&r);
  if (r.done) return r.line;
  r.line.settings.end_key = r.table.end_key && (r.line.settings.lesson || r.line.experiment);
  return r.line;
}

std::string usage_error_text(const CommandLine& line) {
  return option_table().mistake_text(line);
}

// The points file and the verdicts, for --help.
const char kExperimentHelp[] =
    "A points file has one point a line, x,y,class: x and y whole numbers from\n"
    "-60 to 60, the class 1 (+1) or -1, or 1 and 0 with 0 read as -1; an\n"
    "optional first line of names (x,y,class or any); a byte-order mark, blank\n"
    "lines and lines starting with # are skipped; 1 to 100 points.\n"
    "The verdict follows the last weights: \"Learned: all N points right on\n"
    "pass P, after C corrections\" once they get every point right; else \"Not\n"
    "learned in N passes\" at the limit, or \"Not learned by pass P\" where the\n"
    "weights came back to where they were and the run would repeat for ever;\n"
    "on standard error too, with the points still wrong and the best of the\n"
    "lines it passed through, and \"No line separates these points\" only where\n"
    "that is proven.\n"
    "Either way the run has completed: status 0. A start whose W1 is 0, or too\n"
    "small for a slope, has its line drawn upright: x = -threshold/W0.\n";

std::string usage_text() {
  std::string text =
      "Usage: percept [OPTION]...\n"
      "Shows a perceptron learning to tell two classes of points apart, one\n"
      "weight correction at a time. Any key continues at a pause; Esc ends the run;\n"
      "with --lesson or an experiment's option, End goes to the end at once.\n"
      "\n"
      "Each option stands for the environment variable beside it and wins over it.\n";
  for (const Option& option : option_table()) {
    std::string left = std::string("  --") + option.name;
    if (option.value) left += std::string("=") + option.value;
    left.resize(22, ' ');
    std::string var = option.variable;
    var.resize(19, ' ');
    const char* help = option.help;
    text += left + var;
    for (;;) {
      const char* newline = std::strchr(help, '\n');
      if (newline == nullptr) break;
      text.append(help, newline);
      text += "\n" + std::string(41, ' ');
      help = newline + 1;
    }
    text += help;
    text += "\n";
  }
  text +=
      "  --help                                 show this help\n"
      "  --version                              show the version\n"
      "\n";
  text += kExperimentHelp;
  text +=
      "\n"
      "Exit status: 0 after a completed run, 1 after Esc or a graphics failure,\n"
      "2 for a bad option or setting, 3 after a floating-point fault.\n"
      "See percept(1) for the keys, the files and examples; before it is installed,\n"
      "'man -l percept.1' in the source tree shows it.\n";
  return text;
}

std::string version_text() {
  return "percept " PERCEPT_VERSION "\n";
}

}  // namespace platform
