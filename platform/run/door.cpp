// The program's door, graph_options: the settings read once, the run's
// handed to the run and the training's back to the program; or --help,
// --version and a usage error answered on the spot.
#include "api/door.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "api/exit_status.h"
#include "outputs/outputs.h"
#include "run.h"
#include "settings/options.h"
#include "system/exit.h"

namespace {

// --help and --version: a text that cannot be written is an error, said on
// standard error; a reader that has read enough and gone is not.
int written(const std::string& text) {
  if (platform::put_out(text) || errno == EPIPE) return kExitCompleted;
  std::fprintf(stderr, "percept: write error: %s\n", std::strerror(errno));
  return kExitEnded;
}

}  // namespace

Training graph_options(int argc, char** argv) {
  // Before the first message: a closed pipe must not end the program first.
  platform::ignore_broken_pipes();
  platform::outputs::keep_standard_output();
  const platform::CommandLine line = platform::read_command_line(argc, argv);
  switch (line.action) {
    case platform::CommandLine::kHelp:
      std::exit(written(platform::usage_text()));
    case platform::CommandLine::kVersion:
      std::exit(written(platform::version_text()));
    case platform::CommandLine::kError:
      std::fputs(platform::usage_error_text(line).c_str(), stderr);
      std::exit(kExitUsage);
    case platform::CommandLine::kRun:
      platform::use_settings(line.settings);
      return line.training;
  }
  return {};
}
