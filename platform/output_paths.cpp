// Whether two outputs are one file. Paths are told apart by where they lead:
// the descriptor a stream's name stands for, what exists there, else the
// path made plain; streams by what their descriptors are open on.
#include "output_paths.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <utility>
#include <vector>

#include "frames.h"
#include "printable.h"

namespace platform {
namespace outputs {
namespace {

std::string quoted(const std::string& value) {
  return "\"" + printable(value) + "\"";
}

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

// A file's place: its directory's and its name, or the stream it is.
std::string file_place(const std::string& path) {
  int fd;
  if (names_a_descriptor(path, &fd)) return place(path);
  return place(directory_of(path)) + " / " + name_of(path);
}

}  // namespace

std::string clash(const Settings& s) {
  if (!s.record.empty() && !s.trace.empty() && file_place(s.record) == file_place(s.trace))
    return "--record and --trace name the same file (" + quoted(s.record) + ", " + quoted(s.trace) +
           "); give each its own";
  if (s.frames.empty()) return {};
  const std::string frames = place(s.frames);
  for (const auto& [option, path] :
       {std::pair<const char*, const std::string&>{"record", s.record}, {"trace", s.trace}}) {
    int fd;
    if (path.empty() || names_a_descriptor(path, &fd)) continue;
    if (place(path) == frames)
      return std::string("--") + option + " names the --frames directory (" + quoted(path) +
             "); give it a file of its own";
    if (place(directory_of(path)) == frames && is_frame_name(name_of(path).c_str()))
      return std::string("--") + option + " names one of the files --frames writes (" +
             quoted(path) + "); give it a file of its own";
  }
  return {};
}

bool streams_into(int fd, std::initializer_list<const AtomicFile*> files) {
  struct stat target;
  if (::fstat(fd, &target) != 0) return false;
  for (const AtomicFile* file : files) {
    struct stat st;
    if (!file || !file->streams() || ::fstat(file->fd(), &st) != 0) continue;
    if (st.st_dev == target.st_dev && st.st_ino == target.st_ino) return true;
    // /dev/tty is whichever terminal the process has.
    if (S_ISCHR(st.st_mode) && st.st_rdev == makedev(5, 0) && ::isatty(fd)) return true;
  }
  return false;
}

}  // namespace outputs
}  // namespace platform
