// What a terminal says of its size: its window size report (the input's
// first eight bytes, four 16-bit numbers: columns, rows, pixels across and
// down) and its replies (the rest, read as the key decoder reads them).
// Whatever the numbers, the picture placed for them stays within the
// terminal and within the limits no terminal exceeds, and a picture can be
// made for it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "device/terminal/term_choice.h"
#include "device/terminal/term_keys.h"
#include "device/terminal/term_picture.h"

namespace {

using namespace platform;

void check(const TermSize& size, PictureMode mode) {
  const PictureGeometry g = fit_picture(size, mode);
  const int cols = size.cols < kMaxCols ? size.cols : kMaxCols;
  const int rows = size.rows < kMaxRows ? size.rows : kMaxRows;
  if (g.width < 1 || g.height < 1 || g.left < 0 || g.top < 0) abort();
  if (g.left + g.width > cols || g.top + g.height > rows) abort();
  if (g.cell_width < 1 || g.cell_height < 1 || g.cell_width > kMaxCellWidth ||
      g.cell_height > kMaxCellHeight)
    abort();
  if (mode != PictureMode::kSymbols &&
      (g.pixel_width() > kMaxImageWidth || g.pixel_height() > kMaxImageHeight))
    abort();
  Picture picture(mode);
  picture.set_geometry(g);
}

unsigned number(const uint8_t* data) {
  return data[0] | static_cast<unsigned>(data[1]) << 8;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  const TermSize window =
      size_from_window(number(data), number(data + 2), number(data + 4), number(data + 6));
  KeyDecoder decoder;
  decoder.feed(data + 8, size - 8);
  if (decoder.pending()) decoder.timeout();
  const TerminalReplies& replies = decoder.replies();
  if (replies.cell_width < 0 || replies.cell_height < 0) abort();
  const TermSize told = with_replies(window, replies);
  for (PictureMode mode : {PictureMode::kSymbols, PictureMode::kSixel, PictureMode::kKitty})
    check(told, mode);
  return 0;
}
