// A file written under a temporary name beside its final one and renamed
// into place only when complete: a reader, a crash or a signal never sees a
// partial file under the final name, and a symlink or other file already
// there is replaced, never followed. Where the file system allows it the
// temporary file has no name until it is complete, so that even a process
// killed outright leaves nothing behind.
//
// A run's named outputs may also be streams: "-" (standard output),
// /dev/stdout, /dev/stderr, /dev/fd/N (or /proc/self/fd/N), or a FIFO or
// character device named directly. Those are written into, never replaced.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

namespace platform {

// The directory a path is in ("." for a bare name) and its last part.
inline std::string directory_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}
inline std::string name_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether path names one of the program's descriptors: "-" and /dev/stdout
// standard output, /dev/stderr standard error, /dev/fd/N, /proc/self/fd/N
// and /proc/thread-self/fd/N descriptor N (read as such even where /dev/fd
// or /proc is missing); *fd is it.
inline bool names_a_descriptor(const std::string& path, int* fd) {
  if (path == "-" || path == "/dev/stdout") return *fd = 1, true;
  if (path == "/dev/stderr") return *fd = 2, true;
  for (const std::string prefix : {"/dev/fd/", "/proc/self/fd/", "/proc/thread-self/fd/"}) {
    if (path.compare(0, prefix.size(), prefix) != 0 || path.size() == prefix.size() ||
        path.size() > prefix.size() + 9)
      continue;
    int n = 0;
    for (size_t i = prefix.size(); i < path.size(); ++i) {
      if (path[i] < '0' || path[i] > '9') return false;
      n = n * 10 + (path[i] - '0');
    }
    *fd = n;
    return true;
  }
  return false;
}

// Whether a node named directly is a stream, written into rather than
// replaced: a FIFO or a character device.
inline bool is_stream_node(mode_t mode) {
  return S_ISFIFO(mode) || S_ISCHR(mode);
}

// Whether err, from opening an unnamed file (O_TMPFILE) in a directory,
// says its file system has none: a file under a hidden name is made there
// instead.
inline bool has_no_unnamed_files(int err) {
  return err == EOPNOTSUPP || err == EISDIR || err == EINVAL;
}

class AtomicFile {
 public:
  AtomicFile() = default;
  // An uncommitted file is removed.
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Creates the temporary file for path, always a file to replace (mode 0644
  // less the umask) in path's directory. On failure *error names path and
  // says why.
  bool open(const std::string& path, std::string* error);
  // The same for name in the directory open as dir, which stays open until
  // the file is committed or discarded; path is how messages name it.
  bool open_in(int dir, const std::string& name, const std::string& path, std::string* error);

  // What a stream is given: each write as it comes, or everything at commit
  // (a stream cannot be unwritten, so what must be whole or nothing is held).
  enum Stream { kAsWritten, kWholeAtCommit };

  // Where the temporary file of a file to replace is made: without a name
  // until commit where the file system allows it, or always under a hidden
  // name beside path, as where it does not (tests ask for that).
  enum Temporary { kUnnamedWhereAllowed, kAlwaysNamed };

  // Finds where path leads before anything is written: a stream is opened
  // (a FIFO waits for its reader); for a file to replace, its directory is
  // checked to take a new file, and nothing is created. A directory, a block
  // device, a socket or a link to anything but a file is refused: a link is
  // neither followed nor replaced when it leads to a device. On failure
  // *error names path and says why.
  bool prepare(const std::string& path, Stream stream, std::string* error,
               Temporary temporary = kUnnamedWhereAllowed);
  // After prepare: the temporary file of a file to replace is created; a
  // stream is ready as it is.
  bool begin(std::string* error);

  // Begun (or opened), and neither committed nor discarded; a stream is
  // ready once prepared.
  bool is_open() const {
    return state_ == State::kUnnamed || state_ == State::kNamed || state_ == State::kStream;
  }
  // Prepared or opened, and neither committed nor discarded.
  bool in_use() const { return state_ != State::kNone; }
  // How much has been written (or held back for the stream) so far.
  size_t size() const { return size_; }
  // A stream, written into rather than replaced (after prepare).
  bool streams() const { return state_ == State::kStream; }
  // The descriptor written into.
  int fd() const { return fd_; }

  // Writes all of data, retrying short writes; false with *error on failure.
  bool write(const void* data, size_t size, std::string* error);

  // Closes the file and renames it over path; a stream gets what was held
  // back. On failure the temporary file is removed and *error names path and
  // says why.
  bool commit(std::string* error);

  // Removes the temporary file; path is left as it was. A stream gets
  // nothing more, and nothing of what was held back.
  void discard();

  const std::string& path() const { return path_; }

  // For a way out that cannot finish the run (a signal, a fault in the
  // arithmetic): from now until commit or discard, at_fault ends this file
  // as it is, its first length bytes and then the tail's, under its name
  // as commit would (the caller keeps tail as it is until the call after
  // the next, for commit_as_kept).
  // A file to replace only; before the first call at_fault removes it.
  void keep_at_fault(size_t length, const void* tail = nullptr, size_t tail_size = 0);

  // After keep_at_fault: the file ended now as at_fault would end it (or,
  // where that cannot be written, as the call before asked), then
  // committed; on failure it is discarded.
  bool commit_as_kept(std::string* error);

  // Async-signal-safe, for a process about to end by a signal or a fault:
  // the files kept at a fault are ended under their names, and the
  // temporary files of every other AtomicFile not yet committed or
  // discarded removed.
  static void at_fault();

 private:
  bool fail(int err, std::string* error);
  bool fail_to_create(int err, std::string* error);
  // The phases of prepare: a descriptor named, or what is there already.
  enum class Found { kRefused, kStream, kFileToReplace };
  bool take_descriptor(int given, std::string* error);
  Found take_what_is_there(const struct stat& st, std::string* error);
  // The phases of commit: a stream given what was held; an unnamed file
  // linked in place, or under a hidden name to rename; a named one renamed.
  enum class Linked { kFailed, kInPlace, kHidden };
  bool commit_stream(std::string* error);
  Linked link_unnamed(std::string* error);
  bool rename_named(std::string* error);
  // The temporary file: unnamed where it can be, else under a hidden name.
  bool create(std::string* error);
  // Closes and removes it.
  void discard_temp();
  // No longer kept at a fault.
  void forget_kept();

  enum class State {
    kNone,     // nothing: before prepare, after commit or discard
    kChecked,  // a file to replace, its directory checked; nothing made yet
    kUnnamed,  // fd_ is the temporary file, without a name until commit
    kNamed,    // fd_ is the temporary file, named temp_
    kStream,   // fd_ is a stream's, written into
  };
  State state_ = State::kNone;
  Stream given_ = kAsWritten;  // what a stream is given
  Temporary temporary_ = kUnnamedWhereAllowed;
  std::string path_;
  int dir_ = AT_FDCWD;  // name_ and temp_ are in this directory
  std::string name_;    // the final name
  std::string temp_;    // the temporary file's, when it has one
  int fd_ = -1;
  size_t size_ = 0;
  std::string held_;  // for a stream given everything at commit
  int slot_ = -1;     // where temp_ is noted for at_fault to remove
  int kept_ = -1;     // where the file is kept for at_fault to end
};

}  // namespace platform
