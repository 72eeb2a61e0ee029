// A file written under a temporary name beside its final one and renamed
// into place only when complete: a reader, a crash or a signal never sees a
// partial file under the final name, and a symlink or other file already
// there is replaced, never followed.
#pragma once

#include <string>

namespace platform {

class AtomicFile {
 public:
  AtomicFile() = default;
  // An uncommitted file is removed.
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Creates the temporary file (O_EXCL, O_NOFOLLOW, mode 0644 less the
  // umask) in path's directory. On failure *error names path and says why.
  bool open(const std::string& path, std::string* error);
  bool is_open() const { return fd_ >= 0; }
  // The temporary file's descriptor, for writers that take one.
  int fd() const { return fd_; }

  // Writes all of data, retrying short writes; false with *error on failure.
  bool write(const void* data, size_t size, std::string* error);

  // Closes the file and renames it over path. On failure the temporary file
  // is removed and *error names path and says why.
  bool commit(std::string* error);

  // Removes the temporary file; path is left as it was.
  void discard();

  const std::string& path() const { return path_; }
  // The temporary name while open, else empty.
  const std::string& temp_path() const { return temp_; }

 private:
  std::string fail(int err, std::string* error);

  std::string path_, temp_;
  int fd_ = -1;
};

}  // namespace platform
