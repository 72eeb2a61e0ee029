// The one way the program reads a whole file it is named (a font, a file
// of points).
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace platform {

// What reading a file came to: read, not a regular file (`mode` says what
// it is instead), or failed with the errno `err`.
struct FileRead {
  int err = 0;
  mode_t mode = 0;  // nonzero: not a regular file, but this
  bool ok() const { return err == 0 && mode == 0; }
};

// Appends what the regular file at path holds to *data, stopping once that
// is more than `most` bytes: a caller tells a file too large by its size.
// Opened without waiting and never as a terminal, so that a FIFO or a
// device put in its place since it was found cannot hold the run.
template <class Bytes>
FileRead read_regular_file(const std::string& path, size_t most, Bytes* data) {
  FileRead result;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    result.err = errno;
    return result;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    result.err = errno;
  } else if (!S_ISREG(st.st_mode)) {
    result.mode = st.st_mode;
  } else {
    const size_t start = data->size();
    char chunk[8192];
    while (data->size() - start <= most) {
      const ssize_t n = ::read(fd, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) result.err = errno;
      if (n <= 0) break;
      data->insert(data->end(), chunk, chunk + n);
    }
  }
  ::close(fd);
  return result;
}

}  // namespace platform
