// The program's door, graph_options: the settings read once, the run's
// handed to the run and the training's back to the program; or --help,
// --version and a usage error answered on the spot.
#include "api/door.h"

#include <algorithm>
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

// Past this many pictures, a run that writes them says so as it starts.
constexpr long kManyPictures = 1000;

// An experiment's run makes a picture at each of its two first pauses, one
// at each correction (at most one a point and pass) and one at its end.
// Its frames are numbered with digits enough for all of them (four at
// least, as the program's own run has), and where it may write more than
// kManyPictures it says so, and how to make fewer.
void size_the_pictures(const platform::CommandLine& line, platform::Settings* settings) {
  if (!line.experiment) return;
  const Training& training = line.training;
  const long points =
      training.points.empty() ? kOwnPointCount : static_cast<long>(training.points.size());
  const long passes = training.passes > 0 ? training.passes : kOwnMostPasses;
  const long bound = passes * points + 3;
  int digits = 1;
  for (long n = bound; n >= 10; n /= 10) ++digits;
  settings->frame_digits = std::max(settings->frame_digits, digits);
  const bool frames = !settings->frames.empty(), gif = !settings->record.empty();
  if (bound <= kManyPictures || (!frames && !gif)) return;
  std::fprintf(stderr,
               "percept: this run may make up to %ld pictures (%ld pass%s of %ld point%s) for %s; "
               "--passes=N makes fewer%s\n",
               bound, passes, passes == 1 ? "" : "es", points, points == 1 ? "" : "s",
               frames && gif ? "the frames and the GIF"
               : frames      ? "the frames"
                             : "the GIF",
               settings->end_key ? ", and End goes to the end at once" : "");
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
    case platform::CommandLine::kRun: {
      platform::Settings settings = line.settings;
      size_the_pictures(line, &settings);
      platform::use_settings(settings);
      return line.training;
    }
  }
  return {};
}
