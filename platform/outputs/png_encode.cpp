/*
 * Turns packed palette rows into a PNG appended to a byte vector. encode_png copies the palette
 * into libpng's type and passes encode a PngFailure, which libpng hands back to the error callback
 * as its error pointer. Output goes through append_bytes as libpng produces it, so after a failure
 * *out may already hold part of an image.
 */
#include "png_encode.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>

namespace platform {
namespace {

struct PngFailure {
  jmp_buf jump;
  char message[200];
};

void on_png_error(png_structp png, png_const_charp message) {
  auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
  std::snprintf(failure->message, sizeof failure->message, "%s", message);
  // libpng requires that an error handler not return. The message is copied first, as its text may
  // not outlive the jump.
  longjmp(failure->jump, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

void append_bytes(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}

void no_flush(png_structp) {}

// Kept free of objects with destructors: libpng leaves it by longjmp.
bool encode(const uint8_t* packed, size_t row_bytes, int width, int height, int depth,
            const png_color* palette, int colors, bool transparent_first, std::vector<uint8_t>* out,
            PngFailure* failure) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, failure, on_png_error, on_png_warning);
  if (png == nullptr) {
    std::snprintf(failure->message, sizeof failure->message, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  // An error in any libpng call below lands here with a non-zero result. png and info are not
  // changed after this point, so their values still hold for the cleanup.
  if (info == nullptr || setjmp(failure->jump)) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_set_write_fn(png, out, append_bytes, no_flush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), depth,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette, colors);
  png_byte clear = 0;
  // One alpha value covers entry 0 alone; PNG takes entries without one as opaque. It has to be
  // set before png_write_info writes the header chunks.
  if (transparent_first) png_set_tRNS(png, info, &clear, 1, nullptr);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) png_write_row(png, packed + static_cast<size_t>(y) * row_bytes);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool encode_png(const uint8_t* packed, size_t row_bytes, int width, int height, int depth,
                const Rgb* palette, int colors, bool transparent_first, std::vector<uint8_t>* out,
                std::string* why) {
  png_color entries[256];
  for (int i = 0; i < colors && i < 256; ++i)
    entries[i] = {palette[i].r, palette[i].g, palette[i].b};
  PngFailure failure{};
  if (encode(packed, row_bytes, width, height, depth, entries, colors, transparent_first, out,
             &failure))
    return true;
  if (why) *why = failure.message;
  return false;
}

}  // namespace platform
