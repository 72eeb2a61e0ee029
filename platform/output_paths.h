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
// apart; else what is wrong, naming both.
std::string clash(const Settings& settings);

// Whether any of the files (nullptr for none) is a stream into what
// descriptor fd is (a terminal the picture is drawn on, say).
bool streams_into(int fd, std::initializer_list<const AtomicFile*> files);

}  // namespace outputs
}  // namespace platform
