// The web page's options: it has no files to take away and no terminal,
// and no usage to print (help and version are settings it does not know).
// A mistake is told in the terms of the page's address.
#include "option_table.h"

namespace platform {
namespace {

const Named<Video> kVideos[] = {{"web", Video::kWeb}, {"auto", Video::kAuto}};

bool apply_video(const std::string& v, Settings* s, std::string* why) {
  return one_of(v, kVideos, &s->video, why);
}

const Option kOptions[] = {
    {"video", "DEVICE", "PERCEPT_VIDEO", apply_video, "web or auto"},
    {"auto", "SECONDS", "PERCEPT_AUTO", apply_auto, kAutoHelp},
    {"lesson", nullptr, "PERCEPT_LESSON", apply_lesson, "show what the unit is learning"},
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
  const OptionTable& table = option_table();
  bool known_name = false;
  for (const Option& option : table) known_name = known_name || line.name == option.name;
  if (!known_name) {
    std::vector<std::string> known;
    for (const Option& option : table) known.push_back(option.name);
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

const OptionTable kTable = {kOptions, sizeof kOptions / sizeof *kOptions, false, nullptr,
                            mistake_text};

}  // namespace

const OptionTable& option_table() {
  return kTable;
}

}  // namespace platform
