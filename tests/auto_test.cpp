// Auto-advance in process: each key read waits the set time, a wait that
// runs out continues like a key, and so does the end of the keys; the last
// picture is held for a key only where someone sees it.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "device/device.h"
#include "graphics.h"
#include "settings.h"
#include "support/clock.h"
#include "support/fake_device.h"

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
