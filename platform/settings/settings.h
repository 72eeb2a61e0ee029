// The run's settings as one typed value. The door (options.h) makes it once
// from the environment and the command line and gives it to the run
// (run.h), which hands each field to its one user: the device, the
// terminal, the run's outputs, the font search. What the options ask of the
// training is not among them (api/training.h).
#pragma once

#include <functional>
#include <string>

namespace platform {

// What shows the screen. Each build offers its own: window, terminal and
// headless natively, web in the web page; auto everywhere.
enum class Video { kAuto, kWindow, kTerminal, kHeadless, kWeb };

// How the terminal draws: auto asks it; the others force a mode. Blocks is
// the picture in symbols alone, without its texts as characters.
enum class TerminalMode { kAuto, kKitty, kSixel, kSymbols, kBlocks };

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
  int frame_digits = 4;   // the frames' numbers have this many digits, enough for all
  // End at a pause passes every pause left at once: with the lesson or an
  // experiment, where the build offers it; else every key continues.
  bool end_key = false;
};

// How a setting was set, for a message: "--record" for the option "record"
// given on the command line, its variable (PERCEPT_RECORD) when it came
// from the environment.
using SetAs = std::function<std::string(const char* option)>;

}  // namespace platform
