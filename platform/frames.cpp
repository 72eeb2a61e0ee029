#include "frames.h"

#include <dirent.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "atomic_file.h"
#include "screen.h"

namespace platform {
namespace {

std::string cannot_write(const std::string& dir, int err) {
  return "Cannot write frames to " + dir + ": " + std::strerror(err);
}

// mkdir -p: every missing component is created; existing ones are fine.
int make_dirs(const std::string& dir) {
  for (size_t pos = 1; pos <= dir.size(); ++pos) {
    if (pos != dir.size() && dir[pos] != '/') continue;
    const std::string part = dir.substr(0, pos);
    if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return errno;
  }
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) return ENOTDIR;
  return 0;
}

struct PngFailure {
  jmp_buf jump;
  char message[200];
};

void on_png_error(png_structp png, png_const_charp message) {
  auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
  std::snprintf(failure->message, sizeof failure->message, "%s", message);
  longjmp(failure->jump, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

void append_bytes(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}

void no_flush(png_structp) {}

// Kept free of objects with destructors: libpng leaves it by longjmp.
bool encode(std::vector<uint8_t>* out, const uint8_t* packed, int depth, const png_color* palette,
            int colors, PngFailure* failure) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, failure, on_png_error, on_png_warning);
  if (png == nullptr) {
    std::snprintf(failure->message, sizeof failure->message, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(failure->jump)) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_set_write_fn(png, out, append_bytes, no_flush);
  png_set_IHDR(png, info, kScreenWidth, kScreenHeight, depth, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette, colors);
  png_write_info(png, info);
  const int row_bytes = (kScreenWidth * depth + 7) / 8;
  for (int y = 0; y < kScreenHeight; ++y) png_write_row(png, packed + y * row_bytes);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool is_frame_name(const char* name) {
  if (std::strncmp(name, "frame-", 6) != 0) return false;
  const char* p = name + 6;
  int digits = 0;
  while (*p >= '0' && *p <= '9') ++p, ++digits;
  return digits >= 4 && std::strcmp(p, ".png") == 0;
}

}  // namespace

bool prepare_frame_dir(const std::string& dir, std::string* error) {
  if (const int err = make_dirs(dir)) {
    *error = cannot_write(dir, err);
    return false;
  }
  std::string probe = dir + "/.frame-XXXXXX";
  const int fd = ::mkstemp(&probe[0]);
  if (fd < 0) {
    *error = cannot_write(dir, errno);
    return false;
  }
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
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
      *error = "Cannot remove the earlier frame " + path + ": " + std::strerror(errno);
      ok = false;
      break;
    }
  }
  ::closedir(listing);
  return ok;
}

bool write_png(const std::string& path, const uint8_t* pixels, std::string* error) {
  const size_t count = static_cast<size_t>(kScreenWidth) * kScreenHeight;
  // The palette holds the colours used, in the screen's order.
  bool used[kColors] = {};
  for (size_t i = 0; i < count; ++i) used[pixels[i] & (kColors - 1)] = true;
  png_color palette[kColors];
  uint8_t entry[kColors] = {};
  int colors = 0;
  for (int c = 0; c < kColors; ++c) {
    if (!used[c]) continue;
    entry[c] = static_cast<uint8_t>(colors);
    palette[colors++] = {kPalette[c].r, kPalette[c].g, kPalette[c].b};
  }
  const int depth = colors <= 2 ? 1 : colors <= 4 ? 2 : 4;

  // Pixels packed from the high bits of each byte down; rows start on a byte.
  const int per_byte = 8 / depth;
  const int row_bytes = (kScreenWidth * depth + 7) / 8;
  std::vector<uint8_t> packed(static_cast<size_t>(row_bytes) * kScreenHeight);
  for (int y = 0; y < kScreenHeight; ++y) {
    const uint8_t* in = pixels + y * kScreenWidth;
    uint8_t* out = packed.data() + y * row_bytes;
    for (int x = 0; x < kScreenWidth; ++x) {
      const int shift = 8 - depth * (x % per_byte + 1);
      out[x / per_byte] |= static_cast<uint8_t>(entry[in[x] & (kColors - 1)] << shift);
    }
  }

  std::vector<uint8_t> bytes;
  PngFailure failure{};
  if (!encode(&bytes, packed.data(), depth, palette, colors, &failure)) {
    *error = "Cannot write " + path + ": " + failure.message;
    return false;
  }
  // Written beside the final name and renamed, so no one ever sees a partial
  // frame and a link under the frame's name is replaced, not followed.
  AtomicFile file;
  return file.open(path, error) && file.write(bytes.data(), bytes.size(), error) &&
         file.commit(error);
}

}  // namespace platform
