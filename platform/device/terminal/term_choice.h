// What the terminal can show and where the picture goes: the mode asked
// for, what the environment and the terminal's answers say, and the
// picture's place in cells.
#pragma once

#include <chafa.h>

#include <string>

#include "settings/settings.h"
#include "term_keys.h"
#include "term_tty.h"

namespace platform {

enum class PictureMode { kSymbols, kSixel, kKitty };
const char* picture_mode_name(PictureMode mode);

// What the environment tells of the terminal before it is asked.
struct TerminalEnvironment {
  bool multiplexer = false;           // tmux or screen, which pass no images through
  const char* multiplexer_name = "";  // ... which of them
  bool kitty = false, sixel = false;  // chafa's database has the terminal showing them
  ChafaCanvasMode canvas_mode = CHAFA_CANVAS_MODE_TRUECOLOR;  // the colours symbols get
};
TerminalEnvironment read_environment(char** envp);

// The queries to send at open, or "" when no answer would change anything.
// The device attributes request goes last: every terminal answers it, so
// its reply ends the wait. Images forced inside a multiplexer ask it too:
// tmux lists sixels there when it draws them itself.
std::string terminal_queries(TerminalMode choice, const TerminalEnvironment& env,
                             bool cell_size_known);
// Kitty images where the terminal answered the kitty query, sixels where its
// attributes list them, else what the environment says; symbols inside a
// multiplexer unless forced.
PictureMode choose_mode(TerminalMode choice, const TerminalEnvironment& env,
                        const TerminalReplies& replies);

// What a terminal may say of its size is taken at most as this: no
// terminal has more cells, or larger ones, and a picture larger than this
// shows nothing more of the screen's 640 x 480 pixels, only costs memory.
constexpr int kMaxCols = 1000, kMaxRows = 500;
constexpr int kMaxCellWidth = 256, kMaxCellHeight = 512;
constexpr int kMaxImageWidth = 4096, kMaxImageHeight = 3072;

// Images the terminal will not show: forced inside a multiplexer that does
// not say it draws them (tmux built with sixels lists them).
bool images_unseen(PictureMode mode, const TerminalEnvironment& env,
                   const TerminalReplies& replies);

// The terminal's size, with the cell size its reply told where its window
// size did not.
TermSize with_replies(TermSize size, const TerminalReplies& replies);

// Where the picture goes, in cells, and the image pixels of one cell.
struct PictureGeometry {
  int left = 0, top = 0, width = 1, height = 1;
  int cell_width = 8, cell_height = 8;
  int pixel_width() const { return width * cell_width; }
  int pixel_height() const { return height * cell_height; }
  bool operator==(const PictureGeometry& o) const {
    return left == o.left && top == o.top && width == o.width && height == o.height &&
           cell_width == o.cell_width && cell_height == o.cell_height;
  }
};

// The largest 4:3 picture the terminal holds, centred, within the limits
// above. Cells are taken as twice as high as wide unless the terminal
// tells; images keep the last row free, as an image touching it would
// scroll the screen.
PictureGeometry fit_picture(const TermSize& size, PictureMode mode);

}  // namespace platform
