#include "options.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "graphics.h"
#include "settings.h"

#ifndef PERCEPT_VERSION
#define PERCEPT_VERSION "unknown"
#endif

namespace platform {
namespace {

enum class Kind { kAny, kVideo, kTerminal, kAuto };

struct Option {
  const char* name;     // after the "--"
  const char* value;    // what the value is, for the usage
  const char* setting;  // the environment variable it stands for
  Kind kind;
  const char* help;  // lines of at most 38 characters
};

const Option kOptions[] = {
    {"video", "DEVICE", "PERCEPT_VIDEO", Kind::kVideo, "window, terminal, headless or auto"},
    {"terminal", "MODE", "PERCEPT_TERMINAL", Kind::kTerminal, "auto, kitty, sixel or symbols"},
    {"auto", "SECONDS", "PERCEPT_AUTO", Kind::kAuto,
     "each pause ends by itself after\nSECONDS (0.05 to 3600); keys still work"},
    {"frames", "DIR", "PERCEPT_FRAMES", Kind::kAny, "each picture as DIR/frame-NNNN.png"},
    {"record", "FILE.gif", "PERCEPT_RECORD", Kind::kAny, "the run as an animated GIF"},
    {"trace", "FILE.csv", "PERCEPT_TRACE", Kind::kAny, "every weight correction, as CSV"},
    {"font-path", "DIRS", "PERCEPT_FONT_PATH", Kind::kAny,
     "look for the stroked fonts only in\nDIRS (separated by ':')"},
};

const char* const kVideos[] = {"window", "terminal", "headless", "auto"};
const char* const kTerminalModes[] = {"auto", "kitty", "sixel", "symbols"};

template <size_t N>
bool one_of(const std::string& value, const char* const (&names)[N]) {
  for (const char* name : names)
    if (value == name) return true;
  return false;
}

const Option* find_option(const std::string& name) {
  for (const Option& option : kOptions)
    if (name == option.name) return &option;
  return nullptr;
}

const Option* find_setting(const char* name) {
  for (const Option& option : kOptions)
    if (std::strcmp(name, option.setting) == 0) return &option;
  return nullptr;
}

std::string quoted(const std::string& value) {
  return "\"" + printable(value) + "\"";
}

Options failure(const std::string& error) {
  Options result;
  result.action = Options::kError;
  result.error = error;
  return result;
}

}  // namespace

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

bool check_setting(const char* name, const std::string& value, std::string* why) {
  const Option* option = find_setting(name);
  if (option == nullptr || value.empty()) return true;
  int ms = 0;
  switch (option->kind) {
    case Kind::kAny:
      return true;
    case Kind::kVideo:
      if (one_of(value, kVideos)) return true;
      *why = "one of window, terminal, headless and auto";
      return false;
    case Kind::kTerminal:
      if (one_of(value, kTerminalModes)) return true;
      *why = "one of auto, kitty, sixel and symbols";
      return false;
    case Kind::kAuto:
      if (parse_auto_seconds(value, &ms)) return true;
      *why = "a number of seconds from 0.05 to 3600";
      return false;
  }
  return true;
}

Options parse_options(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") return {Options::kHelp, {}};
    if (arg == "--version") return {Options::kVersion, {}};
    if (arg == "--") {
      if (i + 1 < argc) return failure("unexpected argument " + quoted(argv[i + 1]));
      break;
    }
    if (arg.compare(0, 2, "--") != 0) {
      if (arg.size() > 1 && arg[0] == '-') return failure("unknown option " + quoted(arg));
      return failure("unexpected argument " + quoted(arg));
    }
    const size_t equals = arg.find('=');
    const std::string name = arg.substr(2, equals == std::string::npos ? equals : equals - 2);
    if (name == "help" || name == "version") return failure("--" + name + " takes no value");
    const Option* option = find_option(name);
    if (option == nullptr) return failure("unknown option " + quoted(arg.substr(0, equals)));
    std::string value;
    if (equals != std::string::npos) {
      value = arg.substr(equals + 1);
    } else if (i + 1 < argc) {
      value = argv[++i];
    } else {
      return failure("--" + name + " needs a value: --" + name + "=" + option->value);
    }
    std::string why;
    if (!check_setting(option->setting, value, &why))
      return failure("bad value for --" + name + ": " + quoted(value) + " (" + why + ")");
    set_setting(option->setting, value);
  }
  return {};
}

bool check_settings(std::string* error) {
  for (const Option& option : kOptions) {
    const char* value = setting(option.setting);
    std::string why;
    if (value && !check_setting(option.setting, value, &why)) {
      *error =
          std::string("bad value in ") + option.setting + ": " + quoted(value) + " (" + why + ")";
      return false;
    }
  }
  return true;
}

std::string usage_text() {
  std::string text =
      "Usage: percept [OPTION]...\n"
      "Shows a perceptron learning to tell two classes of points apart, one\n"
      "weight correction at a time. Any key continues at a pause; Esc ends the run.\n"
      "\n"
      "Each option stands for the environment variable beside it and wins over it.\n";
  for (const Option& option : kOptions) {
    std::string left = std::string("  --") + option.name + "=" + option.value;
    left.resize(22, ' ');
    std::string var = option.setting;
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
  const platform::Options options = platform::parse_options(argc, argv);
  std::string error = options.error;
  switch (options.action) {
    case platform::Options::kHelp:
      std::fputs(platform::usage_text().c_str(), stdout);
      std::exit(0);
    case platform::Options::kVersion:
      std::fputs(platform::version_text().c_str(), stdout);
      std::exit(0);
    case platform::Options::kError:
      break;
    case platform::Options::kRun:
      if (platform::check_settings(&error)) return;
      break;
  }
  std::fprintf(stderr, "percept: %s\n\n%s", error.c_str(), platform::usage_text().c_str());
  std::exit(2);
}
