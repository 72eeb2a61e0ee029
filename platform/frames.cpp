#include "frames.h"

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
#include "settings.h"

namespace platform {
namespace {

std::string cannot_write(const std::string& dir, int err) {
  return "Cannot write frames to " + printable(dir) + ": " + std::strerror(err);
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
bool encode(std::vector<uint8_t>* out, const uint8_t* packed, PngFailure* failure) {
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
  png_set_IHDR(png, info, kScreenWidth, kScreenHeight, 4, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[kColors];
  for (int i = 0; i < kColors; ++i) palette[i] = {kPalette[i].r, kPalette[i].g, kPalette[i].b};
  png_set_PLTE(png, info, palette, kColors);
  png_write_info(png, info);
  for (int y = 0; y < kScreenHeight; ++y) png_write_row(png, packed + y * (kScreenWidth / 2));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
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

bool write_png(const std::string& path, const uint8_t* pixels, std::string* error) {
  // Two pixels a byte, the left one in the high nibble.
  std::vector<uint8_t> packed(kScreenWidth / 2 * kScreenHeight);
  for (size_t i = 0; i < packed.size(); ++i)
    packed[i] = static_cast<uint8_t>((pixels[2 * i] & 0x0F) << 4 | (pixels[2 * i + 1] & 0x0F));

  std::vector<uint8_t> bytes;
  PngFailure failure{};
  if (!encode(&bytes, packed.data(), &failure)) {
    *error = "Cannot write " + printable(path) + ": " + failure.message;
    return false;
  }
  // Written beside the final name and renamed, so no one ever sees a partial
  // frame and a link under the frame's name is replaced, not followed.
  AtomicFile file;
  return file.open(path, error) && file.write(bytes.data(), bytes.size(), error) &&
         file.commit(error);
}

}  // namespace platform
