// The terminal device against a small fake terminal on a pseudo-terminal:
// the fake answers the queries the program sends at open (or not), and
// plays what the program draws, so the mode each terminal gets, and the
// picture it ends up showing, can be checked.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "device/device.h"
#include "device/terminal/term_choice.h"
#include "device/terminal/term_keys.h"
#include "support/clock.h"
#include "support/term_screen.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TermScreen;

constexpr int kCols = 100, kRows = 40, kCellWidth = 10, kCellHeight = 20;
const std::string kKittyQuery = "\x1b_Gi=31,";
const std::string kDeviceAttributesQuery = "\x1b[c";
const std::string kCellSizeQuery = "\x1b[16t";

using testing_support::NowMs;

size_t count(const std::string& haystack, const std::string& needle) {
  size_t n = 0;
  for (size_t at = haystack.find(needle); at != std::string::npos;
       at = haystack.find(needle, at + 1))
    ++n;
  return n;
}

// How the fake terminal answers.
struct Answers {
  bool kitty = false;           // answers the kitty graphics query OK
  std::string attributes = "";  // its DA1 reply, "" for none
  std::string cell_size = "";   // its reply to the cell size request
  std::string typed = "";       // keys typed as the first query comes, before any answer
};

// The terminal the program gets, beyond its answers.
struct TermSetup {
  TermSetup(std::map<std::string, std::string> vars = {}) : env(std::move(vars)) {}
  std::map<std::string, std::string> env;
  unsigned short cols = kCols, rows = kRows;
  unsigned short xpixel = kCols * kCellWidth, ypixel = kRows * kCellHeight;
  std::string typed;                // keys typed before the program starts
  bool nonblocking_output = false;  // its standard output made non-blocking
  bool errors_here = false;         // standard error on the terminal too, not /dev/null
  int stalled_ms = 0;               // the terminal takes nothing for this long at first
};

class FakeTerminal {
 public:
  FakeTerminal(const Answers& answers, const TermSetup& setup) : answers_(answers), setup_(setup) {
    char dir[] = "/tmp/percept-pty-XXXXXX";
    frames_ = mkdtemp(dir);
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    const std::string slave = ptsname(master_);
    winsize ws = {};
    ws.ws_col = setup.cols, ws.ws_row = setup.rows;
    ws.ws_xpixel = setup.xpixel, ws.ws_ypixel = setup.ypixel;
    ioctl(master_, TIOCSWINSZ, &ws);
    started_ = NowMs();
    pid_ = fork();
    if (pid_ == 0) {
      close(master_);  // else closing it here would never hang up
      setsid();
      const int fd = open(slave.c_str(), O_RDWR);
      ioctl(fd, TIOCSCTTY, 0);
      dup2(fd, 0), dup2(fd, 1);
      if (setup.errors_here) {
        dup2(fd, 2);
      } else {
        const int err = open("/dev/null", O_WRONLY);
        dup2(err, 2);
      }
      // One open file for input and output, as a shell leaves it.
      if (setup.nonblocking_output) fcntl(1, F_SETFL, fcntl(1, F_GETFL) | O_NONBLOCK);
      for (const char* name : {"TMUX", "STY", "COLORTERM", "TERM_PROGRAM", "KITTY_WINDOW_ID",
                               "PERCEPT_TERMINAL", "VTE_VERSION"})
        unsetenv(name);
      setenv("TERM", "xterm-256color", 1);
      setenv("LANG", "C.UTF-8", 1);
      setenv("PERCEPT_VIDEO", "terminal", 1);
      setenv("PERCEPT_FRAMES", frames_.c_str(), 1);
      for (const auto& [k, v] : setup.env) setenv(k.c_str(), v.c_str(), 1);
      execl(PERCEPT_BINARY, PERCEPT_BINARY, static_cast<char*>(nullptr));
      _exit(127);
    }
    if (!setup.typed.empty()) send(setup.typed);
  }

  ~FakeTerminal() {
    if (pid_ > 0 && status_ < 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    std::error_code ignored;
    fs::remove_all(frames_, ignored);
  }

  // Reads what the program writes, answering its queries, until `done`
  // holds (true) or the time runs out (false).
  bool pump(const std::function<bool()>& done, int timeout_ms = 10000) {
    const long deadline = NowMs() + timeout_ms;
    while (!done()) {
      const long left = deadline - NowMs();
      if (left <= 0) return false;
      if (hung_up_ || NowMs() - started_ < setup_.stalled_ms) {
        usleep(5000);  // the program gone, or the terminal stalled
        continue;
      }
      pollfd fd = {master_, POLLIN, 0};
      if (poll(&fd, 1, static_cast<int>(std::min(left, 20L))) <= 0) continue;
      char buf[65536];
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) {
        hung_up_ = true;
        continue;
      }
      output_.append(buf, static_cast<size_t>(n));
      answer();
    }
    return true;
  }
  // Reads until nothing more comes for `quiet_ms`.
  void settle(int quiet_ms = 150) {
    long last = NowMs();
    size_t size = output_.size();
    pump([&] {
      if (output_.size() != size) size = output_.size(), last = NowMs();
      return NowMs() - last >= quiet_ms;
    });
  }

  void send(const std::string& bytes) { (void)!write(master_, bytes.data(), bytes.size()); }

  // The terminal hangs up, as a closed window does.
  void hang_up() {
    close(master_);
    master_ = -1;
    hung_up_ = true;
  }
  long started() const { return started_; }

  // The terminal resized, as a window would be: the program gets SIGWINCH.
  // Its rows and cells stay as they were.
  void resize(int cols) {
    winsize ws = {};
    ws.ws_col = static_cast<unsigned short>(cols), ws.ws_row = setup_.rows;
    ws.ws_xpixel = static_cast<unsigned short>(cols * (setup_.xpixel / setup_.cols));
    ws.ws_ypixel = setup_.ypixel;
    ioctl(master_, TIOCSWINSZ, &ws);
  }

  int frames() const {
    int n = 0;
    for (const auto& entry : fs::directory_iterator(frames_))
      n += entry.path().filename().string().rfind("frame-", 0) == 0;
    return n;
  }
  bool wait_frames(int n) {
    return pump([&] { return frames() >= n; });
  }
  // Sends a key and waits for the pause after it.
  bool key(const std::string& bytes) {
    const int n = frames();
    send(bytes);
    return wait_frames(n + 1);
  }

  // The exit status, 128 + the signal for a signal, -1 if still running.
  int wait_exit(int timeout_ms = 10000) {
    pump(
        [&] {
          int st;
          if (waitpid(pid_, &st, WNOHANG) == pid_)
            status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
          return status_ >= 0;
        },
        timeout_ms);
    return status_;
  }

  const std::string& output() const { return output_; }
  TermScreen screen() const {
    TermScreen screen(kCols, kRows, kCellWidth, kCellHeight);
    screen.play(output_);
    return screen;
  }

 private:
  void answer() {
    // Queries may come split over reads: look at what is new since the last answer.
    while (true) {
      const size_t kitty = output_.find(kKittyQuery, answered_);
      const size_t da1 = output_.find(kDeviceAttributesQuery, answered_);
      const size_t cells = output_.find(kCellSizeQuery, answered_);
      const size_t first = std::min({kitty, da1, cells});
      if (first == std::string::npos) return;
      if (!answers_.typed.empty()) send(answers_.typed), answers_.typed.clear();
      if (first == kitty) {
        if (answers_.kitty) send("\x1b_Gi=31;OK\x1b\\");
        answered_ = kitty + kKittyQuery.size();
      } else if (first == cells) {
        send(answers_.cell_size);
        answered_ = cells + kCellSizeQuery.size();
      } else {
        send(answers_.attributes);
        answered_ = da1 + kDeviceAttributesQuery.size();
      }
    }
  }

  Answers answers_;
  TermSetup setup_;
  long started_ = 0;
  std::string frames_;
  int master_ = -1;
  pid_t pid_ = -1;
  int status_ = -1;
  bool hung_up_ = false;
  std::string output_;
  size_t answered_ = 0;
};

const std::string kWithSixel = "\x1b[?64;1;2;4;6;9;15;18;21;22c";
const std::string kWithoutSixel = "\x1b[?62;1;2;6;9;15;22c";

// What the first picture is drawn with.
std::string drawn_with(const std::string& output) {
  const bool sixel = output.find("q\"1;1;") != std::string::npos;
  const bool kitty = output.find("\x1b_Ga=T") != std::string::npos;
  const bool symbols = output.find("\xe2\x96") != std::string::npos ||  // blocks
                       output.find("\xe2\xa0") != std::string::npos;    // braille
  if (sixel + kitty + symbols == 0) return "none";
  if (sixel + kitty + symbols != 1) return "unclear";
  return sixel ? "sixel" : kitty ? "kitty" : "symbols";
}

TEST(TerminalPty, EachTerminalGetsItsMode) {
  const struct {
    const char* name;
    Answers answers;
    const char* setting;  // PERCEPT_TERMINAL, nullptr for unset
    std::string want;
    bool queried;  // the kitty query was sent
  } cases[] = {
      {"attributes with sixel", {false, kWithSixel}, nullptr, "sixel", true},
      {"kitty answers", {true, kWithoutSixel}, nullptr, "kitty", true},
      {"kitty and sixel: kitty", {true, kWithSixel}, nullptr, "kitty", true},
      {"only the attributes", {false, kWithoutSixel}, nullptr, "symbols", true},
      {"no answer at all", {false, ""}, nullptr, "symbols", true},
      {"auto", {false, kWithSixel}, "auto", "sixel", true},
      {"forced sixel", {true, kWithoutSixel}, "sixel", "sixel", false},
      {"forced kitty", {false, kWithSixel}, "kitty", "kitty", false},
      {"forced symbols", {true, kWithSixel}, "symbols", "symbols", false},
  };
  for (const auto& c : cases) {
    std::map<std::string, std::string> env;
    if (c.setting) env["PERCEPT_TERMINAL"] = c.setting;
    FakeTerminal term(c.answers, env);
    ASSERT_TRUE(term.wait_frames(1)) << c.name;
    EXPECT_TRUE(term.pump([&] { return drawn_with(term.output()) != "none"; })) << c.name;
    term.settle();
    EXPECT_EQ(drawn_with(term.output()), c.want) << c.name;
    EXPECT_EQ(term.output().find(kKittyQuery) != std::string::npos, c.queried) << c.name;
    EXPECT_EQ(term.screen().fault(), "") << c.name;
    term.send("\x1b");
    EXPECT_EQ(term.wait_exit(), 1) << c.name;
  }
}

// The answers, and answers that come late or twice, are never keys: each
// key moves the run on by exactly one pause, and 16 keys end it.
TEST(TerminalPty, RepliesNeverReachTheKeys) {
  FakeTerminal term({true, kWithSixel}, {});
  ASSERT_TRUE(term.wait_frames(1));
  ASSERT_TRUE(term.pump([&] { return drawn_with(term.output()) != "none"; }));
  term.settle();
  const std::string late = "\x1b_Gi=31;OK\x1b\\" + kWithSixel + "\x1b[6;20;10t";
  for (int pause = 1; pause <= 15; ++pause) {
    // A reply now and then, whole or cut in two, before the key.
    if (pause % 4 == 1) term.send(late);
    if (pause % 4 == 3) {
      term.send(late.substr(0, 9));
      term.send(late.substr(9));
    }
    ASSERT_TRUE(term.key("x")) << "no pause after key " << pause;
    EXPECT_EQ(term.frames(), pause + 1) << "a reply was taken for a key";
  }
  term.send("x");
  EXPECT_EQ(term.wait_exit(), 0);
}

// The picture built by changes at the last pause is the one a full redraw
// there gives (forced by a resize there and back), in symbols and sixels.
TEST(TerminalPty, ChangesEqualAFullRedraw) {
  for (const char* mode : {"symbols", "sixel", "kitty"}) {
    FakeTerminal term({},
                      TermSetup(std::map<std::string, std::string>{{"PERCEPT_TERMINAL", mode}}));
    ASSERT_TRUE(term.wait_frames(1)) << mode;
    ASSERT_TRUE(term.pump([&] { return drawn_with(term.output()) != "none"; })) << mode;
    for (int pause = 1; pause <= 15; ++pause) ASSERT_TRUE(term.key(" ")) << mode;
    term.settle();
    const TermScreen by_changes = term.screen();
    const size_t full_pictures = count(term.output(), "\x1b[2J");
    term.resize(kCols - 1);
    ASSERT_TRUE(term.pump([&] { return count(term.output(), "\x1b[2J") > full_pictures; })) << mode;
    term.settle();
    term.resize(kCols);
    ASSERT_TRUE(term.pump([&] { return count(term.output(), "\x1b[2J") > full_pictures + 1; }))
        << mode;
    term.settle();
    const TermScreen redrawn = term.screen();
    EXPECT_EQ(redrawn.fault(), "") << mode;
    if (std::string(mode) == "symbols") {
      const auto a = by_changes.seen_cells(), b = redrawn.seen_cells();
      int differ = 0;
      for (int row = 0; row < kRows; ++row)
        for (int col = 0; col < kCols; ++col) differ += !(a.at(col, row) == b.at(col, row));
      EXPECT_EQ(differ, 0) << mode;
    } else {
      EXPECT_TRUE(by_changes.pixels() == redrawn.pixels()) << mode;
    }
    term.send(" ");
    EXPECT_EQ(term.wait_exit(), 0) << mode;
  }
}

// Every image the output begins it also ends: none is cut off.
bool whole_images(const std::string& output) {
  for (size_t at = output.find("\x1bP"); at != std::string::npos;) {
    const size_t end = output.find("\x1b\\", at);
    const size_t next = output.find("\x1bP", at + 2);
    if (end == std::string::npos || (next != std::string::npos && next < end)) return false;
    at = next;
  }
  return true;
}

// Whatever sizes a terminal tells, the program draws and ends as asked.
TEST(TerminalPty, SizesBeyondAnyTerminal) {
  TermSetup huge;
  huge.cols = huge.rows = 65535, huge.xpixel = huge.ypixel = 0;
  TermSetup sixel_asks;  // the cell size not told: asked
  sixel_asks.env = {{"PERCEPT_TERMINAL", "sixel"}};
  sixel_asks.xpixel = sixel_asks.ypixel = 0;
  TermSetup pixels;
  pixels.env = {{"PERCEPT_TERMINAL", "sixel"}};
  pixels.xpixel = pixels.ypixel = 65535;
  const struct {
    const char* name;
    Answers answers;
    TermSetup setup;
    std::string drawn;
  } cases[] = {
      {"65535 x 65535 cells", {}, huge, "symbols"},
      {"cells of 100000 pixels",
       {false, kWithoutSixel, "\x1b[6;100000;100000t"},
       sixel_asks,
       "sixel"},
      {"cells of 3000 pixels", {false, kWithoutSixel, "\x1b[6;3000;3000t"}, sixel_asks, "sixel"},
      {"a terminal of 65535 pixels", {}, pixels, "sixel"},
  };
  for (const auto& c : cases) {
    FakeTerminal term(c.answers, c.setup);
    ASSERT_TRUE(term.wait_frames(1)) << c.name;
    EXPECT_TRUE(term.pump([&] { return drawn_with(term.output()) != "none"; })) << c.name;
    term.settle();
    EXPECT_EQ(drawn_with(term.output()), c.drawn) << c.name;
    term.send("\x1b");
    EXPECT_EQ(term.wait_exit(), 1) << c.name;
  }
}

// Keys typed before the program asks the terminal what it draws, or while
// it waits for the answers, each reach a pause at once, as if typed after:
// five keys and Esc end the run at the sixth pause, also where a pause
// would end by itself only after 3 s.
TEST(TerminalPty, KeysTypedAheadReachTheirPauses) {
  const std::string keys = "abcde\x1b";
  TermSetup before;
  before.typed = keys;
  TermSetup waiting_pauses;
  waiting_pauses.env = {{"PERCEPT_AUTO", "3"}};
  TermSetup sixel_asks;
  sixel_asks.env = {{"PERCEPT_TERMINAL", "sixel"}};
  sixel_asks.xpixel = sixel_asks.ypixel = 0;
  const struct {
    const char* name;
    Answers answers;
    TermSetup setup;
  } cases[] = {
      {"typed before it starts", {false, kWithSixel}, before},
      {"typed during the query", {false, kWithSixel, "", keys}, {}},
      {"typed during the query, pauses of 3 s", {false, kWithSixel, "", keys}, waiting_pauses},
      {"typed while forced sixel asks the cell size",
       {false, kWithSixel, "\x1b[6;20;10t", keys},
       sixel_asks},
  };
  for (const auto& c : cases) {
    FakeTerminal term(c.answers, c.setup);
    EXPECT_EQ(term.wait_exit(), 1) << c.name;
    EXPECT_EQ(term.frames(), 7) << c.name;  // six pauses and the last picture
    EXPECT_LT(NowMs() - term.started(), 2500) << c.name;
  }
}

// Standard output left non-blocking, and a terminal that takes nothing for
// a while (held with Ctrl-S): the picture waits for it and goes whole, a
// resize meanwhile is drawn after, and Ctrl-C or a hang-up still end the run.
TEST(TerminalPty, AStalledTerminalGetsWholePictures) {
  // Large cells: a picture far larger than what the terminal buffers.
  TermSetup stalled;
  stalled.env = {{"PERCEPT_TERMINAL", "sixel"}};
  stalled.nonblocking_output = true;
  stalled.stalled_ms = 1500;
  stalled.cols = 200, stalled.rows = 60, stalled.xpixel = 4000, stalled.ypixel = 2400;
  TermSetup held = stalled;
  held.stalled_ms = 60000;
  const struct {
    const char* name;
    TermSetup setup;
    std::function<void(FakeTerminal&)> meanwhile;
    int status;
    int cols;  // at the end
  } cases[] = {
      {"stalled", stalled, [](FakeTerminal&) {}, 1, 200},
      {"resized while stalled", stalled, [](FakeTerminal& t) { t.resize(150); }, 1, 150},
      {"Ctrl-C while held", held, [](FakeTerminal& t) { t.send("\x03"); }, 128 + SIGINT, 200},
      {"hung up while held", held, [](FakeTerminal& t) { t.hang_up(); }, 128 + SIGHUP, 200},
  };
  for (const auto& c : cases) {
    FakeTerminal term({}, c.setup);
    usleep(800000);
    c.meanwhile(term);
    if (c.status != 1) {
      EXPECT_EQ(term.wait_exit(), c.status) << c.name;
      continue;
    }
    ASSERT_TRUE(term.wait_frames(1)) << c.name;
    // The last picture is whole, at the size the terminal has now: waited
    // for, as a large picture takes its time under a sanitizer.
    const platform::PictureGeometry g = platform::fit_picture(
        {c.cols, c.setup.rows, c.setup.xpixel / c.setup.cols, c.setup.ypixel / c.setup.rows},
        platform::PictureMode::kSixel);
    const std::string size =
        "\"1;1;" + std::to_string(g.pixel_width()) + ";" + std::to_string(g.pixel_height());
    EXPECT_TRUE(term.pump([&] {
      const size_t last = term.output().rfind("\x1b[2J");
      return last != std::string::npos && term.output().find(size, last) != std::string::npos;
    })) << c.name;
    term.settle(400);
    EXPECT_TRUE(whole_images(term.output())) << c.name;
    term.send("\x1b");
    EXPECT_EQ(term.wait_exit(), 1) << c.name;
  }
}

// Images forced inside tmux, which shows them only when it draws sixels
// itself: once the terminal is given back, standard error says tmux did
// not show them and names the mode that draws there.
TEST(TerminalPty, ImagesForcedInsideTmuxAreOwnedUpTo) {
  const struct {
    const char* mode;
    std::string attributes;  // tmux's own
    bool told;
  } cases[] = {
      {"sixel", kWithoutSixel, true},
      {"kitty", kWithSixel, true},
      {"sixel", kWithSixel, false},
      {"symbols", kWithoutSixel, false},
  };
  for (const auto& c : cases) {
    TermSetup setup;
    setup.env = {{"PERCEPT_TERMINAL", c.mode}, {"TMUX", "/tmp/tmux-0/default,1,0"}};
    setup.errors_here = true;
    FakeTerminal term({false, c.attributes}, setup);
    const std::string name = std::string(c.mode) + (c.told ? ", told" : ", not told");
    ASSERT_TRUE(term.wait_frames(1)) << name;
    term.settle();
    term.send("\x1b");
    EXPECT_EQ(term.wait_exit(), 1) << name;
    const size_t left = term.output().rfind("\x1b[?1049l");
    ASSERT_NE(left, std::string::npos) << name;
    const std::string after = term.output().substr(left);
    EXPECT_EQ(after.find("--terminal=symbols") != std::string::npos, c.told) << name << after;
    EXPECT_EQ(count(term.output(), "--terminal=symbols"), c.told ? 1u : 0u) << name;
  }
}

// The log or the GIF sent where the picture is drawn would be drawn over:
// refused before anything is shown, whichever name the terminal goes by.
TEST(TerminalPty, OutputsToThePicturesTerminalAreRefused) {
  for (const char* trace : {"-", "/dev/stdout", "/dev/fd/0", "/dev/tty"}) {
    TermSetup setup(std::map<std::string, std::string>{{"PERCEPT_TRACE", trace}});
    setup.errors_here = true;
    FakeTerminal term({}, setup);
    EXPECT_EQ(term.wait_exit(), 1) << trace;
    EXPECT_NE(term.output().find("where the terminal draws the picture"), std::string::npos)
        << trace << ": " << term.output();
    EXPECT_EQ(term.output().find("Training"), std::string::npos) << trace << ": never drawn";
  }
}

// The device's key read on a pseudo-terminal, in a child process that
// holds it: a timed wait ends with no key when nothing comes, a lone Esc
// after the sequence timeout, and a key at once; a hang-up ends the keys.
TEST(TerminalDevice, ReadKeyWaitsAsLongAsAsked) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string slave = ptsname(master);
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    close(master);
    setsid();
    const int fd = open(slave.c_str(), O_RDWR);
    ioctl(fd, TIOCSCTTY, 0);
    dup2(fd, 0), dup2(fd, 1);
    signal(SIGHUP, SIG_IGN);  // the hang-up is for the key read to see
    std::string error;
    // Symbols: nothing to ask.
    std::unique_ptr<platform::Device> device =
        platform::open_terminal(platform::TerminalMode::kSymbols, &error);
    if (!device) _exit(2);
    // Each result: the key and the milliseconds it took.
    auto timed = [&](int timeout_ms) {
      const long start = NowMs();
      const int key = device->read_key(timeout_ms);
      const int took[2] = {key, static_cast<int>(NowMs() - start)};
      (void)!write(report[1], took, sizeof took);
    };
    timed(0);
    timed(150);
    timed(5000);  // 'a' comes after 100 ms
    timed(5000);  // a lone Esc
    timed(5000);  // the hang-up
    device.reset();
    _exit(0);
  }
  close(report[1]);
  auto next = [&](int* key, int* took) {
    int got[2] = {0, 0};
    const bool ok = read(report[0], got, sizeof got) == sizeof got;
    *key = got[0], *took = got[1];
    return ok;
  };
  // The terminal's output is read away, or the child would block writing it.
  auto drain = [&] {
    char buf[4096];
    pollfd fd = {master, POLLIN, 0};
    while (poll(&fd, 1, 0) > 0 && read(master, buf, sizeof buf) > 0) {
    }
  };
  int key, took;
  ASSERT_TRUE(next(&key, &took));
  EXPECT_EQ(key, platform::kNoKey);
  EXPECT_LT(took, 50);
  ASSERT_TRUE(next(&key, &took));
  EXPECT_EQ(key, platform::kNoKey);
  EXPECT_GE(took, 150);
  EXPECT_LT(took, 1000);
  drain();
  usleep(100000);
  (void)!write(master, "a", 1);
  ASSERT_TRUE(next(&key, &took));
  EXPECT_EQ(key, 'a');
  EXPECT_GE(took, 90);
  EXPECT_LT(took, 1000);
  (void)!write(master, "\x1b", 1);
  ASSERT_TRUE(next(&key, &took));
  EXPECT_EQ(key, 27);
  EXPECT_GE(took, platform::kKeySequenceTimeoutMs);
  EXPECT_LT(took, 1000);
  drain();
  close(master);  // the terminal hangs up
  ASSERT_TRUE(next(&key, &took));
  EXPECT_EQ(key, platform::kKeysEnded);
  EXPECT_LT(took, 1000);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  close(report[0]);
}

}  // namespace
