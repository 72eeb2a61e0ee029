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
#include "support/fake_device.h"

namespace {

using platform::kKeysEnded;
using platform::kNoKey;
using testing_support::InstallFake;

struct Pauses {
  const char* name;
  const char* seconds;  // nullptr: off
  std::deque<int> keys;
  std::vector<int> read;  // what getch gives, call by call
  int timeout;            // what each device read waits
};

TEST(Auto, KeyReads) {
  const Pauses cases[] = {
      {"off: the end of the keys is Esc", nullptr, {'a', kKeysEnded}, {'a', 27}, -1},
      {"a wait that runs out", "0.25", {kNoKey, 'a', kNoKey}, {' ', 'a', ' '}, 250},
      {"the keys have ended", "0.05", {'a'}, {'a', ' ', ' '}, 50},
      {"an extended key is still one key", "0.05", {0, 72, 'a'}, {0, 72, 'a'}, 50},
      {"Esc", "0.05", {27}, {27}, 50},
  };
  for (const Pauses& c : cases) {
    SCOPED_TRACE(c.name);
    platform::clear_settings();
    if (c.seconds) platform::set_setting("PERCEPT_AUTO", c.seconds);
    auto log = InstallFake(c.keys);
    int driver = DETECT, mode = 0;
    initgraph(&driver, &mode, "");
    ASSERT_EQ(graphresult(), grOk);
    for (size_t i = 0; i < c.read.size(); i++) EXPECT_EQ(getch(), c.read[i]) << i;
    for (int t : log->timeouts) EXPECT_EQ(t, c.timeout);
    closegraph();
  }
  platform::clear_settings();
}

struct Hold {
  const char* name;
  const char* seconds;
  bool visible;
  int last_key;
  bool held;
};

TEST(Auto, TheLastPictureIsHeldWhereItIsSeen) {
  const Hold cases[] = {
      {"advancing, shown", "0.05", true, ' ', true},
      {"advancing, not shown", "0.05", false, ' ', false},
      {"advancing, ended by Esc", "0.05", true, 27, false},
      {"by keys", nullptr, true, ' ', false},
  };
  for (const Hold& c : cases) {
    SCOPED_TRACE(c.name);
    platform::clear_settings();
    if (c.seconds) platform::set_setting("PERCEPT_AUTO", c.seconds);
    auto log = InstallFake({c.last_key, 'k'});
    log->visible = c.visible;
    int driver = DETECT, mode = 0;
    initgraph(&driver, &mode, "");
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
  platform::clear_settings();
}

TEST(Auto, ABadValueFailsTheStart) {
  platform::set_setting("PERCEPT_AUTO", "soon");
  InstallFake();
  int driver = DETECT, mode = 0;
  initgraph(&driver, &mode, "");
  const int code = graphresult();
  EXPECT_NE(code, grOk);
  EXPECT_NE(std::string(grapherrormsg(code)).find("PERCEPT_AUTO"), std::string::npos);
  EXPECT_EQ(getch(), 27) << "graphics must not be open";
  platform::clear_settings();
  platform::set_next_device(nullptr);
}

}  // namespace
