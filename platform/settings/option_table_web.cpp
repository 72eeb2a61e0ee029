// The web page's options: it has no files to take away and no terminal,
// and no usage to print (help and version are settings it does not know).
// A mistake is told in the terms of the page's address.
#include "option_table.h"
#include "point_list.h"
#include "system/printable.h"

namespace platform {
namespace {

const Named<Video> kVideos[] = {{"web", Video::kWeb}, {"auto", Video::kAuto}};

bool apply_video(const std::string& v, Choices* c, std::string* why) {
  return one_of(v, kVideos, &c->settings.video, why);
}

}  // namespace

// The page gives its points in the value itself, the file's lines joined by ';'.
const char kPointsForm[] = "points as x,y,class joined by ;";

bool read_points_value(const std::string& v, Training* training, std::string* why) {
  PointError error;
  if (parse_points(v, ';', &training->points, &error, &training->zero_for_minus)) return true;
  *why = (error.line ? "point " + std::to_string(error.line) + ": " : "") + error.what;
  return false;
}

namespace {

const Option kOptions[] = {
    {"video", "DEVICE", "PERCEPT_VIDEO", apply_video, "web or auto"},
    {"auto", "SECONDS", "PERCEPT_AUTO", apply_auto, kAutoHelp},
    {"lesson", nullptr, "PERCEPT_LESSON", apply_lesson, "show what the unit is learning"},
    {"points", "POINTS", "PERCEPT_POINTS", apply_points, "train on x,y,class;x,y,class;...", true},
    {"preset", "NAME", "PERCEPT_PRESET", apply_preset, "train on a named set"},
    {"rate", "R", "PERCEPT_RATE", apply_rate, "the learning rate (0.2)"},
    {"start", "W0,W1,T", "PERCEPT_START", apply_start, "the weights to start from"},
    {"passes", "N", "PERCEPT_PASSES", apply_passes, "the most passes (1 to 100000)"},
};

// One plain sentence naming the setting and what it can be.
std::string mistake_text(const OptionMistake& line) {
  std::string values = line.why;
  if (values.compare(0, 7, "one of ") == 0) {
    values.erase(0, 7);
    const size_t last = values.rfind(" and ");
    if (last != std::string::npos) values.replace(last, 5, " or ");
  }
  std::string text;
  if (line.input) return "The address's " + line.name + " cannot be used: " + line.why + ".\n";
  // Two settings that cannot go together, named in the why.
  if (line.name.empty() && !line.why.empty()) return "The address's " + line.why + ".\n";
  const OptionTable& table = option_table();
  bool known_name = false;
  for (const Option& option : table) known_name = known_name || line.name == option.name;
  if (!known_name) {
    std::vector<std::string> known;
    for (const Option& option : table) known.push_back(option.name);
    known.push_back("at");  // the page's own, which it reads before the program starts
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
}

const OptionTable kTable = {
    kOptions, sizeof kOptions / sizeof *kOptions, false, nullptr, mistake_text, false};

}  // namespace

const OptionTable& option_table() {
  return kTable;
}

}  // namespace platform
