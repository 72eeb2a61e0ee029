// What the program says when something is wrong, and how it ends, whatever
// its standard input and output are: values from outside shown escaped,
// font faults named, keys waited for on a non-blocking input, and status 1
// with the error line on standard error when standard output cannot take it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/run_program.h"
#include "system/printable.h"

namespace {

namespace fs = std::filesystem;
using testing_support::RunResult;
using testing_support::Slurp;
using testing_support::TempDir;
using testing_support::WaitForRun;

TEST(Printable, EscapesWhatATerminalWouldActOnAndCutsLongValues) {
  const std::string a200(200, 'a');
  const struct {
    const char* name;
    std::string value, shown;
  } cases[] = {
      {"plain", "window", "window"},
      {"escape sequence", "\x1b[2J", "\\x1b[2J"},
      {"bell, tab, newline, delete", "\a\t\n\x7f", "\\x07\\x09\\x0a\\x7f"},
      {"C1 control (CSI)",
       "\xc2\x9b"
       "0m",
       "\\xc2\\x9b0m"},
      {"UTF-8 kept", "caf\xc3\xa9 \xe2\x80\xa6 \xf0\x9f\x98\x80",
       "caf\xc3\xa9 \xe2\x80\xa6 \xf0\x9f\x98\x80"},
      {"stray continuation byte", "a\x80z", "a\\x80z"},
      // Characters that turn the direction of what follows.
      {"right-to-left override", "evil\xe2\x80\xaegpj.exe", "evil\\xe2\\x80\\xaegpj.exe"},
      {"embeddings, overrides and pop", "\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad",
       "\\xe2\\x80\\xaa\\xe2\\x80\\xab\\xe2\\x80\\xac\\xe2\\x80\\xad"},
      {"isolates", "\xe2\x81\xa6\xe2\x81\xa9", "\\xe2\\x81\\xa6\\xe2\\x81\\xa9"},
      {"marks", "\xe2\x80\x8e\xe2\x80\x8f\xd8\x9c", "\\xe2\\x80\\x8e\\xe2\\x80\\x8f\\xd8\\x9c"},
      // Characters that show nothing.
      {"zero-width space, line and paragraph separators", "g\xe2\x80\x8bh\xe2\x80\xa8i\xe2\x80\xa9",
       "g\\xe2\\x80\\x8bh\\xe2\\x80\\xa8i\\xe2\\x80\\xa9"},
      {"soft hyphen, word joiner, byte-order mark, a tag",
       "\xc2\xad\xe2\x81\xa0\xef\xbb\xbf\xf3\xa0\x80\x81",
       "\\xc2\\xad\\xe2\\x81\\xa0\\xef\\xbb\\xbf\\xf3\\xa0\\x80\\x81"},
      // The joiners and a variation selector shape what is beside them; the
      // rest are the escaped ranges' neighbours.
      {"neighbours kept",
       "\xe2\x80\x8c\xe2\x80\x8d\xef\xb8\x8f\xe2\x80\xaf\xe2\x81\x9f\xe2\x81\xb0\xd8\x9b",
       "\xe2\x80\x8c\xe2\x80\x8d\xef\xb8\x8f\xe2\x80\xaf\xe2\x81\x9f\xe2\x81\xb0\xd8\x9b"},
      // A backslash in the value reads apart from an escape.
      {"backslash", "a\\x1b\\", "a\\\\x1b\\\\"},
      {"cut sequence", "a\xe2\x80", "a\\xe2\\x80"},
      {"overlong", "\xc0\xaf\xe0\x80\xaf", "\\xc0\\xaf\\xe0\\x80\\xaf"},
      {"surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
      {"past U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
      {"200 characters whole", a200, a200},
      {"201 cut", a200 + "b", a200 + "\xe2\x80\xa6"},
      {"counted in characters", std::string(300, '\x01'),
       [] {
         std::string s;
         for (int i = 0; i < 200; ++i) s += "\\x01";
         return s + "\xe2\x80\xa6";
       }()},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::printable(c.value), c.shown) << c.name;
}

enum class In { kKeys, kNonBlockingPipe };
// Standard output captured, into a pipe whose reader has gone, closed, or
// full; or captured with standard error into a pipe whose reader has gone.
enum class Out { kCaptured, kBrokenPipe, kClosed, kFull, kErrorsIntoBrokenPipe };

// Runs the program with env added to this environment (an empty value is
// set empty); keys arrive on standard input, from a non-blocking pipe in two
// late writes when asked. As root, as_nobody runs it as user nobody.
RunResult RunWith(const std::map<std::string, std::string>& env, const std::string& keys, In in,
                  Out out, bool as_nobody = false, const std::vector<std::string>& args = {}) {
  const TempDir tmp;
  const std::string& dir = tmp.path();
  chmod(dir.c_str(), 0755);
  const std::string in_path = dir + "/in", out_path = dir + "/out", err_path = dir + "/err";
  std::ofstream(in_path, std::ios::binary) << keys;
  // The build tree may be closed to other users: nobody runs a copy.
  std::string program = PERCEPT_BINARY;
  if (as_nobody) {
    program = dir + "/percept";
    fs::copy_file(PERCEPT_BINARY, program);
    chmod(program.c_str(), 0755);
  }
  int feed[2] = {-1, -1}, drain[2] = {-1, -1};
  // A program that ended early must fail the test, not kill it.
  signal(SIGPIPE, SIG_IGN);
  if (in == In::kNonBlockingPipe) {
    EXPECT_EQ(pipe(feed), 0);
    fcntl(feed[0], F_SETFL, fcntl(feed[0], F_GETFL) | O_NONBLOCK);
  }
  if (out == Out::kBrokenPipe || out == Out::kErrorsIntoBrokenPipe) {
    EXPECT_EQ(pipe(drain), 0);
    close(drain[0]);
  }
  const pid_t pid = fork();
  if (pid == 0) {
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    // An ignored SIGPIPE would be inherited and hide the fault.
    signal(SIGPIPE, SIG_DFL);
    auto put = [](int fd, int as) {
      dup2(fd, as);
      if (fd != as) close(fd);
    };
    if (in == In::kNonBlockingPipe) {
      put(feed[0], 0);
      close(feed[1]);
    } else {
      put(open(in_path.c_str(), O_RDONLY), 0);
    }
    put(open(err_path.c_str(), O_WRONLY | O_CREAT, 0644), 2);
    if (out == Out::kCaptured || out == Out::kErrorsIntoBrokenPipe)
      put(open(out_path.c_str(), O_WRONLY | O_CREAT, 0644), 1);
    if (out == Out::kErrorsIntoBrokenPipe) put(drain[1], 2);
    if (out == Out::kBrokenPipe) put(drain[1], 1);
    if (out == Out::kClosed) close(1);
    if (out == Out::kFull) put(open("/dev/full", O_WRONLY), 1);
    if (as_nobody && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(126);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  if (in == In::kNonBlockingPipe) {
    close(feed[0]);
    const size_t half = keys.size() / 2;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(write(feed[1], keys.data(), half), ssize_t(half));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(write(feed[1], keys.data() + half, keys.size() - half), ssize_t(keys.size() - half));
    close(feed[1]);
  }
  if (drain[1] >= 0) close(drain[1]);
  return WaitForRun(pid, out_path, err_path);
}

// DIR in the expected line stands for the test's font directory.
TEST(Messages, EndsAndLinesWhateverTheInputAndOutput) {
  const TempDir tmp;
  const std::string& fonts = tmp.path();
  chmod(fonts.c_str(), 0755);
  const std::string good = Slurp(std::string(PERCEPT_FONT_DIR) + "/rowmant.jhf");
  const size_t line3 = good.find('\n', good.find('\n') + 1) + 1;
  std::string bad = good;
  bad[line3 + 10] = '\x01';  // the first coordinate of the third record
  fs::create_directories(fonts + "/bad");
  fs::create_directories(fonts + "/locked");
  std::ofstream(fonts + "/bad/rowmant.jhf", std::ios::binary) << bad;
  std::ofstream(fonts + "/locked/rowmant.jhf", std::ios::binary) << good;
  chmod((fonts + "/locked/rowmant.jhf").c_str(), 0);
  std::ofstream(fonts + "/plain") << "";
  // A shared directory (sticky, as /tmp is) with a frame another user left.
  const std::string shared = fonts + "/shared\x1b[5m";
  fs::create_directories(shared);
  chmod(shared.c_str(), 01777);
  std::ofstream(shared + "/frame-0001.png") << "";

  const std::string keys(16, ' ');
  const std::string error = " Graphics System Error: ";
  const std::string valid = " (one of window, terminal, headless and auto)\n";
  const struct {
    const char* name;
    std::map<std::string, std::string> env;
    In in;
    Out out;
    int status;
    std::string line;  // on standard output; a usage error's first line is on standard error
    bool as_nobody = false;
    std::vector<std::string> args = {};
    std::string err = "";  // what standard error begins with, but for a usage error
  } cases[] = {
      {"keys from a non-blocking pipe are waited for",
       {},
       In::kNonBlockingPipe,
       Out::kCaptured,
       0,
       ""},
      {"an empty font path is as unset",
       {{"PERCEPT_FONT_PATH", ""}},
       In::kKeys,
       Out::kCaptured,
       0,
       ""},
      {"font not found",
       {{"PERCEPT_FONT_PATH", "/nowhere:DIR"}},
       In::kKeys,
       Out::kCaptured,
       1,
       error + "Font file not found (rowmant.jhf; searched: /nowhere, DIR)\n"},
      {"a long font path is named whole",
       {{"PERCEPT_FONT_PATH", "/nowhere/" + std::string(300, 'x') + ":DIR"}},
       In::kKeys,
       Out::kCaptured,
       1,
       error + "Font file not found (rowmant.jhf; searched: /nowhere/" + std::string(300, 'x') +
           ", DIR)\n"},
      {"font not readable",
       {{"PERCEPT_FONT_PATH", "DIR/locked"}},
       In::kKeys,
       Out::kCaptured,
       1,
       error + "Cannot read DIR/locked/rowmant.jhf: Permission denied\n",
       true},
      {"font invalid",
       {{"PERCEPT_FONT_PATH", "DIR/bad"}},
       In::kKeys,
       Out::kCaptured,
       1,
       error + "Invalid font file DIR/bad/rowmant.jhf: line 3: bad coordinate\n"},
      {"control characters in a setting",
       {{"PERCEPT_VIDEO", "\x1b]0;owned\x07\x1b[2J\xff"}},
       In::kKeys,
       Out::kCaptured,
       2,
       "percept: bad value in PERCEPT_VIDEO: \"\\x1b]0;owned\\x07\\x1b[2J\\xff\"" + valid},
      {"a long setting",
       {{"PERCEPT_VIDEO", std::string(300, 'v')}},
       In::kKeys,
       Out::kCaptured,
       2,
       "percept: bad value in PERCEPT_VIDEO: \"" + std::string(200, 'v') + "\xe2\x80\xa6\"" +
           valid},
      {"control characters in a path",
       {{"PERCEPT_FRAMES", "DIR/plain/\x1b[5m"}},
       In::kKeys,
       Out::kCaptured,
       1,
       error + "Cannot write frames to DIR/plain/\\x1b[5m: Not a directory\n"},
      {"control characters in a frame that cannot be removed",
       {{"PERCEPT_FRAMES", "DIR/shared\x1b[5m"}},
       In::kKeys,
       Out::kCaptured,
       1,
       error + "Cannot remove the earlier frame DIR/shared\\x1b[5m/frame-0001.png: Operation not "
               "permitted\n",
       true},
      {"error line into a broken pipe: said on standard error",
       {{"PERCEPT_FONT_PATH", "/nowhere"}},
       In::kKeys,
       Out::kBrokenPipe,
       1,
       "",
       false,
       {},
       error + "Font file not found (rowmant.jhf; searched: /nowhere)\n"},
      {"error line into a closed output: said on standard error",
       {{"PERCEPT_FONT_PATH", "/nowhere"}},
       In::kKeys,
       Out::kClosed,
       1,
       "",
       false,
       {},
       error + "Font file not found (rowmant.jhf; searched: /nowhere)\n"},
      {"error line into a full output: said on standard error",
       {{"PERCEPT_FONT_PATH", "/nowhere"}},
       In::kKeys,
       Out::kFull,
       1,
       "",
       false,
       {},
       error + "Font file not found (rowmant.jhf; searched: /nowhere)\n"},
      // Usage errors, --help and --version into a pipe whose reader has gone.
      {"unknown option, errors into a broken pipe",
       {},
       In::kKeys,
       Out::kErrorsIntoBrokenPipe,
       2,
       "",
       false,
       {"--bogus"}},
      {"bad value, errors into a broken pipe",
       {},
       In::kKeys,
       Out::kErrorsIntoBrokenPipe,
       2,
       "",
       false,
       {"--auto=nan"}},
      {"--help with a value, errors into a broken pipe",
       {},
       In::kKeys,
       Out::kErrorsIntoBrokenPipe,
       2,
       "",
       false,
       {"--help=1"}},
      {"bad PERCEPT_AUTO, errors into a broken pipe",
       {{"PERCEPT_AUTO", "soon"}},
       In::kKeys,
       Out::kErrorsIntoBrokenPipe,
       2,
       ""},
      {"bad PERCEPT_TERMINAL, errors into a broken pipe",
       {{"PERCEPT_TERMINAL", "ascii"}},
       In::kKeys,
       Out::kErrorsIntoBrokenPipe,
       2,
       ""},
      {"--help into a broken pipe", {}, In::kKeys, Out::kBrokenPipe, 0, "", false, {"--help"}},
      {"--version into a broken pipe",
       {},
       In::kKeys,
       Out::kBrokenPipe,
       0,
       "",
       false,
       {"--version"}},
      // Another user's standard error is written into, not opened again.
      {"the log to /dev/stderr as another user",
       {},
       In::kKeys,
       Out::kCaptured,
       0,
       "",
       true,
       {"--trace=/dev/stderr"},
       "pass,row,x,y,class,output,"},
  };
  auto expand = [&](std::string s) {
    for (size_t at; (at = s.find("DIR")) != std::string::npos;) s.replace(at, 3, fonts);
    return s;
  };
  for (const auto& c : cases) {
    std::map<std::string, std::string> env = {{"PERCEPT_VIDEO", "headless"}};
    for (const auto& [name, value] : c.env) env[name] = expand(value);
    const RunResult r = RunWith(env, keys, c.in, c.out, c.as_nobody, c.args);
    EXPECT_EQ(r.status, c.status) << c.name;
    if (c.status == 2) {
      EXPECT_EQ(r.out, "") << c.name;
      EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), expand(c.line)) << c.name;
    } else {
      EXPECT_EQ(r.out, expand(c.line)) << c.name;
      EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << c.name;
      if (c.err.empty()) {
        EXPECT_EQ(r.err, "") << c.name;
      }
    }
  }
}

}  // namespace
