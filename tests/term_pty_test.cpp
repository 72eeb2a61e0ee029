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
#include "device/terminal/term_keys.h"
#include "support/term_screen.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TermScreen;

constexpr int kCols = 100, kRows = 40, kCellWidth = 10, kCellHeight = 20;
const std::string kKittyQuery = "\x1b_Gi=31,";
const std::string kDeviceAttributesQuery = "\x1b[c";

long now_ms() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000L + t.tv_nsec / 1000000L;
}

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
};

class FakeTerminal {
 public:
  FakeTerminal(const Answers& answers, const std::map<std::string, std::string>& env)
      : answers_(answers) {
    char dir[] = "/tmp/percept-pty-XXXXXX";
    frames_ = mkdtemp(dir);
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    const std::string slave = ptsname(master_);
    resize(kCols);
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      const int fd = open(slave.c_str(), O_RDWR);
      ioctl(fd, TIOCSCTTY, 0);
      dup2(fd, 0), dup2(fd, 1);
      const int err = open("/dev/null", O_WRONLY);
      dup2(err, 2);
      for (const char* name : {"TMUX", "STY", "COLORTERM", "TERM_PROGRAM", "KITTY_WINDOW_ID",
                               "PERCEPT_TERMINAL", "VTE_VERSION"})
        unsetenv(name);
      setenv("TERM", "xterm-256color", 1);
      setenv("LANG", "C.UTF-8", 1);
      setenv("PERCEPT_VIDEO", "terminal", 1);
      setenv("PERCEPT_FRAMES", frames_.c_str(), 1);
      for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
      execl(PERCEPT_BINARY, PERCEPT_BINARY, static_cast<char*>(nullptr));
      _exit(127);
    }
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
    const long deadline = now_ms() + timeout_ms;
    while (!done()) {
      const long left = deadline - now_ms();
      if (left <= 0) return false;
      if (hung_up_) {
        usleep(5000);  // the program gone: only its exit is to come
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
    long last = now_ms();
    size_t size = output_.size();
    pump([&] {
      if (output_.size() != size) size = output_.size(), last = now_ms();
      return now_ms() - last >= quiet_ms;
    });
  }

  void send(const std::string& bytes) { (void)!write(master_, bytes.data(), bytes.size()); }

  // The terminal resized, as a window would be: the program gets SIGWINCH.
  void resize(int cols) {
    winsize ws = {};
    ws.ws_col = static_cast<unsigned short>(cols), ws.ws_row = kRows;
    ws.ws_xpixel = static_cast<unsigned short>(cols * kCellWidth);
    ws.ws_ypixel = kRows * kCellHeight;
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
      const size_t first = std::min(kitty, da1);
      if (first == std::string::npos) return;
      if (first == kitty) {
        if (answers_.kitty) send("\x1b_Gi=31;OK\x1b\\");
        answered_ = kitty + kKittyQuery.size();
      } else {
        send(answers_.attributes);
        answered_ = da1 + kDeviceAttributesQuery.size();
      }
    }
  }

  Answers answers_;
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
    FakeTerminal term({}, {{"PERCEPT_TERMINAL", mode}});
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
      const long start = now_ms();
      const int key = device->read_key(timeout_ms);
      const int took[2] = {key, static_cast<int>(now_ms() - start)};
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
