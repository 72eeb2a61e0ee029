// Whether two outputs are one file. Paths are told apart by where they lead:
// the descriptor a stream's name stands for, what exists there, else the
// path made plain; streams by what their descriptors are open on.
#include "output_paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <utility>
#include <vector>

#include "system/printable.h"

namespace platform {
namespace outputs {
namespace {

// The path made absolute and plain ("." and ".." taken away as written).
std::string plain(const std::string& path) {
  std::string absolute = path;
  if (path.empty() || path[0] != '/') {
    char cwd[4096];
    absolute = std::string(::getcwd(cwd, sizeof cwd) ? cwd : ".") + "/" + path;
  }
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= absolute.size()) {
    size_t end = absolute.find('/', start);
    if (end == std::string::npos) end = absolute.size();
    const std::string part = absolute.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string out;
  for (const std::string& part : parts) out += "/" + part;
  return out.empty() ? "/" : out;
}

// Where a path leads, to tell two outputs apart: the descriptor a stream's
// name stands for, what exists there, else the path itself.
std::string place(const std::string& path) {
  int fd;
  if (names_a_descriptor(path, &fd)) return "descriptor " + std::to_string(fd);
  struct stat st;
  if (::stat(path.c_str(), &st) == 0)
    return "inode " + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
  return "path " + plain(path);
}

// What an output is written into. A stream (a descriptor, a FIFO or a
// device named directly) is written into what it is open on; a file is
// replaced under its name, and what is there now is lost to the rename.
struct Target {
  bool stream = false;
  std::string place;   // a file's, or a descriptor not open
  bool known = false;  // node holds what the stream is, or the file now there
  struct stat node {};
};

Target target_of(const std::string& path) {
  Target t;
  int fd;
  if (names_a_descriptor(path, &fd)) {
    t.stream = true;
    t.place = place(path);
    t.known = ::fstat(fd, &t.node) == 0;
    return t;
  }
  const bool there = ::lstat(path.c_str(), &t.node) == 0;
  if (there && is_stream_node(t.node.st_mode)) {
    t.stream = t.known = true;
    return t;
  }
  // A file's place: its directory's and its name.
  t.place = place(directory_of(path)) + " / " + name_of(path);
  t.known = there && S_ISREG(t.node.st_mode);
  return t;
}

bool same_node(const struct stat& a, const struct stat& b) {
  if (a.st_dev == b.st_dev && a.st_ino == b.st_ino) return true;
  // Two nodes of one device.
  return S_ISCHR(a.st_mode) && S_ISCHR(b.st_mode) && a.st_rdev == b.st_rdev;
}

// Whether what one output writes, the other takes away or mixes into.
bool one_file(const Target& a, const Target& b) {
  if (!a.stream && !b.stream && a.place == b.place) return true;
  if (a.stream && b.stream && !a.known && !b.known && a.place == b.place) return true;
  // Two files under two names are two files, even if the names are links
  // to one: each name is replaced by a file of its own.
  if (!a.stream && !b.stream) return false;
  return a.known && b.known && same_node(a.node, b.node);
}

// The frame file in dir that node is, if any.
std::string frame_that_is(const std::string& dir, const struct stat& node) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string found;
  for (const std::string& name : frame_names_in(fd)) {
    struct stat st;
    if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && same_node(st, node)) {
      found = name;
      break;
    }
  }
  ::close(fd);
  return found;
}

}  // namespace

std::string clash(const Settings& s, const SetAs& set_as) {
  const std::string frames_as = set_as("frames"), record_as = set_as("record"),
                    trace_as = set_as("trace");
  if (!s.record.empty() && s.auto_ms > 0 && gif_delay_cs(s.auto_ms) > kGifLongestDelayCs)
    return set_as("auto") + " is longer than a picture of the GIF can last (655.35 seconds) with " +
           record_as + "; give it at most 655.35";
  if (!s.record.empty() && !s.trace.empty() && one_file(target_of(s.record), target_of(s.trace)))
    return record_as + " and " + trace_as + " name the same file (" + quoted(s.record) + ", " +
           quoted(s.trace) + "); give each its own";
  if (s.frames.empty()) return {};
  const std::string frames = place(s.frames);
  for (const auto& [option_as, path] :
       {std::pair<const std::string&, const std::string&>{record_as, s.record},
        {trace_as, s.trace}}) {
    if (path.empty()) continue;
    const Target target = target_of(path);
    if (target.stream) {
      // A stream into an earlier frame, which the run removes.
      const std::string frame = target.known ? frame_that_is(s.frames, target.node) : "";
      if (!frame.empty())
        return option_as + " writes into " + quoted(frame) + " of the " + frames_as +
               " directory, which the run removes (" + quoted(path) +
               "); give it a file of its own";
      continue;
    }
    if (place(path) == frames)
      return option_as + " names the " + frames_as + " directory (" + quoted(path) +
             "); give it a file of its own";
    if (place(directory_of(path)) == frames && is_frame_name(name_of(path).c_str()))
      return option_as + " names one of the files " + frames_as + " writes (" + quoted(path) +
             "); give it a file of its own";
  }
  return {};
}

bool streams_into(int fd, std::initializer_list<const AtomicFile*> files) {
  struct stat target;
  if (::fstat(fd, &target) != 0) return false;
  for (const AtomicFile* file : files) {
    struct stat st;
    if (!file || !file->streams() || ::fstat(file->fd(), &st) != 0) continue;
    if (same_node(st, target)) return true;
    // /dev/tty is whichever terminal the process has.
    if (S_ISCHR(st.st_mode) && st.st_rdev == makedev(5, 0) && ::isatty(fd)) return true;
  }
  return false;
}

}  // namespace outputs

std::vector<std::string> frame_names_in(int dir) {
  std::vector<std::string> names;
  const int fd = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* listing = fd >= 0 ? ::fdopendir(fd) : nullptr;
  if (listing == nullptr) {
    if (fd >= 0) ::close(fd);
    return names;
  }
  while (const dirent* entry = ::readdir(listing))
    if (is_frame_name(entry->d_name)) names.push_back(entry->d_name);
  ::closedir(listing);
  return names;
}

std::string frame_name(int number, int digits) {
  char name[40];
  std::snprintf(name, sizeof name, "frame-%0*d.png", digits, number);
  return name;
}

}  // namespace platform
