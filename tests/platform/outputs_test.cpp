// Where the run's files go and what is left of them: paths that lead to
// streams, devices, links and directories; a start that fails; two runs
// wanting one frames directory; a run ended by a signal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "device/terminal/term_tty.h"
#include "graphic.h"
#include "percept.h"
#include "run/run.h"
#include "settings/settings.h"
#include "support/fake_device.h"
#include "support/run_program.h"
#include "system/atomic_file.h"
#include "system/exit.h"

namespace {

namespace fs = std::filesystem;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::Slurp;
using testing_support::TempDir;
using testing_support::WaitForRun;

const std::string kKeys(16, ' ');
const std::string kError = " Graphics System Error: ";

// Every name in dir and below it, sorted; directories end with '/'.
std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    names.push_back(fs::relative(e.path(), dir).string() + (e.is_directory() ? "/" : ""));
  std::sort(names.begin(), names.end());
  return names;
}

bool AnyTemporary(const std::string& dir) {
  for (const std::string& name : Names(dir))
    if (name.find(".tmp-") != std::string::npos) return true;
  return false;
}

void Put(int fd, int as) {
  dup2(fd, as);
  if (fd != as) close(fd);
}

// The program with fd 3 open on extra (when given) and args.
RunResult RunWithFd3(const std::vector<std::string>& args, const std::string& extra = "") {
  const TempDir io;
  const std::string in = io / "in", out = io / "out", err = io / "err";
  std::ofstream(in) << kKeys;
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("PERCEPT_VIDEO", "headless", 1);
    Put(open(in.c_str(), O_RDONLY), 0);
    Put(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
    Put(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
    if (!extra.empty()) Put(open(extra.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 3);
    for (int fd = extra.empty() ? 3 : 4; fd < 64; ++fd) close(fd);
    std::vector<char*> argv{const_cast<char*>(PERCEPT_BINARY)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(PERCEPT_BINARY, argv.data());
    _exit(127);
  }
  return WaitForRun(pid, out, err);
}

// What a whole run writes to plain files: the GIF and the log.
const std::map<std::string, std::string>& Reference() {
  static const std::map<std::string, std::string> reference = [] {
    const TempDir tmp;
    const RunResult r = RunWithFd3({"--record=" + tmp / "run.gif", "--trace=" + tmp / "run.csv"});
    EXPECT_EQ(r.status, 0) << r.out;
    return std::map<std::string, std::string>{{"record", Slurp(tmp / "run.gif")},
                                              {"trace", Slurp(tmp / "run.csv")}};
  }();
  return reference;
}

// The first n lines of text.
std::string FirstLines(const std::string& text, int n) {
  size_t end = 0;
  for (int i = 0; i < n && end != std::string::npos; ++i) end = text.find('\n', end) + 1;
  return text.substr(0, end);
}

std::string Kind(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return "missing";
  if (S_ISLNK(st.st_mode)) return "link";
  if (S_ISFIFO(st.st_mode)) return "fifo";
  if (S_ISCHR(st.st_mode)) return "device";
  if (S_ISDIR(st.st_mode)) return "directory";
  return "file";
}

// Each path given to --record and to --trace: streams are written into, a
// device or FIFO behind a link is never reached, a directory is refused
// before anything is drawn.
TEST(Outputs, EachPathIsWrittenAsItsKindAsks) {
  enum Got { kStdout, kStderr, kFd3, kFifo, kFile, kNothing };
  const struct {
    const char* name;
    std::string path;  // DIR is the case's directory
    std::function<bool(const std::string& dir)> setup;
    Got got;
    std::string refusal;  // the error line's end, for a refused path
    std::string kind;     // what DIR/out is afterwards
  } cases[] = {
      {"- is standard output", "-", nullptr, kStdout, "", "missing"},
      {"/dev/stdout", "/dev/stdout", nullptr, kStdout, "", "missing"},
      {"/dev/stderr", "/dev/stderr", nullptr, kStderr, "", "missing"},
      {"/dev/fd/3", "/dev/fd/3", nullptr, kFd3, "", "missing"},
      {"/proc/self/fd/1", "/proc/self/fd/1", nullptr, kStdout, "", "missing"},
      {"/proc/self/fd/3", "/proc/self/fd/3", nullptr, kFd3, "", "missing"},
      {"a descriptor not open", "/dev/fd/9", nullptr, kNothing, ": Bad file descriptor", "missing"},
      {"a FIFO named directly", "DIR/out",
       [](const std::string& dir) { return mkfifo((dir + "/out").c_str(), 0644) == 0; }, kFifo, "",
       "fifo"},
      // The null device's own numbers, made here: never the system's.
      {"a character device named directly", "DIR/out",
       [](const std::string& dir) {
         return mknod((dir + "/out").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
       },
       kNothing, "", "device"},
      {"a link to a FIFO", "DIR/out",
       [](const std::string& dir) {
         return mkfifo((dir + "/fifo").c_str(), 0644) == 0 &&
                symlink((dir + "/fifo").c_str(), (dir + "/out").c_str()) == 0;
       },
       kNothing,
       ": a link to a device or FIFO is neither followed nor replaced (name the device itself, "
       "or - for standard output)",
       "link"},
      {"a link to a device", "DIR/out",
       [](const std::string& dir) { return symlink("/dev/null", (dir + "/out").c_str()) == 0; },
       kNothing,
       ": a link to a device or FIFO is neither followed nor replaced (name the device itself, "
       "or - for standard output)",
       "link"},
      {"a link to a file is replaced, not followed", "DIR/out",
       [](const std::string& dir) {
         std::ofstream(dir + "/target") << "precious";
         return symlink((dir + "/target").c_str(), (dir + "/out").c_str()) == 0;
       },
       kFile, "", "file"},
      {"a directory", "DIR/out",
       [](const std::string& dir) { return mkdir((dir + "/out").c_str(), 0755) == 0; }, kNothing,
       ": Is a directory", "directory"},
      {"a directory that takes no new files", "/proc/self/fd/out", nullptr, kNothing,
       ": no new file can be made in /proc/self/fd", "missing"},
  };
  for (const auto& c : cases) {
    for (const std::string option : {"record", "trace"}) {
      SCOPED_TRACE(std::string(c.name) + ", --" + option);
      const TempDir tmp;
      const std::string& dir = tmp.path();
      if (c.setup && !c.setup(dir)) {
        ADD_FAILURE() << "cannot set up: " << std::strerror(errno);
        continue;
      }
      std::string path = c.path;
      if (path.rfind("DIR", 0) == 0) path.replace(0, 3, dir);
      // The FIFO's reader, there before the run; what it gets fits in the
      // pipe, so it is read once the run has ended.
      const int fifo = c.got == kFifo ? open((dir + "/out").c_str(), O_RDONLY | O_NONBLOCK) : -1;
      const RunResult r = RunWithFd3({"--" + option + "=" + path, "--frames=" + dir + "/frames"},
                                     c.got == kFd3 ? dir + "/fd3" : "");
      std::string from_fifo;
      char buffer[4096];
      for (ssize_t n; fifo >= 0 && (n = read(fifo, buffer, sizeof buffer)) > 0;)
        from_fifo.append(buffer, static_cast<size_t>(n));
      if (fifo >= 0) close(fifo);
      const std::string& want = Reference().at(option);
      if (!c.refusal.empty()) {
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, kError + "Cannot write " + path + c.refusal + "\n");
        EXPECT_FALSE(fs::exists(dir + "/frames/frame-0001.png")) << "refused before drawing";
      } else {
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_TRUE(r.out == (c.got == kStdout ? want : "")) << r.out.substr(0, 200);
        EXPECT_TRUE(r.err == (c.got == kStderr ? want : "")) << r.err.substr(0, 200);
      }
      if (c.got == kFd3) {
        EXPECT_TRUE(Slurp(dir + "/fd3") == want);
      }
      if (c.got == kFifo) {
        EXPECT_TRUE(from_fifo == want);
      }
      if (c.got == kFile) {
        EXPECT_TRUE(Slurp(dir + "/out") == want);
        EXPECT_EQ(Slurp(dir + "/target"), "precious");
      }
      EXPECT_EQ(Kind(dir + "/out"), c.kind);
      EXPECT_EQ(Kind(dir + "/fifo"),
                c.name == std::string("a link to a FIFO") ? "fifo" : "missing");
      EXPECT_FALSE(AnyTemporary(dir));
    }
  }
}

// Where standard output is the GIF or the log, a failure's line goes to
// standard error: at the start (a font not found), and after it (the
// other output full at the first correction), where the GIF that holds
// the pictures so far still goes whole to standard output.
TEST(Outputs, AFailureIsNotWrittenIntoStandardOutputsStream) {
  const std::string font = "Font file not found (rowmant.jhf; searched: /nowhere)";
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string reason;
    bool gif;  // standard output holds a GIF
  } cases[] = {
      {"the GIF, at the start", {"--record=-", "--font-path=/nowhere"}, font, false},
      {"the GIF by /proc, at the start",
       {"--record=/proc/self/fd/1", "--font-path=/nowhere"},
       font,
       false},
      {"the log, at the start", {"--trace=/dev/stdout", "--font-path=/nowhere"}, font, false},
      {"the GIF, at the first correction",
       {"--record=/proc/self/fd/1", "--trace=/dev/full"},
       "Cannot write /dev/full: No space left on device",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult r = RunWithFd3(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, kError + c.reason + "\n");
    EXPECT_EQ(r.out.substr(0, 6), c.gif ? "GIF89a" : "");
    if (c.gif) {
      EXPECT_EQ(r.out.back(), ';') << "a whole GIF";
    }
  }
}

// A terminal would show the GIF's bytes as text: refused before drawing,
// where the log is welcome.
TEST(Outputs, TheGifIsNotWrittenToATerminal) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string terminal = ptsname(master);
  const RunResult gif = RunWithFd3({"--record=/dev/fd/3"}, terminal);
  EXPECT_EQ(gif.status, 1);
  EXPECT_EQ(gif.out, kError +
                         "Cannot write the GIF to a terminal: name a file, or send it through a "
                         "pipe\n");
  const RunResult log = RunWithFd3({"--trace=/dev/fd/3"}, terminal);
  EXPECT_EQ(log.status, 0) << log.out;
  close(master);
}

// Files an earlier run left, and a start that fails after graphics opened
// (a missing font) or before (no display, a directory held by another
// run): all is left as it was, with no new file or directory.
TEST(Outputs, AStartThatFailsLeavesTheEarlierRunsFiles) {
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string line;  // the error line's start
    bool frames_held = false;
  } cases[] = {
      {"a missing font", {"--font-path=/nowhere"}, kError + "Font file not found"},
      {"no display", {"--video=window"}, kError},
      {"the frames held by another run",
       {},
       kError + "Cannot write frames to DIR/frames: another run is writing its frames there",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir tmp;
    const std::string& dir = tmp.path();
    fs::create_directory(dir + "/frames");
    for (const char* name : {"frame-0001.png", "frame-0002.png", "frame-0040.png"})
      std::ofstream(dir + "/frames/" + name) << "an earlier run's " << name;
    std::ofstream(dir + "/run.gif") << "an earlier GIF";
    std::ofstream(dir + "/run.csv") << "an earlier log";
    const std::vector<std::string> before = Names(dir);
    int held = -1;
    if (c.frames_held) {
      held = open((dir + "/frames").c_str(), O_RDONLY | O_DIRECTORY);
      ASSERT_EQ(flock(held, LOCK_EX), 0);
    }
    for (const std::string& frames : {dir + "/frames", dir + "/new/frames"}) {
      if (c.frames_held && frames != dir + "/frames") continue;
      std::vector<std::string> args = c.args;
      args.push_back("--frames=" + frames);
      args.push_back("--record=" + dir + "/run.gif");
      args.push_back("--trace=" + dir + "/run.csv");
      std::map<std::string, std::string> env = {
          {"PERCEPT_VIDEO", "headless"}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};
      const RunResult r = RunProgram(kKeys, env, "", args);
      EXPECT_EQ(r.status, 1);
      std::string line = c.line;
      if (line.find("DIR") != std::string::npos) line.replace(line.find("DIR"), 3, dir);
      EXPECT_EQ(r.out.rfind(line, 0), 0u) << r.out;
      EXPECT_EQ(Names(dir), before) << "nothing made, nothing taken away";
      EXPECT_EQ(Slurp(dir + "/frames/frame-0001.png"), "an earlier run's frame-0001.png");
      EXPECT_EQ(Slurp(dir + "/frames/frame-0040.png"), "an earlier run's frame-0040.png");
      EXPECT_EQ(Slurp(dir + "/run.gif"), "an earlier GIF");
      EXPECT_EQ(Slurp(dir + "/run.csv"), "an earlier log");
    }
    if (held >= 0) close(held);
  }
}

// A run that holds its frames directory keeps it: a second run wanting it
// ends at once, and the first goes on to write all its frames.
TEST(Outputs, ASecondRunCannotTakeTheFramesDirectory) {
  const TempDir tmp;
  const std::string frames = tmp / "frames";
  int keys[2];
  ASSERT_EQ(pipe(keys), 0);
  const std::string out = tmp / "first.out", err = tmp / "first.err";
  const pid_t first = fork();
  if (first == 0) {
    setenv("PERCEPT_VIDEO", "headless", 1);
    dup2(keys[0], 0);
    close(keys[1]);
    dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
    dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
    const std::string arg = "--frames=" + frames;
    execl(PERCEPT_BINARY, PERCEPT_BINARY, arg.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(keys[0]);
  // The first run at its third pause.
  ASSERT_EQ(write(keys[1], "  ", 2), 2);
  for (int i = 0; i < 200 && !fs::exists(frames + "/frame-0003.png"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  ASSERT_TRUE(fs::exists(frames + "/frame-0003.png"));

  const RunResult second =
      RunProgram(kKeys, {{"PERCEPT_VIDEO", "headless"}}, "", {"--frames=" + frames});
  EXPECT_EQ(second.status, 1);
  EXPECT_EQ(second.out, kError + "Cannot write frames to " + frames +
                            ": another run is writing its frames there\n");

  ASSERT_EQ(write(keys[1], kKeys.data(), 14), 14);
  close(keys[1]);
  const RunResult r = WaitForRun(first, out, err);
  EXPECT_EQ(r.status, 0) << r.out;
  std::vector<std::string> want;
  for (int n = 1; n <= 17; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%04d.png", n);
    want.push_back(name);
  }
  EXPECT_EQ(Names(frames), want);
}

// The program's run until a pause, where `end` ends it; a run that goes on
// past it ends with 101, one without the named temporary files it should
// have with 100.
enum class Temporary { kUnnamed, kNamed, kNamedUnderTheTerminal };

void EndAtPause(Temporary temporary, const platform::Settings& settings, int pause,
                const std::function<void(testing_support::FakeLog*)>& end) {
  const rlimit no_core = {0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  const bool named = temporary != Temporary::kUnnamed;
  platform::use_temporaries(named ? platform::AtomicFile::kAlwaysNamed
                                  : platform::AtomicFile::kUnnamedWhereAllowed);
  platform::use_settings(settings);
  int pauses = 0;
  const std::string dir = fs::path(settings.record).parent_path();
  testing_support::FakeLog* log = nullptr;
  log = testing_support::InstallFake(std::deque<int>(16, ' '), [&] {
          if (++pauses < pause) return;
          if (named != AnyTemporary(dir)) _exit(100);
          end(log);
        }).get();
  Initialize();
  if (temporary == Temporary::kNamedUnderTheTerminal) {
    // The terminal's own handlers, over the run's, on a terminal of its own.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) _exit(102);
    const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    dup2(slave, 0);
    dup2(slave, 1);
    std::string error;
    if (!platform::tty::open(&error)) _exit(103);
  }
  ThisWindow("Neural Net Simulation");
  makegraph();
  ShowPoints();
  Pause();
  Train();
  _exit(101);
}

// Settings for a GIF and a log (and frames) in dir, where an earlier run
// left its own GIF and log.
platform::Settings OverAnEarlierRun(const std::string& dir, bool frames) {
  std::ofstream(dir + "/run.gif") << "an earlier run's GIF";
  std::ofstream(dir + "/run.csv") << "an earlier run's log";
  platform::Settings settings;
  if (frames) settings.frames = dir + "/frames";
  settings.record = dir + "/run.gif";
  settings.trace = dir + "/run.csv";
  return settings;
}

// From its header to its trailer.
void ExpectAWholeGif(const std::string& path) {
  const std::string gif = Slurp(path);
  EXPECT_EQ(gif.substr(0, 6), "GIF89a");
  EXPECT_EQ(gif.back(), ';');
}

// A run ended by a signal at a pause leaves no temporary file, whether the
// file system gives unnamed ones or they have names (checked to be there
// just before the signal), also where the terminal's handlers come first;
// and its GIF and log are what it had, beside its frames, not the run's
// before. The program's own run, in process.
TEST(Outputs, AnEndingSignalLeavesNoTemporaryFile) {
  const std::pair<Temporary, const char*> temporaries[] = {
      {Temporary::kUnnamed, "unnamed"},
      {Temporary::kNamed, "named"},
      {Temporary::kNamedUnderTheTerminal, "named, under the terminal's handlers"}};
  for (const auto& [temporary, name] : temporaries) {
    for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, SIGABRT}) {
      SCOPED_TRACE(std::string(name) + ", " + strsignal(sig));
      const TempDir tmp;
      const std::string& dir = tmp.path();
      const platform::Settings settings = OverAnEarlierRun(dir, true);
      EXPECT_EXIT(
          EndAtPause(temporary, settings, 4, [sig](testing_support::FakeLog*) { raise(sig); }),
          ::testing::KilledBySignal(sig), "");
      EXPECT_FALSE(AnyTemporary(dir));
      EXPECT_TRUE(fs::exists(dir + "/frames/frame-0004.png"));
      // The two corrections before the fourth pause, and a whole GIF.
      EXPECT_EQ(Slurp(dir + "/run.csv"), FirstLines(Reference().at("trace"), 3));
      ExpectAWholeGif(dir + "/run.gif");
    }
  }
}

// A run that fails after its first picture keeps its GIF and its log as
// they are, beside its frames, in place of the run's before: at the first
// pause, before any correction (an empty log, then), and later; by a fault
// in the arithmetic, a display lost where nothing may be called, a display
// lost while a key is awaited.
TEST(Outputs, AFailureAfterTheFirstPictureKeepsThisRunsGifAndLog) {
  using testing_support::FakeLog;
  const struct {
    const char* name;
    std::function<void(FakeLog*)> end;
    int status;
  } ends[] = {
      {"a fault in the arithmetic", [](FakeLog*) { platform::exit_with_fp_fault("Overflow"); },
       kExitFpFault},
      {"the display lost at once", [](FakeLog*) { platform::exit_at_once("lost\n"); }, kExitEnded},
      {"the display lost at a pause", [](FakeLog* log) { log->failure = "lost"; }, kExitEnded},
  };
  for (const auto& e : ends)
    for (const int pause : {1, 4}) {
      SCOPED_TRACE(std::string(e.name) + " at pause " + std::to_string(pause));
      const TempDir tmp;
      const std::string& dir = tmp.path();
      const platform::Settings settings = OverAnEarlierRun(dir, true);
      EXPECT_EXIT(EndAtPause(Temporary::kUnnamed, settings, pause, e.end),
                  ::testing::ExitedWithCode(e.status), "");
      EXPECT_FALSE(AnyTemporary(dir));
      EXPECT_TRUE(fs::exists(dir + "/frames/frame-000" + std::to_string(pause) + ".png"));
      EXPECT_EQ(Slurp(dir + "/run.csv"), pause == 1 ? "" : FirstLines(Reference().at("trace"), 3));
      ExpectAWholeGif(dir + "/run.gif");
    }
}

// A GIF that cannot be written on (the disk full, here a limit on the size
// of a file) is kept up to the last picture it can hold, whole, beside
// this run's log.
TEST(Outputs, AGifThatCannotBeWrittenOnKeepsThePicturesBefore) {
  const TempDir tmp;
  const std::string& dir = tmp.path();
  const platform::Settings settings = OverAnEarlierRun(dir, false);
  const auto run_to_the_limit = [&] {
    const rlimit size = {8 << 10, 8 << 10};
    setrlimit(RLIMIT_FSIZE, &size);
    signal(SIGXFSZ, SIG_IGN);
    EndAtPause(Temporary::kUnnamed, settings, 100, [](testing_support::FakeLog*) {});
  };
  EXPECT_EXIT(run_to_the_limit(), ::testing::ExitedWithCode(kExitEnded), "");
  ExpectAWholeGif(dir + "/run.gif");
  EXPECT_GT(fs::file_size(dir + "/run.gif"), 4000u);
  EXPECT_LE(fs::file_size(dir + "/run.gif"), 8u << 10);
  EXPECT_EQ(Slurp(dir + "/run.csv").substr(0, 5), "pass,");
  EXPECT_FALSE(AnyTemporary(dir));
}

}  // namespace
