#include "atomic_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <random>

#include "system/printable.h"
#include "system/write_all.h"

namespace platform {

namespace {

// Hidden and unlike any final name, so a cleanup of final names never
// mistakes one for a finished file.
std::string random_temp_name(const std::string& name, std::minstd_rand* next) {
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>((*next)()));
  return directory_of(name) + "/." + name_of(name) + ".tmp-" + suffix;
}

std::string proc_fd(int fd) {
  return "/proc/self/fd/" + std::to_string(fd);
}

// The names a signal handler removes, each in its directory: plain data,
// each slot published only once its name is whole.
struct Slot {
  volatile sig_atomic_t used;
  int dir;
  char name[PATH_MAX];
};
Slot g_slots[16];

int note_temporary(int dir, const std::string& name) {
  if (name.size() >= sizeof g_slots[0].name) return -1;
  for (int i = 0; i < static_cast<int>(sizeof g_slots / sizeof *g_slots); ++i) {
    Slot& slot = g_slots[i];
    if (slot.used) continue;
    slot.dir = dir;
    std::memcpy(slot.name, name.c_str(), name.size() + 1);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    slot.used = 1;
    return i;
  }
  return -1;
}

void forget(int* slot) {
  if (*slot >= 0) g_slots[*slot].used = 0;
  *slot = -1;
}

// Tries hidden names beside name (in dir) until `make` takes one (returns
// 0) or fails for another reason than the name being taken (its errno,
// returned). Each name is kept for the fault path before it exists.
template <typename Make>
int claim_hidden_name(int dir, const std::string& name, std::string* temp, int* slot, Make make) {
  std::random_device seed;
  std::minstd_rand next(seed());
  int err = EEXIST;
  for (int attempt = 0; attempt < 100 && err == EEXIST; ++attempt) {
    *temp = random_temp_name(name, &next);
    *slot = note_temporary(dir, *temp);
    err = make(*temp);
    if (err == 0) return 0;
    forget(slot);
  }
  temp->clear();
  return err;
}

// The files a way out that cannot finish the run ends as they are (see
// keep_at_fault), each with the end to give it: plain data for a signal
// handler, each entry published once whole and each end by its index.
struct KeptEnd {
  size_t length;     // what of the file is whole
  const void* tail;  // and what follows it then
  size_t tail_size;
};
struct Kept {
  volatile sig_atomic_t used;
  volatile sig_atomic_t end;  // 1 or 2, the one of ends that holds; 0 for none
  int ends_given;             // 0, 1 or 2: the other end is the one before it once 2
  int fd, dir;
  char self[32];         // /proc/self/fd/N: an unnamed file is linked by it
  char name[PATH_MAX];   // the final name
  char temp[PATH_MAX];   // the hidden name; empty for an unnamed file
  char spare[PATH_MAX];  // a hidden name for an unnamed file whose final name is taken
  KeptEnd ends[2];
};
Kept g_kept[4];

bool fits(const std::string& name) {
  return name.size() < PATH_MAX;
}

// Async-signal-safe: the kept file cut to its end's length, given its tail,
// and its name, as commit would have.
void end_kept(Kept& kept) {
  const KeptEnd& end = kept.ends[kept.end - 1];
  if (::ftruncate(kept.fd, static_cast<off_t>(end.length)) != 0 ||
      ::lseek(kept.fd, static_cast<off_t>(end.length), SEEK_SET) < 0 ||
      write_all(kept.fd, end.tail, end.tail_size) != 0)
    return;
  if (kept.temp[0] != '\0') {
    ::renameat(kept.dir, kept.temp, kept.dir, kept.name);
    return;
  }
  if (::linkat(AT_FDCWD, kept.self, kept.dir, kept.name, AT_SYMLINK_FOLLOW) == 0 || errno != EEXIST)
    return;
  // linkat cannot replace: the spare hidden name, then the rename; another
  // spare where that one is taken.
  char* last = kept.spare + std::strlen(kept.spare) - 1;
  for (int attempt = 0; attempt < 16; ++attempt, *last = "0123456789abcdef"[attempt]) {
    if (::linkat(AT_FDCWD, kept.self, kept.dir, kept.spare, AT_SYMLINK_FOLLOW) == 0) {
      ::renameat(kept.dir, kept.spare, kept.dir, kept.name);
      return;
    }
    if (errno != EEXIST) return;
  }
}

}  // namespace

AtomicFile::~AtomicFile() {
  discard();
}

void AtomicFile::at_fault() {
  // The kept first: a hidden name renamed into place is no temporary left.
  for (Kept& kept : g_kept)
    if (kept.used && kept.end) end_kept(kept);
  for (const Slot& slot : g_slots)
    if (slot.used) ::unlinkat(slot.dir, slot.name, 0);
}

void AtomicFile::keep_at_fault(size_t length, const void* tail, size_t tail_size) {
  if (state_ != State::kUnnamed && state_ != State::kNamed) return;
  if (kept_ < 0) {
    const int n = static_cast<int>(sizeof g_kept / sizeof *g_kept);
    for (int i = 0; i < n && kept_ < 0; ++i)
      if (!g_kept[i].used) kept_ = i;
    std::random_device seed;
    std::minstd_rand next(seed());
    const std::string spare = random_temp_name(name_, &next), self = proc_fd(fd_);
    if (kept_ < 0 || !fits(name_) || !fits(temp_) || !fits(spare) || self.size() >= 32) {
      kept_ = -1;
      return;
    }
    Kept& kept = g_kept[kept_];
    kept.end = 0;
    kept.ends_given = 0;
    kept.fd = fd_;
    kept.dir = dir_;
    std::memcpy(kept.self, self.c_str(), self.size() + 1);
    std::memcpy(kept.name, name_.c_str(), name_.size() + 1);
    std::memcpy(kept.temp, temp_.c_str(), temp_.size() + 1);
    std::memcpy(kept.spare, spare.c_str(), spare.size() + 1);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    kept.used = 1;
  }
  Kept& kept = g_kept[kept_];
  const int next = kept.end == 1 ? 2 : 1;
  kept.ends[next - 1] = {length, tail, tail_size};
  std::atomic_signal_fence(std::memory_order_seq_cst);
  kept.end = next;
  if (kept.ends_given < 2) ++kept.ends_given;
}

bool AtomicFile::commit_as_kept(std::string* error) {
  if (kept_ < 0 || g_kept[kept_].end == 0) return fail(EBADF, error);
  const Kept& kept = g_kept[kept_];
  // The end given last, else (a full disk takes no more than it had) the
  // one before it.
  const KeptEnd ends[] = {kept.ends[kept.end - 1], kept.ends[2 - kept.end]};
  int err = 0;
  for (int i = 0; i < kept.ends_given; ++i) {
    const KeptEnd& end = ends[i];
    if (::ftruncate(fd_, static_cast<off_t>(end.length)) != 0 ||
        ::lseek(fd_, static_cast<off_t>(end.length), SEEK_SET) < 0)
      err = errno;
    else
      err = write_all(fd_, end.tail, end.tail_size);
    if (err == 0) {
      size_ = end.length + end.tail_size;
      return commit(error);
    }
  }
  discard();
  return fail(err, error);
}

void AtomicFile::forget_kept() {
  if (kept_ >= 0) g_kept[kept_].used = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  kept_ = -1;
}

bool AtomicFile::fail(int err, std::string* error) {
  if (error) *error = "Cannot write " + printable_whole(path_) + ": " + std::strerror(err);
  return false;
}

bool AtomicFile::open(const std::string& path, std::string* error) {
  discard();
  path_ = name_ = path;
  dir_ = AT_FDCWD;
  return create(error);
}

bool AtomicFile::open_in(int dir, const std::string& name, const std::string& path,
                         std::string* error) {
  discard();
  path_ = path;
  name_ = name;
  dir_ = dir;
  temporary_ = kUnnamedWhereAllowed;
  return create(error);
}

bool AtomicFile::prepare(const std::string& path, Stream stream, std::string* error,
                         Temporary temporary) {
  discard();
  path_ = name_ = path;
  dir_ = AT_FDCWD;
  given_ = stream;
  temporary_ = temporary;
  int given;
  if (names_a_descriptor(path, &given)) return take_descriptor(given, error);
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0) {
    const Found found = take_what_is_there(st, error);
    if (found != Found::kFileToReplace) return found == Found::kStream;
  } else if (errno != ENOENT) {
    return fail(errno, error);
  }
  // A file to replace: its directory must take a new file; none is left.
  if (!create(error)) return false;
  discard_temp();
  state_ = State::kChecked;
  return true;
}

bool AtomicFile::take_descriptor(int given, std::string* error) {
  const int flags = ::fcntl(given, F_GETFL);
  if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) return fail(EBADF, error);
  fd_ = ::fcntl(given, F_DUPFD_CLOEXEC, 3);
  if (fd_ < 0) return fail(errno, error);
  state_ = State::kStream;
  return true;
}

AtomicFile::Found AtomicFile::take_what_is_there(const struct stat& st, std::string* error) {
  struct stat target;
  if (S_ISLNK(st.st_mode)) {
    // A link planted in a shared directory must not lead a run onto a disk
    // or a terminal; one to a file (or to nothing) is replaced as ever.
    if (::stat(path_.c_str(), &target) == 0 && !S_ISREG(target.st_mode) &&
        !S_ISDIR(target.st_mode)) {
      if (error)
        *error = "Cannot write " + printable_whole(path_) +
                 ": a link to a device or FIFO is neither followed nor replaced (name the "
                 "device itself, or - for standard output)";
      return Found::kRefused;
    }
    return Found::kFileToReplace;
  }
  if (S_ISDIR(st.st_mode)) return fail(EISDIR, error), Found::kRefused;
  if (is_stream_node(st.st_mode)) {
    int fd;
    do fd = ::open(path_.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return fail(errno, error), Found::kRefused;
    if (::fstat(fd, &target) == 0 && is_stream_node(target.st_mode)) {
      fd_ = fd;
      state_ = State::kStream;
      return Found::kStream;
    }
    // Swapped for something else meanwhile: written as a file, as any.
    ::close(fd);
    return Found::kFileToReplace;
  }
  if (!S_ISREG(st.st_mode)) {
    if (error)
      *error =
          "Cannot write " + printable_whole(path_) + ": not a file, a FIFO or a character device";
    return Found::kRefused;
  }
  return Found::kFileToReplace;
}

bool AtomicFile::begin(std::string* error) {
  if (state_ == State::kNone) return fail(EBADF, error);
  return state_ != State::kChecked || create(error);
}

bool AtomicFile::create(std::string* error) {
  if (temporary_ == kUnnamedWhereAllowed) {
    const int fd =
        ::openat(dir_, directory_of(name_).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
    if (fd >= 0) {
      // It gets its name through /proc at commit.
      if (::access(proc_fd(fd).c_str(), F_OK) == 0) {
        fd_ = fd;
        state_ = State::kUnnamed;
        return true;
      }
      ::close(fd);
    } else if (!has_no_unnamed_files(errno)) {
      return fail(errno, error);
    }
  }
  const int err = claim_hidden_name(dir_, name_, &temp_, &slot_, [&](const std::string& temp) {
    fd_ = ::openat(dir_, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    return fd_ >= 0 ? 0 : errno;
  });
  if (err != 0) return fail_to_create(err, error);
  state_ = State::kNamed;
  return true;
}

bool AtomicFile::fail_to_create(int err, std::string* error) {
  // A directory that is there and still says no such file takes none
  // (/proc's, which hold links to open files).
  struct stat st;
  if (err == ENOENT && ::fstatat(dir_, directory_of(name_).c_str(), &st, 0) == 0 &&
      S_ISDIR(st.st_mode)) {
    if (error)
      *error = "Cannot write " + printable_whole(path_) + ": no new file can be made in " +
               printable_whole(directory_of(path_));
    return false;
  }
  return fail(err, error);
}

void AtomicFile::discard_temp() {
  forget_kept();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  state_ = State::kNone;
  if (!temp_.empty()) ::unlinkat(dir_, temp_.c_str(), 0);
  forget(&slot_);
  temp_.clear();
}

bool AtomicFile::write(const void* data, size_t size, std::string* error) {
  if (state_ == State::kStream && given_ == kWholeAtCommit) {
    held_.append(static_cast<const char*>(data), size);
    size_ += size;
    return true;
  }
  const int err = write_all(fd_, data, size);
  if (err != 0) return fail(err, error);
  size_ += size;
  return true;
}

bool AtomicFile::commit(std::string* error) {
  if (!is_open()) return fail(EBADF, error);
  // From here commit ends the file itself; a fault meanwhile removes it.
  forget_kept();
  if (state_ == State::kStream) return commit_stream(error);
  if (state_ == State::kUnnamed) {
    const Linked linked = link_unnamed(error);
    if (linked != Linked::kHidden) return linked == Linked::kInPlace;
  }
  return rename_named(error);
}

bool AtomicFile::commit_stream(std::string* error) {
  const int err = write_all(fd_, held_.data(), held_.size());
  held_.clear();
  ::close(fd_);
  fd_ = -1;
  state_ = State::kNone;
  return err == 0 || fail(err, error);
}

AtomicFile::Linked AtomicFile::link_unnamed(std::string* error) {
  // Where nothing is there yet the file takes its name at once and never
  // has another.
  const std::string self = proc_fd(fd_);
  if (::linkat(AT_FDCWD, self.c_str(), dir_, name_.c_str(), AT_SYMLINK_FOLLOW) == 0) {
    state_ = State::kNone;
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) {
      const int err = errno;
      ::unlinkat(dir_, name_.c_str(), 0);
      return fail(err, error), Linked::kFailed;
    }
    return Linked::kInPlace;
  }
  int err = errno;
  if (err == EEXIST) {
    // linkat cannot replace: a hidden name first, then the rename over path.
    err = claim_hidden_name(dir_, name_, &temp_, &slot_, [&](const std::string& temp) {
      return ::linkat(AT_FDCWD, self.c_str(), dir_, temp.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0
                                                                                          : errno;
    });
  }
  if (err != 0) {
    discard_temp();
    return fail(err, error), Linked::kFailed;
  }
  state_ = State::kNamed;
  return Linked::kHidden;
}

bool AtomicFile::rename_named(std::string* error) {
  const int fd = fd_;
  fd_ = -1;
  // Space that a file system only reserves at close (NFS, quotas) fails there.
  int err = 0;
  if (::close(fd) != 0 && errno != EINTR)
    err = errno;
  else if (::renameat(dir_, temp_.c_str(), dir_, name_.c_str()) != 0)
    err = errno;
  if (err != 0) {
    discard_temp();
    return fail(err, error);
  }
  forget(&slot_);
  temp_.clear();
  state_ = State::kNone;
  return true;
}

void AtomicFile::discard() {
  discard_temp();
  held_.clear();
  size_ = 0;
  given_ = kAsWritten;
}

}  // namespace platform
