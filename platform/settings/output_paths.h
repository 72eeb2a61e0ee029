// Where the outputs go: the frames' names, whether two outputs the settings
// name are one file, and what a stream of the run is written into. A rule
// on the settings, so that a clash is refused before anything opens.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "settings/settings.h"
#include "system/atomic_file.h"

namespace platform {

// A frame's name: frame- and four or more digits, .png.
inline bool is_frame_name(const char* name) {
  for (const char* p = "frame-"; *p; ++p, ++name)
    if (*name != *p) return false;
  int digits = 0;
  while (*name >= '0' && *name <= '9') ++name, ++digits;
  return digits >= 4 && name[0] == '.' && name[1] == 'p' && name[2] == 'n' && name[3] == 'g' &&
         name[4] == '\0';
}

// frame-0001.png for number 1, and so on; with more digits, as given, for
// a run that may make 10000 pictures or more.
std::string frame_name(int number, int digits = 4);

// The frame names in the directory open as dir.
std::vector<std::string> frame_names_in(int dir);

namespace outputs {

// Empty when the outputs the settings name (frames, record, trace) are
// apart, and the GIF can hold each picture as long as --auto shows it;
// else what is wrong, naming both settings as they were set.
std::string clash(const Settings& settings, const SetAs& set_as);

// The longest a picture of the GIF lasts, in hundredths of a second.
constexpr int kGifLongestDelayCs = 65535;
// The delay of each picture of the GIF for --auto's milliseconds (0: a
// pause that waits for a key, shown for a second).
inline int gif_delay_cs(int auto_ms) {
  return auto_ms > 0 ? (auto_ms + 5) / 10 : 100;
}

// Whether any of the files (nullptr for none) is a stream into what
// descriptor fd is (a terminal the picture is drawn on, say).
bool streams_into(int fd, std::initializer_list<const AtomicFile*> files);

}  // namespace outputs
}  // namespace platform
