// Whether two outputs are one file: the paths the settings name, and what a
// stream of the run is written into.
#pragma once

#include <initializer_list>
#include <string>

#include "atomic_file.h"
#include "settings.h"

namespace platform {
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
