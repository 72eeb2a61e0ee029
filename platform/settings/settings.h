// The run's settings as one typed value. The door (options.h) makes it once
// from the environment and the command line and gives it to the run
// (run.h), which hands each field to its one user: the device, the
// terminal, the run's outputs, the font search.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

// What shows the screen. Each build offers its own: window, terminal and
// headless natively, web in the web page; auto everywhere.
enum class Video { kAuto, kWindow, kTerminal, kHeadless, kWeb };

// How the terminal draws: auto asks it; the others force a mode. Blocks is
// the picture in symbols alone, without its texts as characters.
enum class TerminalMode { kAuto, kKitty, kSixel, kSymbols, kBlocks };

// A point of an experiment's training set: whole data units, class +1 or -1.
struct TrainingPoint {
  int x = 0, y = 0, cls = 1;
};

// What an experiment changes in the run; each left as it is means the
// program's own.
struct Experiment {
  std::vector<TrainingPoint> points;  // the set trained on; empty: the built-in ten
  float rate = 0;                     // the unit's nu; 0: its own
  bool start_given = false;
  float start[3] = {0, 0, 0};  // w0, w1, threshold to start from
  int passes = 0;              // the most passes; 0: the program's own limit
};

struct Settings {
  Video video = Video::kAuto;
  TerminalMode terminal = TerminalMode::kAuto;
  int auto_ms = 0;        // each pause ends by itself after this long; 0: it waits for a key
  std::string frames;     // directory for a PNG per picture; empty: none
  std::string record;     // the run as a GIF; empty: none
  std::string trace;      // the correction log; empty: none
  std::string font_path;  // ':'-separated directories; empty: the usual places
  bool lesson = false;    // the lesson layer above the screen
  int scale = 1;          // frames and the GIF enlarged by this whole factor
  Experiment experiment;
};

// How a setting was set, for a message: "--record" for the option "record"
// given on the command line, its variable (PERCEPT_RECORD) when it came
// from the environment.
using SetAs = std::function<std::string(const char* option)>;

}  // namespace platform
