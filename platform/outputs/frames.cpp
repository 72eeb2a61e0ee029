#include "frames.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "png_encode.h"
#include "screen/screen.h"
#include "settings/output_paths.h"
#include "system/atomic_file.h"
#include "system/printable.h"

namespace platform {
namespace {

std::string cannot_write(const std::string& dir, int err) {
  return "Cannot write frames to " + printable_whole(dir) + ": " + std::strerror(err);
}

// Every missing directory on the way is created (the length of each, in
// *made); existing ones are fine.
int make_dirs(const std::string& dir, std::vector<size_t>* made) {
  for (size_t pos = 1; pos <= dir.size(); ++pos) {
    if (pos != dir.size() && dir[pos] != '/') continue;
    const std::string part = dir.substr(0, pos);
    if (::mkdir(part.c_str(), 0777) == 0)
      made->push_back(pos);
    else if (errno != EEXIST)
      return errno;
  }
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) return ENOTDIR;
  return 0;
}

// Whether a file can be made in the directory open as dir, leaving none
// there.
int probe(int dir) {
  int fd = ::openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
  if (fd >= 0) {
    ::close(fd);
    return 0;
  }
  if (!has_no_unnamed_files(errno)) return errno;
  char name[32];
  std::snprintf(name, sizeof name, ".frame-probe-%08x", static_cast<unsigned>(::getpid()));
  fd = ::openat(dir, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  ::close(fd);
  ::unlinkat(dir, name, 0);
  return 0;
}

// Screens are mostly runs of one colour: eight pixels like the eight before
// them are not looked at again.
constexpr size_t kRun = 8;

uint64_t eight(const uint8_t* pixels) {
  uint64_t word;
  std::memcpy(&word, pixels, sizeof word);
  return word;
}

// The set of colours used, one bit each.
unsigned colours_used(const uint8_t* pixels, size_t count) {
  unsigned used = 0;
  uint64_t last = 0;
  bool seen = false;
  for (size_t i = 0; i < count; i += kRun) {
    const uint64_t word = eight(pixels + i);
    if (seen && word == last) continue;
    last = word;
    seen = true;
    for (size_t k = 0; k < kRun; ++k) used |= 1u << (pixels[i + k] & (kColors - 1));
  }
  return used;
}

// Palette entries, depth bits each, from the high bits of each byte down:
// eight pixels make depth bytes.
template <int depth>
void pack(const uint8_t* pixels, size_t count, const uint8_t* entry, uint8_t* out) {
  constexpr int per_byte = 8 / depth;
  uint64_t last = 0;
  for (size_t i = 0; i < count; i += kRun, out += depth) {
    const uint64_t word = eight(pixels + i);
    if (i > 0 && word == last) {
      std::memcpy(out, out - depth, depth);
      continue;
    }
    last = word;
    for (int b = 0; b < depth; ++b) {
      unsigned byte = 0;
      for (int k = 0; k < per_byte; ++k)
        byte = byte << depth | entry[pixels[i + b * per_byte + k] & (kColors - 1)];
      out[b] = static_cast<uint8_t>(byte);
    }
  }
}

}  // namespace

namespace {

// The directories a run made, for a signal before its first picture: the
// deepest one's path and the length of each made, shallowest first. Plain
// data, published once whole.
char g_made_path[PATH_MAX];
size_t g_made_lengths[PATH_MAX / 2];
volatile sig_atomic_t g_made_count = 0;

void publish_made(const std::string& dir, const std::vector<size_t>& lengths) {
  g_made_count = 0;
  if (lengths.empty() || dir.size() >= sizeof g_made_path) return;
  std::memcpy(g_made_path, dir.c_str(), dir.size() + 1);
  std::copy(lengths.begin(), lengths.end(), g_made_lengths);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_made_count = static_cast<sig_atomic_t>(lengths.size());
}

// Why the earlier frame `name`, found as st in the directory open as dir
// (found as dir_st), cannot be removed by this process; 0 when it can.
int cannot_remove(int dir, const struct stat& dir_st, const char* name, const struct stat& st) {
  const uid_t self = ::geteuid();
  // In a shared directory (sticky, as /tmp is) only a file's owner, the
  // directory's or root may remove it.
  if ((dir_st.st_mode & S_ISVTX) && self != 0 && st.st_uid != self && dir_st.st_uid != self)
    return EPERM;
  int flags = 0;
  if (::ioctl(dir, FS_IOC_GETFLAGS, &flags) == 0 && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)))
    return EPERM;
  if (!S_ISREG(st.st_mode)) return 0;
  const int fd = ::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return 0;
  flags = 0;
  const bool fixed =
      ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL));
  ::close(fd);
  return fixed ? EPERM : 0;
}

}  // namespace

bool FrameDir::lock(const std::string& dir, int scale, int digits, std::string* error) {
  release();
  dir_ = dir;
  scale_ = scale;
  digits_ = digits;
  written_ = 0;
  int err = make_dirs(dir, &made_);
  publish_made(dir_, made_);
  if (err == 0) {
    lock_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lock_ < 0) err = errno;
  }
  // The lock is the directory's own, so nothing is left in it; a file
  // system that cannot lock does without. The frames are written through
  // the descriptor locked, so that the directory moved and another made
  // under its name is no longer this run's.
  if (err == 0 && ::flock(lock_, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    *error = "Cannot write frames to " + printable_whole(dir) +
             ": another run is writing its frames there";
    release();
    return false;
  }
  if (err == 0) err = probe(lock_);
  if (err != 0) {
    *error = cannot_write(dir, err);
    release();
    return false;
  }
  // What would stop the run at one of its frames is said now.
  if (!earlier_frames(false, error)) {
    release();
    return false;
  }
  return true;
}

void FrameDir::release() {
  if (lock_ >= 0) ::close(lock_);
  lock_ = -1;
  for (auto it = made_.rbegin(); it != made_.rend(); ++it) ::rmdir(dir_.substr(0, *it).c_str());
  made_.clear();
  publish_made(dir_, made_);
}

void FrameDir::remove_made_directories() {
  const int count = g_made_count;
  g_made_count = 0;
  if (count <= 0) return;
  char path[PATH_MAX];
  std::memcpy(path, g_made_path, sizeof path);
  for (int i = count - 1; i >= 0; --i) {
    path[g_made_lengths[i]] = '\0';
    if (::rmdir(path) != 0) return;
  }
}

bool FrameDir::earlier_frames(bool remove, std::string* error) {
  struct stat dir_st;
  if (::fstat(lock_, &dir_st) != 0) {
    *error = cannot_write(dir_, errno);
    return false;
  }
  std::vector<std::string> names;
  for (const std::string& name : frame_names_in(lock_)) {
    struct stat st;
    if (::fstatat(lock_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    const std::string path = printable_whole(dir_ + "/" + name);
    // The run could not write that frame.
    if (S_ISDIR(st.st_mode)) {
      *error = "Cannot write " + path + ": " + std::strerror(EISDIR);
      return false;
    }
    if (const int err = cannot_remove(lock_, dir_st, name.c_str(), st)) {
      *error = "Cannot remove the earlier frame " + path + ": " + std::strerror(err);
      return false;
    }
    names.push_back(name);
  }
  if (!remove) return true;
  // Removing a link under a frame's name leaves what it points to alone.
  for (const std::string& name : names) {
    if (::unlinkat(lock_, name.c_str(), 0) != 0 && errno != ENOENT) {
      *error = "Cannot remove the earlier frame " + printable_whole(dir_ + "/" + name) + ": " +
               std::strerror(errno);
      return false;
    }
  }
  return true;
}

bool FrameDir::start(std::string* error) {
  if (!earlier_frames(true, error)) return false;
  made_.clear();
  publish_made(dir_, made_);
  return true;
}

bool FrameDir::add(const uint8_t* pixels, std::string* error) {
  const std::string name = frame_name(++written_, digits_), path = dir_ + "/" + name;
  if (const char* why = moved()) {
    *error = "Cannot write " + printable_whole(path) + ": " + why;
    return false;
  }
  return write_png(lock_, name, path, pixels, scale_, error);
}

const char* FrameDir::moved() const {
  struct stat now, locked;
  if (::stat(dir_.c_str(), &now) != 0) return std::strerror(errno);
  if (!S_ISDIR(now.st_mode)) return std::strerror(ENOTDIR);
  if (::fstat(lock_, &locked) != 0) return std::strerror(errno);
  if (now.st_dev != locked.st_dev || now.st_ino != locked.st_ino)
    return "another directory has taken its place";
  return nullptr;
}

namespace {

// Each pixel a square of scale x scale.
std::vector<uint8_t> enlarged(const uint8_t* pixels, int scale) {
  const size_t width = static_cast<size_t>(kScreenWidth) * scale;
  std::vector<uint8_t> out(width * kScreenHeight * scale);
  uint8_t* to = out.data();
  for (int y = 0; y < kScreenHeight; ++y) {
    const uint8_t* from = pixels + static_cast<size_t>(y) * kScreenWidth;
    for (int x = 0; x < kScreenWidth; ++x, to += scale) std::memset(to, from[x], scale);
    for (int copy = 1; copy < scale; ++copy, to += width) std::memcpy(to, to - width, width);
  }
  return out;
}

}  // namespace

bool write_png(int dir, const std::string& name, const std::string& path, const uint8_t* pixels,
               int scale, std::string* error) {
  std::vector<uint8_t> large;
  if (scale > 1) {
    large = enlarged(pixels, scale);
    pixels = large.data();
  }
  const int width = kScreenWidth * scale, height = kScreenHeight * scale;
  const size_t count = static_cast<size_t>(width) * height;
  // The palette holds the colours used, in the screen's order.
  static_assert(kScreenWidth % kRun == 0, "rows of whole runs");
  const unsigned used = colours_used(pixels, count);
  Rgb palette[kColors];
  uint8_t entry[kColors] = {};
  int colors = 0;
  for (int c = 0; c < kColors; ++c) {
    if (!(used >> c & 1)) continue;
    entry[c] = static_cast<uint8_t>(colors);
    palette[colors++] = kPalette[c];
  }
  const int depth = colors <= 2 ? 1 : colors <= 4 ? 2 : 4;

  // Pixels packed from the high bits of each byte down (the screen's width
  // fills whole bytes at any depth).
  std::vector<uint8_t> packed(count * depth / 8);
  if (depth == 1)
    pack<1>(pixels, count, entry, packed.data());
  else if (depth == 2)
    pack<2>(pixels, count, entry, packed.data());
  else
    pack<4>(pixels, count, entry, packed.data());

  std::vector<uint8_t> bytes;
  std::string why;
  if (!encode_png(packed.data(), width * depth / 8, width, height, depth, palette, colors, false,
                  &bytes, &why)) {
    *error = "Cannot write " + printable_whole(path) + ": " + why;
    return false;
  }
  // Written beside the final name and renamed, so no one ever sees a partial
  // frame and a link under the frame's name is replaced, not followed.
  AtomicFile file;
  return file.open_in(dir, name, path, error) && file.write(bytes.data(), bytes.size(), error) &&
         file.commit(error);
}

bool write_png(const std::string& path, const uint8_t* pixels, int scale, std::string* error) {
  return write_png(AT_FDCWD, path, path, pixels, scale, error);
}

}  // namespace platform
