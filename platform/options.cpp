// The door: one table of options, each with its variable, its value's
// form and how that value sets the settings. Sections: the table, values,
// reading the command line, the texts, graph_options.
#include "options.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "atomic_file.h"
#include "exit.h"
#include "frames.h"
#include "graphics.h"
#include "point_list.h"
#include "printable.h"

#ifndef PERCEPT_VERSION
#define PERCEPT_VERSION "unknown"
#endif

namespace platform {
namespace {

// ---------------------------------------------------------------------------
// The table.

// Sets the settings from a value; false with *why saying what it should be.
using Apply = bool (*)(const std::string& value, Settings* settings, std::string* why);

struct Option {
  const char* name;      // after the "--"
  const char* value;     // what the value is, for the usage; nullptr for a flag
  const char* variable;  // the environment variable it stands for
  Apply apply;
  const char* help;  // lines of at most 38 characters
  // Its value names outside input (a file of points): a fault in it is told
  // in one line of its own, not as a usage error.
  bool input = false;
};

template <typename T>
struct Named {
  const char* name;
  T value;
};

// "a, b and c".
std::string listed(const std::vector<std::string>& names) {
  std::string text;
  // The first name is tested for before the last, so a single name gets no joiner. Two names give
  // "a and b", three give "a, b and c".
  for (size_t i = 0; i < names.size(); ++i)
    text += std::string(i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
  return text;
}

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

#ifdef __EMSCRIPTEN__
const Named<Video> kVideos[] = {{"web", Video::kWeb}, {"auto", Video::kAuto}};
#else
const Named<Video> kVideos[] = {{"window", Video::kWindow},
                                {"terminal", Video::kTerminal},
                                {"headless", Video::kHeadless},
                                {"auto", Video::kAuto}};
#endif
const Named<bool> kSwitch[] = {{"0", false}, {"1", true}};

#ifdef __EMSCRIPTEN__
// A page has no usage to print: help and version are settings it does not know.
constexpr bool kHelpAndVersion = false;
#else
constexpr bool kHelpAndVersion = true;
#endif

bool apply_video(const std::string& v, Settings* s, std::string* why) {
  return one_of(v, kVideos, &s->video, why);
}
bool apply_auto(const std::string& v, Settings* s, std::string* why) {
  if (parse_auto_seconds(v, &s->auto_ms)) return true;
  *why = "a number of seconds from 0.05 to 3600";
  return false;
}
bool apply_lesson(const std::string& v, Settings* s, std::string* why) {
  return one_of(v, kSwitch, &s->lesson, why);
}
#ifndef __EMSCRIPTEN__
const Named<TerminalMode> kTerminalModes[] = {{"auto", TerminalMode::kAuto},
                                              {"kitty", TerminalMode::kKitty},
                                              {"sixel", TerminalMode::kSixel},
                                              {"symbols", TerminalMode::kSymbols},
                                              {"blocks", TerminalMode::kBlocks}};

bool apply_terminal(const std::string& v, Settings* s, std::string* why) {
  return one_of(v, kTerminalModes, &s->terminal, why);
}
bool apply_scale(const std::string& v, Settings* s, std::string* why) {
  if (v.empty()) {
    s->scale = 1;
    return true;
  }
  if (v.size() == 1 && v[0] >= '1' && v[0] <= '4') {
    s->scale = v[0] - '0';
    return true;
  }
  *why = "a whole number from 1 to 4";
  return false;
}
bool apply_frames(const std::string& v, Settings* s, std::string*) {
  s->frames = v;
  return true;
}
bool apply_record(const std::string& v, Settings* s, std::string*) {
  s->record = v;
  return true;
}
bool apply_trace(const std::string& v, Settings* s, std::string*) {
  s->trace = v;
  return true;
}
bool apply_font_path(const std::string& v, Settings* s, std::string*) {
  s->font_path = v;
  return true;
}
#endif

// ---------------------------------------------------------------------------
// An experiment: the set, the rate, the start and the passes.

// A value none takes (valid_values asks with it).
bool probe(const std::string& v) {
  return v.size() == 1 && v[0] == '\0';
}

// A plain decimal: an optional sign (when signed), digits and at most one
// point, read whatever the locale.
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
  if (digits == 0 || points > 1 || text.size() > 40) return false;
  char* end = nullptr;
  *value = std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size();
}

#ifdef __EMSCRIPTEN__
constexpr char kPointsValues[] = "points as x,y,class joined by ;";
#else
constexpr char kPointsValues[] = "a file of points, one x,y,class a line";
#endif

// The page gives its points in the value itself; a program names a file.
bool apply_points(const std::string& v, Settings* s, std::string* why) {
  s->experiment.points.clear();
  if (v.empty()) return true;
  if (probe(v)) {
    *why = kPointsValues;
    return false;
  }
  PointError error;
#ifdef __EMSCRIPTEN__
  if (parse_points(v, ';', &s->experiment.points, &error)) return true;
  *why = (error.line ? "point " + std::to_string(error.line) + ": " : "") + error.what;
#else
  if (read_points_file(v, &s->experiment.points, &error)) return true;
  *why =
      printable_whole(v) + (error.line ? ":" + std::to_string(error.line) : "") + ": " + error.what;
#endif
  return false;
}

bool apply_preset(const std::string& v, Settings* s, std::string* why) {
  const std::vector<Preset>& all = presets();
  for (const Preset& preset : all)
    if (v.empty() || v == preset.name) {
      s->experiment.points = preset.points;
      return true;
    }
  std::vector<std::string> names;
  for (const Preset& preset : all) names.push_back(preset.name);
  *why = "one of " + listed(names);
  return false;
}

bool apply_rate(const std::string& v, Settings* s, std::string* why) {
  double rate = 0;
  if (v.empty()) {
    s->experiment.rate = 0;
    return true;
  }
  if (plain_decimal(v, false, &rate) && rate <= 10 && static_cast<float>(rate) > 0) {
    s->experiment.rate = static_cast<float>(rate);
    return true;
  }
  *why = "a number above 0, at most 10";
  return false;
}

bool apply_start(const std::string& v, Settings* s, std::string* why) {
  Experiment& e = s->experiment;
  e.start_given = false;
  if (v.empty()) return true;
  *why = "three numbers W0,W1,THRESHOLD from -100 to 100, W1 not 0";
  size_t begin = 0;
  for (int i = 0; i < 3; ++i) {
    const size_t comma = i < 2 ? v.find(',', begin) : v.size();
    if (comma == std::string::npos) return false;
    double w = 0;
    if (!plain_decimal(v.substr(begin, comma - begin), true, &w) || w < -100 || w > 100)
      return false;
    e.start[i] = static_cast<float>(w);
    begin = comma + 1;
  }
  // The line is drawn as y = m x + b: both divide by W1.
  if (e.start[1] == 0) return false;
  e.start_given = true;
  return true;
}

bool apply_passes(const std::string& v, Settings* s, std::string* why) {
  s->experiment.passes = 0;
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
    s->experiment.passes = n;
    return true;
  }
  *why = "a whole number from 1 to 100000";
  return false;
}

#ifdef __EMSCRIPTEN__
// The page has no files to take away and no terminal.
const Option kOptions[] = {
    {"video", "DEVICE", "PERCEPT_VIDEO", apply_video, "web or auto"},
    {"auto", "SECONDS", "PERCEPT_AUTO", apply_auto,
     "each pause ends by itself after\nSECONDS (0.05 to 3600); keys still work"},
    {"lesson", nullptr, "PERCEPT_LESSON", apply_lesson, "show what the unit is learning"},
    {"points", "POINTS", "PERCEPT_POINTS", apply_points,
     "train on these points: x,y,class\njoined by ;", true},
    {"preset", "NAME", "PERCEPT_PRESET", apply_preset, "train on a named set"},
    {"rate", "R", "PERCEPT_RATE", apply_rate, "the learning rate (0.2)"},
    {"start", "W0,W1,T", "PERCEPT_START", apply_start, "the weights to start from"},
    {"passes", "N", "PERCEPT_PASSES", apply_passes, "the most passes (1 to 100000)"},
};
#else
const Option kOptions[] = {
    {"video", "DEVICE", "PERCEPT_VIDEO", apply_video, "window, terminal, headless or auto"},
    {"terminal", "MODE", "PERCEPT_TERMINAL", apply_terminal,
     "auto, kitty, sixel, symbols or blocks"},
    {"auto", "SECONDS", "PERCEPT_AUTO", apply_auto,
     "each pause ends by itself after\nSECONDS (0.05 to 3600); keys still work"},
    {"frames", "DIR", "PERCEPT_FRAMES", apply_frames, "each picture as DIR/frame-NNNN.png"},
    {"record", "FILE.gif", "PERCEPT_RECORD", apply_record,
     "the run as an animated GIF (- for\nstandard output)"},
    {"trace", "FILE.csv", "PERCEPT_TRACE", apply_trace,
     "every weight correction, as CSV (- for\nstandard output)"},
    {"font-path", "DIRS", "PERCEPT_FONT_PATH", apply_font_path,
     "look for the stroked fonts only in\nDIRS (separated by ':')"},
    {"lesson", nullptr, "PERCEPT_LESSON", apply_lesson,
     "show what the unit is learning, above\nthe screen"},
    {"scale", "N", "PERCEPT_SCALE", apply_scale, "frames and the GIF N times as large\n(1 to 4)"},
    {"points", "FILE", "PERCEPT_POINTS", apply_points, "train on the points of FILE (below)", true},
    {"preset", "NAME", "PERCEPT_PRESET", apply_preset,
     "train on a named set: ten (the\nprogram's own), and, or, xor, narrow"},
    {"rate", "R", "PERCEPT_RATE", apply_rate,
     "the learning rate, above 0, at most\n10 (0.2): a correction moves each\nweight by 2 * R * "
     "input"},
    {"start", "W0,W1,T", "PERCEPT_START", apply_start,
     "start from these weights and\nthreshold (-100 to 100, W1 not 0)"},
    {"passes", "N", "PERCEPT_PASSES", apply_passes,
     "end unlearned after N passes (1 to\n100000; 1000 by default)"},
};
#endif

const Option* find_option(const std::string& name) {
  for (const Option& option : kOptions)
    if (name == option.name) return &option;
  return nullptr;
}

// ---------------------------------------------------------------------------
// Near misses.

// Edits (insert, delete, replace, swap two neighbours) from a to b.
size_t distance(const std::string& a, const std::string& b) {
  // d[i][j] is the number of edits from the first i characters of a to the first j of b. The extra
  // row and column stand for the empty prefix, reached by deleting or inserting everything.
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i)
    for (size_t j = 1; j <= b.size(); ++j) {
      // The three choices are to delete from a, to insert from b, or to replace, which costs
      // nothing when the characters are equal.
      d[i][j] =
          std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] != b[j - 1])});
      // A swap of neighbours counts as one edit instead of two. For "raet" and "rate" the last
      // cell takes d[2][2] + 1 = 1.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

// The one candidate the text is a near miss of: the start of it, or within
// two edits (one for short names). Empty when none or several are as near.
std::string near_miss(const std::string& text, const std::vector<std::string>& candidates) {
  // An empty name, as in "--=5", would be the start of every candidate.
  if (text.empty()) return {};
  std::string best;
  size_t best_distance = SIZE_MAX;
  bool tie = false;
  for (const std::string& c : candidates) {
    // The start of a candidate counts as distance 0, however much is missing, so "pre" finds
    // "preset". "p" begins points, preset and passes, which is a tie and suggests nothing.
    const size_t d = c.compare(0, text.size(), text) == 0 ? 0 : distance(text, c);
    if (d < best_distance) {
      // A nearer candidate clears the tie, which was only between the worse ones.
      best = c, best_distance = d, tie = false;
    } else if (d == best_distance) {
      tie = true;
    }
  }
  // Short names get one edit, because two would turn "rate" into many unrelated words. With no
  // candidates best_distance stays SIZE_MAX and the result is empty.
  const size_t allowed = text.size() <= 4 ? 1 : 2;
  return !tie && best_distance <= allowed ? best : std::string();
}

std::vector<std::string> option_names() {
  std::vector<std::string> names;
  if (kHelpAndVersion) names = {"help", "version"};
  for (const Option& option : kOptions) names.push_back(option.name);
  return names;
}

// ---------------------------------------------------------------------------
// Reading the command line.

std::string quoted(const std::string& value) {
  return "\"" + printable(value) + "\"";
}

CommandLine only(CommandLine::Action action) {
  CommandLine line;
  line.action = action;
  return line;
}

// The line starts afresh, so its settings are the defaults and not what had been read before the
// mistake.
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
  return static_cast<size_t>(find_option(name) - kOptions);
}

// --points and --preset both name the set trained on.
bool is_set_option(const Option& option) {
  return &option == find_option("points") || &option == find_option("preset");
}

// Empty unless both were given in one place ("--" for the command line,
// "" for the environment); else what is wrong.
std::string one_set(const std::vector<bool>& given, const std::string& dashes) {
  if (!given[index_of("points")] || !given[index_of("preset")]) return {};
  if (dashes.empty())
    return "PERCEPT_POINTS and PERCEPT_PRESET both name the points to train on; set one";
  return "--points and --preset both name the points to train on; give one";
}

// What an option's value should be, as a value none takes would be told.
std::string valid_values(const Option& option) {
  // The option's own check is run on a value of one NUL character, and its complaint is kept while
  // the settings are thrown away. For scale this gives "a whole number from 1 to 4"; an option
  // that takes any text, such as frames, leaves it empty.
  Settings unused;
  std::string why;
  option.apply(std::string(1, '\0'), &unused, &why);
  return why;
}

// ---------------------------------------------------------------------------
// Outputs that would land on one another.

// The path made absolute and plain ("." and ".." taken away as written).
std::string plain(const std::string& path) {
  std::string absolute = path;
  if (path.empty() || path[0] != '/') {
    char cwd[4096];
    absolute = std::string(::getcwd(cwd, sizeof cwd) ? cwd : ".") + "/" + path;
  }
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= absolute.size()) {
    size_t end = absolute.find('/', start);
    if (end == std::string::npos) end = absolute.size();
    const std::string part = absolute.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string out;
  for (const std::string& part : parts) out += "/" + part;
  return out.empty() ? "/" : out;
}

// Where a path leads, to tell two outputs apart: the descriptor a stream's
// name stands for, what exists there, else the path itself.
std::string place(const std::string& path) {
  int fd;
  if (names_a_descriptor(path, &fd)) return "descriptor " + std::to_string(fd);
  struct stat st;
  if (::stat(path.c_str(), &st) == 0)
    return "inode " + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
  return "path " + plain(path);
}

// A file's place: its directory's and its name, or the stream it is.
std::string file_place(const std::string& path) {
  int fd;
  if (names_a_descriptor(path, &fd)) return place(path);
  return place(directory_of(path)) + " / " + name_of(path);
}

// Empty when the outputs are apart; else what is wrong, naming both.
std::string clash(const Settings& s) {
  if (!s.record.empty() && !s.trace.empty() && file_place(s.record) == file_place(s.trace))
    return "--record and --trace name the same file (" + quoted(s.record) + ", " + quoted(s.trace) +
           "); give each its own";
  if (s.frames.empty()) return {};
  const std::string frames = place(s.frames);
  for (const auto& [option, path] :
       {std::pair<const char*, const std::string&>{"record", s.record}, {"trace", s.trace}}) {
    int fd;
    if (path.empty() || names_a_descriptor(path, &fd)) continue;
    if (place(path) == frames)
      return std::string("--") + option + " names the --frames directory (" + quoted(path) +
             "); give it a file of its own";
    if (place(directory_of(path)) == frames && is_frame_name(name_of(path).c_str()))
      return std::string("--") + option + " names one of the files --frames writes (" +
             quoted(path) + "); give it a file of its own";
  }
  return {};
}

}  // namespace

const char* process_environment(const char* name) {
  return std::getenv(name);
}

bool parse_auto_seconds(const std::string& text, int* ms) {
  if (text.empty()) {
    *ms = 0;
    return true;
  }
  // Plain decimals only: no sign, exponent, hex, inf or nan, whatever the locale.
  size_t digits = 0, points = 0;
  for (const char c : text) {
    if (c >= '0' && c <= '9')
      ++digits;
    else if (c == '.')
      ++points;
    else
      return false;
  }
  if (digits == 0 || points > 1) return false;
  // Checked above to be digits and one point: the program's C locale reads
  // them as written.
  char* end = nullptr;
  const double seconds = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size()) return false;
  if (!(seconds >= 0.05 && seconds <= 3600)) return false;
  *ms = static_cast<int>(std::lround(seconds * 1000));
  return true;
}

CommandLine read_command_line(int argc, const char* const* argv, const Environment& env) {
  CommandLine line;
  std::vector<bool> given(sizeof kOptions / sizeof *kOptions, false);
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (kHelpAndVersion && (arg == "--help" || arg == "-h")) return only(CommandLine::kHelp);
    if (kHelpAndVersion && arg == "--version") return only(CommandLine::kVersion);
    if (arg == "--") {
      if (i + 1 < argc) return mistake("unexpected argument " + quoted(argv[i + 1]));
      break;
    }
    if (arg.compare(0, 2, "--") != 0) {
      if (arg.size() > 1 && arg[0] == '-') return mistake("unknown option " + quoted(arg));
      return mistake("unexpected argument " + quoted(arg));
    }
    const size_t equals = arg.find('=');
    const std::string name = arg.substr(2, equals == std::string::npos ? equals : equals - 2);
    if (kHelpAndVersion && (name == "help" || name == "version"))
      return mistake("--" + name + " takes no value", name);
    const Option* option = find_option(name);
    if (option == nullptr) {
      const std::string meant = near_miss(name, option_names());
      return mistake("unknown option " + quoted(arg.substr(0, equals)), name, "",
                     meant.empty() ? "" : "--" + meant);
    }
    std::string value;
    if (equals != std::string::npos) {
      value = arg.substr(equals + 1);
    } else if (option->value == nullptr) {
      value = "1";  // a flag alone switches it on
    } else if (i + 1 < argc) {
      value = argv[++i];
    } else {
      return mistake("--" + name + " needs a value: --" + name + "=" + option->value, name,
                     valid_values(*option));
    }
    std::string why;
    if (!option->apply(value, &line.settings, &why)) {
      if (option->input) return input_mistake(why, name, value);
      return mistake("bad value for --" + name + ": " + quoted(value) + " (" + why + ")", name, why,
                     "", value);
    }
    given[static_cast<size_t>(option - kOptions)] = true;
  }
  if (const std::string both = one_set(given, "--"); !both.empty()) return mistake(both);
  // A set given on the command line wins over both variables.
  const bool set_given = given[index_of("points")] || given[index_of("preset")];
  std::vector<bool> from_env(given.size(), false);
  for (const Option& option : kOptions) {
    const size_t index = static_cast<size_t>(&option - kOptions);
    if (given[index] || (set_given && is_set_option(option))) continue;
    const char* value = env(option.variable);
    if (value == nullptr || *value == '\0') continue;
    std::string why;
    if (!option.apply(value, &line.settings, &why)) {
      if (option.input) return input_mistake(why, option.variable, value);
      return mistake(
          std::string("bad value in ") + option.variable + ": " + quoted(value) + " (" + why + ")",
          option.variable, why, "", value);
    }
    from_env[index] = true;
  }
  if (const std::string both = one_set(from_env, ""); !both.empty()) return mistake(both);
  const std::string wrong = clash(line.settings);
  if (!wrong.empty()) return mistake(wrong);
  return line;
}

std::string usage_error_text(const CommandLine& line) {
#ifdef __EMSCRIPTEN__
  // The page's settings come from its address: one plain sentence naming
  // the setting and what it can be, in the address's own terms.
  std::string values = line.why;
  if (values.compare(0, 7, "one of ") == 0) {
    values.erase(0, 7);
    const size_t last = values.rfind(" and ");
    if (last != std::string::npos) values.replace(last, 5, " or ");
  }
  std::string text;
  if (line.input) {
    text = "The address's " + line.name + " cannot be used: " + line.why + ".";
  } else if (find_option(line.name) == nullptr) {
    std::vector<std::string> known;
    for (const Option& option : kOptions) known.push_back(option.name);
    text = "The address has a setting this page does not know";
    if (!line.name.empty()) text += ", " + quoted(line.name);
    if (!line.suggestion.empty()) text += " (did you mean " + line.suggestion.substr(2) + "?)";
    text += "; its settings are " + listed(known) + ".";
  } else if (line.value.empty()) {
    text = "The address names " + line.name + " without a value: " + line.name + " can be " +
           values + ".";
  } else {
    text = "The address sets " + line.name + " to " + quoted(line.value) + ": " + line.name +
           " can be " + values + ".";
  }
  return text + "\n";
#else
  if (line.input) return "percept: " + line.error + "\n";
  std::string text = "percept: " + line.error;
  if (!line.suggestion.empty()) text += "; did you mean " + line.suggestion + "?";
  return text + "\nTry 'percept --help' for more information.\n";
#endif
}

// The points file and the verdicts, for --help.
const char kExperimentHelp[] =
    "A points file has one point a line, x,y,class: x and y whole numbers from\n"
    "-60 to 60, the class 1 (+1) or -1; an optional header line x,y,class;\n"
    "blank lines and lines starting with # are skipped; 1 to 100 points.\n"
    "A run that learns ends \"Learned: all N points right on pass P, after C\n"
    "corrections\"; one that reaches --passes ends \"Not learned in N passes\",\n"
    "on standard error too, with the points still wrong and the best line\n"
    "seen, and \"No line separates these points\" only where that is proven.\n"
    "Either way the run has completed: status 0.\n";

std::string usage_text() {
  std::string text =
      "Usage: percept [OPTION]...\n"
      "Shows a perceptron learning to tell two classes of points apart, one\n"
      "weight correction at a time. Any key continues at a pause; Esc ends the run.\n"
      "\n"
      "Each option stands for the environment variable beside it and wins over it.\n";
  for (const Option& option : kOptions) {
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
      "See percept(1) for the keys, the files and examples.\n";
  return text;
}

std::string version_text() {
  return "percept " PERCEPT_VERSION "\n";
}

}  // namespace platform

void graph_options(int argc, char** argv) {
  // Before the first message: a closed pipe must not end the program first.
  platform::ignore_broken_pipes();
  const platform::CommandLine line = platform::read_command_line(argc, argv);
  switch (line.action) {
    case platform::CommandLine::kHelp:
      std::fputs(platform::usage_text().c_str(), stdout);
      std::exit(kExitCompleted);
    case platform::CommandLine::kVersion:
      std::fputs(platform::version_text().c_str(), stdout);
      std::exit(kExitCompleted);
    case platform::CommandLine::kError:
      std::fputs(platform::usage_error_text(line).c_str(), stderr);
      std::exit(kExitUsage);
    case platform::CommandLine::kRun:
      platform::use_settings(line.settings);
      return;
  }
}
