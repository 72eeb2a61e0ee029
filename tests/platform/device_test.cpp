// Choosing the device, and the headless device's keys.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "api/graphics.h"
#include "run/run.h"
#include "settings/settings.h"

namespace {

std::string open_and_fail() {
  int driver = DETECT, mode = 0;
  initgraph(&driver, &mode, "");
  const int code = graphresult();
  EXPECT_NE(code, grOk);
  EXPECT_EQ(graphresult(), grOk) << "reading the result clears it";
  return grapherrormsg(code);
}

TEST(Device, AutoWithoutDisplayOrTerminalPointsToHeadless) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  const int null = open("/dev/null", O_RDONLY);
  ASSERT_GE(null, 0);
  ASSERT_EQ(dup2(null, 0), 0);
  platform::use_settings({});
  const std::string message = open_and_fail();
  EXPECT_NE(message.find("No display found"), std::string::npos) << message;
  // A command that works as written.
  EXPECT_NE(message.find("percept --video=headless --auto=1 --record=run.gif"), std::string::npos)
      << message;
  // With no screen open a key read ends the program rather than blocking.
  EXPECT_EQ(getch(), 27);
}

// Standard input is a pipe holding a plain key, an extended key (0, then its
// code), Esc and one more key; after its end every read is Esc.
TEST(Device, HeadlessKeysAreTheBytesOfStandardInputThenEsc) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const char keys[] = {'a', 0, 59, 27, '\xff'};
  ASSERT_EQ(write(fds[1], keys, sizeof keys), static_cast<ssize_t>(sizeof keys));
  close(fds[1]);
  ASSERT_EQ(dup2(fds[0], 0), 0);

  platform::Settings settings;
  settings.video = platform::Video::kHeadless;
  platform::use_settings(settings);
  int driver = DETECT, mode = 0;
  initgraph(&driver, &mode, "");
  ASSERT_EQ(graphresult(), grOk);
  for (int want : {int{'a'}, 0, 59, 27, 255, 27, 27}) EXPECT_EQ(getch(), want);
  closegraph();
}

}  // namespace
