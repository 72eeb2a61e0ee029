/*
 * Builds a file under a random sibling name, then moves it to its final name in one rename. open()
 * picks the name and holds the descriptor, write() appends through it, and commit() or discard()
 * ends the attempt. fd_ and temp_ carry the state between calls: a non-empty temp_ means a file is
 * still to be unlinked.
 */
#include "atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "printable.h"

namespace platform {
namespace {

// The temporary file shares the target's directory because rename() cannot cross file systems.
// "out/run.gif" gives "out", "run.gif" gives "." and "/run.gif" gives "/".
std::string directory_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string name_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

AtomicFile::~AtomicFile() {
  discard();
}

std::string AtomicFile::fail(int err, std::string* error) {
  if (error) *error = "Cannot write " + printable(path_) + ": " + std::strerror(err);
  return {};
}

bool AtomicFile::open(const std::string& path, std::string* error) {
  discard();
  path_ = path;
  // Hidden and unlike any final name, so a cleanup of final names never
  // mistakes one for a finished file.
  const std::string base = directory_of(path) + "/." + name_of(path) + ".tmp-";
  std::random_device seed;
  std::minstd_rand next(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(next()));
    temp_ = base + suffix;
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd_ >= 0) return true;
    // Only a name already taken is worth another draw.
    if (errno != EEXIST) break;
  }
  const int err = errno;
  temp_.clear();
  fail(err, error);
  return false;
}

bool AtomicFile::write(const void* data, size_t size, std::string* error) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd_, p, size);
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes sets no errno, so it is reported as a full disk instead of being
    // retried for ever.
    if (n <= 0) {
      fail(n < 0 ? errno : ENOSPC, error);
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool AtomicFile::commit(std::string* error) {
  if (fd_ < 0) {
    fail(EBADF, error);
    return false;
  }
  const int fd = fd_;
  // Given up before close(), so a later discard() cannot close a descriptor number that has since
  // been reused.
  fd_ = -1;
  // Space that a file system only reserves at close (NFS, quotas) fails there.
  if (::close(fd) != 0 && errno != EINTR) {
    const int err = errno;
    ::unlink(temp_.c_str());
    temp_.clear();
    fail(err, error);
    return false;
  }
  if (::rename(temp_.c_str(), path_.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp_.c_str());
    temp_.clear();
    fail(err, error);
    return false;
  }
  // Nothing is left under the temporary name, so the destructor has nothing to unlink.
  temp_.clear();
  return true;
}

void AtomicFile::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

}  // namespace platform
