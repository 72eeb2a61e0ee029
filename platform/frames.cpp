#include "frames.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "atomic_file.h"
#include "png_encode.h"
#include "printable.h"
#include "screen.h"

namespace platform {
namespace {

std::string cannot_write(const std::string& dir, int err) {
  return "Cannot write frames to " + printable_whole(dir) + ": " + std::strerror(err);
}

// Every missing directory on the way is created (and listed in *created);
// existing ones are fine.
int make_dirs(const std::string& dir, std::vector<std::string>* created) {
  for (size_t pos = 1; pos <= dir.size(); ++pos) {
    if (pos != dir.size() && dir[pos] != '/') continue;
    const std::string part = dir.substr(0, pos);
    if (::mkdir(part.c_str(), 0777) == 0)
      created->push_back(part);
    else if (errno != EEXIST)
      return errno;
  }
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) return ENOTDIR;
  return 0;
}

// Whether a file can be made in dir, leaving none there.
int probe(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
  if (fd >= 0) {
    ::close(fd);
    return 0;
  }
  if (!has_no_unnamed_files(errno)) return errno;
  std::string name = dir + "/.frame-XXXXXX";
  fd = ::mkstemp(&name[0]);
  if (fd < 0) return errno;
  ::close(fd);
  ::unlink(name.c_str());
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

bool FrameDir::lock(const std::string& dir, int scale, std::string* error) {
  release();
  dir_ = dir;
  scale_ = scale;
  written_ = 0;
  int err = make_dirs(dir, &created_);
  if (err == 0) {
    lock_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lock_ < 0) err = errno;
  }
  // The lock is the directory's own, so nothing is left in it; a file
  // system that cannot lock does without.
  if (err == 0 && ::flock(lock_, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    *error = "Cannot write frames to " + printable_whole(dir) +
             ": another run is writing its frames there";
    release();
    return false;
  }
  if (err == 0) err = probe(dir);
  if (err != 0) {
    *error = cannot_write(dir, err);
    release();
    return false;
  }
  return true;
}

void FrameDir::release() {
  if (lock_ >= 0) ::close(lock_);
  lock_ = -1;
  for (auto it = created_.rbegin(); it != created_.rend(); ++it) ::rmdir(it->c_str());
  created_.clear();
}

bool FrameDir::start(std::string* error) {
  if (!remove_frames(dir_, error)) return false;
  created_.clear();
  return true;
}

bool FrameDir::add(const uint8_t* pixels, std::string* error) {
  return write_png(frame_path(dir_, ++written_), pixels, scale_, error);
}

std::string frame_path(const std::string& dir, int number) {
  char name[32];
  std::snprintf(name, sizeof name, "frame-%04d.png", number);
  return dir + "/" + name;
}

bool remove_frames(const std::string& dir, std::string* error) {
  DIR* listing = ::opendir(dir.c_str());
  if (listing == nullptr) {
    *error = cannot_write(dir, errno);
    return false;
  }
  bool ok = true;
  while (const dirent* entry = ::readdir(listing)) {
    if (!is_frame_name(entry->d_name)) continue;
    const std::string path = dir + "/" + entry->d_name;
    // Removing a link under a frame's name leaves what it points to alone;
    // a directory so named is not a frame.
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
      *error =
          "Cannot remove the earlier frame " + printable_whole(path) + ": " + std::strerror(errno);
      ok = false;
      break;
    }
  }
  ::closedir(listing);
  return ok;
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

bool write_png(const std::string& path, const uint8_t* pixels, int scale, std::string* error) {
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
  return file.open(path, error) && file.write(bytes.data(), bytes.size(), error) &&
         file.commit(error);
}

}  // namespace platform
