// AtomicFile itself: what a reader sees under the final name when the
// close fails, when a hidden name is found taken, when a stream is given
// everything at once, and when a link or another file is there already.
#include "system/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/temp_dir.h"

namespace {

// Faults armed by a test in the calls AtomicFile makes.
struct Faults {
  int close_fails_for = -1;  // this descriptor's close fails, once, as a full quota does
  int names_taken = 0;       // the next hidden names tried are found taken by another's file
  std::vector<std::string> taken;
};
Faults g_faults;  // read by the calls below, which take no data of the test's

bool is_hidden(const char* path) {
  return std::strstr(path, ".tmp-") != nullptr;
}

// Another's file under a hidden name, as a second run might have made it.
void take(int dir, const char* path) {
  const long fd = syscall(SYS_openat, dir, path, O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (fd < 0) return;
  if (syscall(SYS_write, fd, "another's", 9) != 9) ADD_FAILURE() << "cannot write " << path;
  syscall(SYS_close, fd);
  g_faults.taken.push_back(path);
}

}  // namespace

// The calls themselves, in place of the C library's for this test program.
extern "C" int close(int fd) {
  const long result = syscall(SYS_close, fd);
  if (fd >= 0 && fd == g_faults.close_fails_for) {
    g_faults.close_fails_for = -1;
    errno = EDQUOT;
    return -1;
  }
  return static_cast<int>(result);
}

extern "C" int openat(int dir, const char* path, int flags, ...) {
  mode_t mode = 0;
  if (__OPEN_NEEDS_MODE(flags)) {
    va_list args;
    va_start(args, flags);
    mode = va_arg(args, mode_t);
    va_end(args);
  }
  if ((flags & O_CREAT) && is_hidden(path) && g_faults.names_taken > 0) {
    --g_faults.names_taken;
    take(dir, path);
    if (flags & O_EXCL) {
      errno = EEXIST;
      return -1;
    }
  }
  return static_cast<int>(syscall(SYS_openat, dir, path, flags, mode));
}

extern "C" int linkat(int from_dir, const char* from, int dir, const char* path, int flags) {
  if (is_hidden(path) && g_faults.names_taken > 0) {
    --g_faults.names_taken;
    take(dir, path);
    errno = EEXIST;
    return -1;
  }
  return static_cast<int>(syscall(SYS_linkat, from_dir, from, dir, path, flags));
}

namespace {

namespace fs = std::filesystem;
using platform::AtomicFile;
using testing_support::Slurp;
using testing_support::TempDir;

// The names in dir, sorted.
std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

struct Way {
  const char* name;
  AtomicFile::Temporary temporary;
};
// Without a name until commit (this machine's file systems allow it), and
// under a hidden name, as where they do not.
const Way kWays[] = {{"unnamed until committed", AtomicFile::kUnnamedWhereAllowed},
                     {"under a hidden name", AtomicFile::kAlwaysNamed}};

// A close that fails (space a file system reserves only then) fails the
// commit with its reason, and leaves under the name what was there.
TEST(AtomicFile, ACloseThatFailsLeavesWhatWasThere) {
  for (const Way& way : kWays)
    for (const bool earlier : {false, true}) {
      SCOPED_TRACE(std::string(way.name) + (earlier ? ", over an earlier file" : ", a new file"));
      const TempDir tmp;
      const std::string path = tmp / "out.csv";
      if (earlier) std::ofstream(path) << "earlier";
      AtomicFile file;
      std::string error;
      ASSERT_TRUE(file.prepare(path, AtomicFile::kAsWritten, &error, way.temporary)) << error;
      ASSERT_TRUE(file.begin(&error)) << error;
      ASSERT_TRUE(file.write("new", 3, &error)) << error;
      g_faults.close_fails_for = file.fd();
      EXPECT_FALSE(file.commit(&error));
      g_faults.close_fails_for = -1;
      EXPECT_EQ(error, "Cannot write " + path + ": " + std::strerror(EDQUOT));
      EXPECT_EQ(Names(tmp.path()),
                earlier ? std::vector<std::string>{"out.csv"} : std::vector<std::string>{});
      if (earlier) {
        EXPECT_EQ(Slurp(path), "earlier");
      }
    }
}

// A hidden name another has taken meanwhile is left to them: the next
// name is tried, the file arrives whole, and the fault path, which removes
// what is unfinished, removes nothing of theirs.
TEST(AtomicFile, ATakenNameIsLeftAndAnotherTried) {
  for (const Way& way : kWays)
    for (const bool earlier : {false, true}) {
      SCOPED_TRACE(std::string(way.name) + (earlier ? ", over an earlier file" : ", a new file"));
      const TempDir tmp;
      const std::string path = tmp / "run.gif";
      if (earlier) std::ofstream(path) << "earlier";
      g_faults.taken.clear();
      g_faults.names_taken = 3;
      AtomicFile file;
      std::string error;
      ASSERT_TRUE(file.prepare(path, AtomicFile::kAsWritten, &error, way.temporary)) << error;
      ASSERT_TRUE(file.begin(&error)) << error;
      ASSERT_TRUE(file.write("whole", 5, &error)) << error;
      ASSERT_TRUE(file.commit(&error)) << error;
      g_faults.names_taken = 0;
      AtomicFile::at_fault();
      EXPECT_EQ(Slurp(path), "whole");
      // Where a hidden name was needed, three were found taken.
      const bool hidden = way.temporary == AtomicFile::kAlwaysNamed || earlier;
      ASSERT_EQ(g_faults.taken.size(), hidden ? 3u : 0u);
      for (const std::string& name : g_faults.taken) EXPECT_EQ(Slurp(name), "another's") << name;
      EXPECT_EQ(Names(tmp.path()).size(), 1 + g_faults.taken.size());
    }
}

// A pipe's reader with nothing waiting reads nothing, at once.
std::string Available(int fd) {
  std::string got;
  char buffer[256];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) got.append(buffer, n);
  return got;
}

// A stream given everything at commit gets nothing before, all of it then,
// and nothing at all when discarded (nor later, from a stream after it); one
// given each write as it comes has it at once.
TEST(AtomicFile, AStreamIsGivenWhatItsKindAsks) {
  int pipe[2];
  ASSERT_EQ(::pipe2(pipe, O_NONBLOCK), 0);
  const std::string path = "/dev/fd/" + std::to_string(pipe[1]);
  std::string error;
  {
    AtomicFile whole;
    ASSERT_TRUE(whole.prepare(path, AtomicFile::kWholeAtCommit, &error)) << error;
    ASSERT_TRUE(whole.streams());
    ASSERT_TRUE(whole.write("dropped", 7, &error)) << error;
    whole.discard();
    ASSERT_TRUE(whole.prepare(path, AtomicFile::kWholeAtCommit, &error)) << error;
    ASSERT_TRUE(whole.write("GIF", 3, &error) && whole.write("89a", 3, &error)) << error;
    EXPECT_EQ(Available(pipe[0]), "");
    ASSERT_TRUE(whole.commit(&error)) << error;
    EXPECT_EQ(Available(pipe[0]), "GIF89a");
  }
  {
    AtomicFile lines;
    ASSERT_TRUE(lines.prepare(path, AtomicFile::kAsWritten, &error)) << error;
    ASSERT_TRUE(lines.write("a line\n", 7, &error)) << error;
    EXPECT_EQ(Available(pipe[0]), "a line\n");
    lines.discard();
  }
  ::close(pipe[0]);
  ::close(pipe[1]);
}

// What is under the name already: a file, also one with a second name,
// is replaced and not written into; a link to a file is replaced and what
// it leads to left alone; a link to a device or FIFO is refused.
TEST(AtomicFile, WhatIsThereIsReplacedNotFollowed) {
  for (const Way& way : kWays) {
    SCOPED_TRACE(way.name);
    const TempDir tmp;
    std::ofstream(tmp / "kept") << "kept";
    ASSERT_EQ(::link((tmp / "kept").c_str(), (tmp / "hard").c_str()), 0);
    fs::create_symlink(tmp / "target", tmp / "soft");
    std::ofstream(tmp / "target") << "target";
    fs::create_symlink("/dev/null", tmp / "device");
    for (const char* name : {"hard", "soft"}) {
      SCOPED_TRACE(name);
      AtomicFile file;
      std::string error;
      ASSERT_TRUE(file.prepare(tmp / name, AtomicFile::kAsWritten, &error, way.temporary)) << error;
      ASSERT_TRUE(file.begin(&error) && file.write("new", 3, &error) && file.commit(&error))
          << error;
      EXPECT_FALSE(fs::is_symlink(tmp / name));
      EXPECT_EQ(Slurp(tmp / name), "new");
    }
    EXPECT_EQ(Slurp(tmp / "kept"), "kept");
    EXPECT_EQ(Slurp(tmp / "target"), "target");
    AtomicFile device;
    std::string error;
    EXPECT_FALSE(device.prepare(tmp / "device", AtomicFile::kAsWritten, &error, way.temporary));
    EXPECT_EQ(error, "Cannot write " + tmp / "device" +
                         ": a link to a device or FIFO is neither followed nor replaced (name "
                         "the device itself, or - for standard output)");
    EXPECT_EQ(Names(tmp.path()),
              (std::vector<std::string>{"device", "hard", "kept", "soft", "target"}));
  }
}

}  // namespace
