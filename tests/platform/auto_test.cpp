// Auto-advance: each key read waits the set time, a wait that runs out
// continues like a key, and so does the end of the keys, in process and in
// the whole program; the last picture is held for a key only where someone
// sees it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "api/graphics.h"
#include "device/device.h"
#include "run/run.h"
#include "settings/settings.h"
#include "support/clock.h"
#include "support/fake_device.h"
#include "support/temp_dir.h"

namespace {

using platform::kKeysEnded;
using platform::kNoKey;
using testing_support::InstallFake;

// The screen opened with auto-advance after ms (0: off), and the lesson.
void OpenWithAuto(int ms, bool lesson = false) {
  platform::Settings settings;
  settings.auto_ms = ms;
  settings.lesson = lesson;
  platform::use_settings(settings);
  int driver = DETECT, mode = 0;
  initgraph(&driver, &mode, "");
}

struct Pauses {
  const char* name;
  int ms;  // 0: off
  std::deque<int> keys;
  std::vector<int> read;  // what getch gives, call by call
  int timeout;            // what each device read waits
};

TEST(Auto, KeyReads) {
  const Pauses cases[] = {
      {"off: the end of the keys is Esc", 0, {'a', kKeysEnded}, {'a', 27}, -1},
      {"a wait that runs out", 250, {kNoKey, 'a', kNoKey}, {' ', 'a', ' '}, 250},
      {"the keys have ended", 50, {'a'}, {'a', ' ', ' '}, 50},
      {"an extended key is still one key", 50, {0, 72, 'a'}, {0, 72, 'a'}, 50},
      {"Esc", 50, {27}, {27}, 50},
  };
  for (const Pauses& c : cases) {
    SCOPED_TRACE(c.name);
    auto log = InstallFake(c.keys);
    OpenWithAuto(c.ms);
    ASSERT_EQ(graphresult(), grOk);
    for (size_t i = 0; i < c.read.size(); i++) EXPECT_EQ(getch(), c.read[i]) << i;
    for (int t : log->timeouts) EXPECT_EQ(t, c.timeout);
    closegraph();
  }
  platform::use_settings({});
}

// Once the keys have ended, each pause still takes its time, by the clock.
TEST(Auto, APauseWithoutKeysWaitsItsTime) {
  InstallFake({});
  OpenWithAuto(300);
  ASSERT_EQ(graphresult(), grOk);
  for (int pause = 0; pause < 3; pause++) {
    const long start = testing_support::NowMs();
    EXPECT_EQ(getch(), ' ');
    const long spent = testing_support::NowMs() - start;
    EXPECT_GE(spent, 290) << "pause " << pause;
    EXPECT_LT(spent, 3000) << "pause " << pause;
  }
  closegraph();
  platform::use_settings({});
}

// The same for the whole program, headless, its keys a pipe that stays open
// and silent: each pause waits its time, and Esc a second later finds the
// run still going.
TEST(Auto, TheProgramWaitsForKeysThatNeverCome) {
  const testing_support::TempDir dir;
  int keys[2];
  ASSERT_EQ(pipe(keys), 0);
  const long start = testing_support::NowMs();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(keys[0], 0);
    close(keys[0]);
    close(keys[1]);
    execl(PERCEPT_BINARY, PERCEPT_BINARY, "--video=headless", "--auto=0.2",
          ("--frames=" + dir.path()).c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(keys[0]);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  signal(SIGPIPE, SIG_IGN);  // a run that has ended must fail the test, not end it
  (void)!write(keys[1], "\x1b", 1);
  close(keys[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kExitEnded) << "ended by the Esc";
  EXPECT_GE(testing_support::NowMs() - start, 1000);
  // About five pauses of 0.2 s in that second: far from the run's 16.
  const auto frames = std::distance(std::filesystem::directory_iterator(dir.path()),
                                    std::filesystem::directory_iterator());
  EXPECT_GE(frames, 3);
  EXPECT_LE(frames, 8);
}

struct Hold {
  const char* name;
  int ms;
  bool lesson;
  bool visible;
  int last_key;
  bool held;
};

// A run that advanced by itself, or that teaches, ends on its last picture.
TEST(Auto, TheLastPictureIsHeldWhereItIsSeen) {
  const Hold cases[] = {
      {"advancing, shown", 50, false, true, ' ', true},
      {"advancing, not shown", 50, false, false, ' ', false},
      {"advancing, ended by Esc", 50, false, true, 27, false},
      {"by keys", 0, false, true, ' ', false},
      {"the lesson, by keys", 0, true, true, ' ', true},
      {"the lesson, advancing", 50, true, true, ' ', true},
      {"the lesson, not shown", 0, true, false, ' ', false},
      {"the lesson, ended by Esc", 0, true, true, 27, false},
  };
  for (const Hold& c : cases) {
    SCOPED_TRACE(c.name);
    auto log = InstallFake({c.last_key, 'k'});
    log->visible = c.visible;
    OpenWithAuto(c.ms, c.lesson);
    ASSERT_EQ(graphresult(), grOk);
    getch();
    closegraph();
    EXPECT_EQ(log->reads, c.held ? 2 : 1);
    if (c.held) {
      EXPECT_EQ(log->timeouts.back(), -1) << "held until a key";
      EXPECT_EQ(log->shows, 2) << "shown again before the wait";
    }
    EXPECT_TRUE(log->closed);
  }
  platform::use_settings({});
}

}  // namespace
