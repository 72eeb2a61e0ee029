// The native program's options: its devices, the terminal's modes, the
// files it writes and the fonts it reads; and how a mistake in them is told
// on standard error.
#include "option_table.h"

#include "output_paths.h"
#include "point_list.h"
#include "system/printable.h"

namespace platform {
namespace {

// The order here is the order in which one_of lists the names when it refuses a value. An empty
// value is not looked up: it yields Video{}.
const Named<Video> kVideos[] = {{"window", Video::kWindow},
                                {"terminal", Video::kTerminal},
                                {"headless", Video::kHeadless},
                                {"auto", Video::kAuto}};

const Named<TerminalMode> kTerminalModes[] = {{"auto", TerminalMode::kAuto},
                                              {"kitty", TerminalMode::kKitty},
                                              {"sixel", TerminalMode::kSixel},
                                              {"symbols", TerminalMode::kSymbols},
                                              {"blocks", TerminalMode::kBlocks}};

// one_of compares whole names, case included, and writes the setting only on success, so a refused
// value leaves the earlier choice standing.
bool apply_video(const std::string& v, Choices* c, std::string* why) {
  return one_of(v, kVideos, &c->settings.video, why);
}
bool apply_terminal(const std::string& v, Choices* c, std::string* why) {
  return one_of(v, kTerminalModes, &c->settings.terminal, why);
}
bool apply_scale(const std::string& v, Choices* c, std::string* why) {
  if (v.empty()) {
    c->settings.scale = 1;
    return true;
  }
  // Only a single digit passes, so "10", "+2" and "02" are refused along with 0 and 5. '3' - '0'
  // gives 3.
  if (v.size() == 1 && v[0] >= '1' && v[0] <= '4') {
    c->settings.scale = v[0] - '0';
    return true;
  }
  *why = "a whole number from 1 to 4";
  return false;
}
// Any string is accepted here, the empty one too, so the reason parameter is left unnamed; it
// stays in the signature because the option table holds pointers of type Apply. How the outputs
// agree with each other is left to outputs::clash, which sees the settings together.
bool apply_frames(const std::string& v, Choices* c, std::string*) {
  c->settings.frames = v;
  return true;
}
bool apply_record(const std::string& v, Choices* c, std::string*) {
  c->settings.record = v;
  return true;
}
bool apply_trace(const std::string& v, Choices* c, std::string*) {
  c->settings.trace = v;
  return true;
}
bool apply_font_path(const std::string& v, Choices* c, std::string*) {
  c->settings.font_path = v;
  return true;
}

}  // namespace

// A program names a file of points.
const char kPointsForm[] = "a file of points, one x,y,class a line";

bool read_points_value(const std::string& v, Training* training, std::string* why) {
  PointError error;
  if (read_points_file(v, &training->points, &error, &training->zero_for_minus)) return true;
  *why =
      printable_whole(v) + (error.line ? ":" + std::to_string(error.line) : "") + ": " + error.what;
  return false;
}

namespace {

// Each row ties a name and its environment variable to the function that applies the value. A
// nullptr value form marks a flag, and the trailing true on points marks its value as outside
// input, which changes how mistake_text words a fault. Help texts carry their own line breaks to
// stay within the width Option allows.
const Option kOptions[] = {
    {"video", "DEVICE", "PERCEPT_VIDEO", apply_video, "window, terminal, headless or auto"},
    {"terminal", "MODE", "PERCEPT_TERMINAL", apply_terminal,
     "auto, kitty, sixel, symbols or blocks"},
    {"auto", "SECONDS", "PERCEPT_AUTO", apply_auto, kAutoHelp},
    {"frames", "DIR", "PERCEPT_FRAMES", apply_frames,
     "each picture as DIR/frame-NNNN.png\n(more digits past 9999 pictures)"},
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
     "start from these weights and\nthreshold (-100 to 100 each)"},
    {"passes", "N", "PERCEPT_PASSES", apply_passes,
     "end unlearned after N passes (1 to\n100000; 1000 by default)"},
};

// A fault in outside input gets one line, as error already says where it lies. Other mistakes get
// a second line pointing to --help, with any suggestion joined to the first: "percept: ERROR; did
// you mean --scale?".
std::string mistake_text(const OptionMistake& line) {
  if (line.input) return "percept: " + line.error + "\n";
  std::string text = "percept: " + line.error;
  if (!line.suggestion.empty()) text += "; did you mean " + line.suggestion + "?";
  return text + "\nTry 'percept --help' for more information.\n";
}

// The count comes from the array itself, so a new row in kOptions is offered without a change
// here. The fields are positional: the first true offers --help and --version, the last lets End
// at a pause go to the end.
const OptionTable kTable = {
    kOptions, sizeof kOptions / sizeof *kOptions, true, outputs::clash, mistake_text, true};

}  // namespace

// The web table defines this same function, as well as kPointsForm and read_points_value, so a
// build links just one of the two. The reference is to a static object and stays valid for the
// whole run.
const OptionTable& option_table() {
  return kTable;
}

}  // namespace platform
