// What the terminal can show: the mode asked for, what the environment and
// the terminal's answers say, and where the picture goes.
#include "term_choice.h"

#include <algorithm>
#include <cstring>

namespace platform {
namespace {

// A variable that is set but empty still counts as present: only a missing one gives null.
bool has_env(char** envp, const char* name) {
  return g_environ_getenv(envp, name) != nullptr;
}

}  // namespace

// kSymbols leaves the switch for the last return, which also answers for a value outside the enum.
const char* picture_mode_name(PictureMode mode) {
  switch (mode) {
    case PictureMode::kKitty:
      return "kitty";
    case PictureMode::kSixel:
      return "sixel";
    case PictureMode::kSymbols:
      break;
  }
  return "symbols";
}

TerminalEnvironment read_environment(char** envp) {
  TerminalEnvironment env;
  const char* term = g_environ_getenv(envp, "TERM");
  // The prefix test takes TERM values such as "tmux-256color" too. TERM may be missing, so it is
  // tested before strncmp reads it.
  const bool tmux = has_env(envp, "TMUX") || (term && std::strncmp(term, "tmux", 4) == 0);
  const bool screen = has_env(envp, "STY") || (term && std::strncmp(term, "screen", 6) == 0);
  env.multiplexer = tmux || screen;
  // tmux wins when both match, as inside it TERM often begins with "screen".
  env.multiplexer_name = tmux ? "tmux" : screen ? "screen" : "";
  ChafaTermInfo* info = chafa_term_db_detect(chafa_term_db_get_default(), envp);
  env.kitty = chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1);
  env.sixel = chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_SIXELS);
  // From the most colours to the fewest, as a terminal may have several of these sequences and the
  // first match decides.
  if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_DIRECT))
    env.canvas_mode = CHAFA_CANVAS_MODE_TRUECOLOR;
  else if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_256))
    env.canvas_mode = CHAFA_CANVAS_MODE_INDEXED_256;
  else if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_16))
    env.canvas_mode = CHAFA_CANVAS_MODE_INDEXED_16;
  else if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_8))
    env.canvas_mode = CHAFA_CANVAS_MODE_INDEXED_8;
  else
    env.canvas_mode = CHAFA_CANVAS_MODE_FGBG;
  chafa_term_info_unref(info);
  return env;
}

// Builds the string in sending order. A forced kSymbols or kBlocks leaves both flags false and so
// gets an empty string.
std::string terminal_queries(TerminalMode choice, const TerminalEnvironment& env,
                             bool cell_size_known) {
  const bool ask_graphics = choice == TerminalMode::kAuto && !env.multiplexer;
  const bool images =
      ask_graphics || choice == TerminalMode::kKitty || choice == TerminalMode::kSixel;
  std::string q;
  if (ask_graphics) {
    // A one-pixel query image: a kitty terminal answers OK, others ignore it.
    q += "\033_Gi=" + std::to_string(kKittyQueryId) + ",s=1,v=1,a=q,t=d,f=24;AAAA\033\\";
  }
  if (images && !cell_size_known) q += "\033[16t";  // the cell size in pixels
  // The second condition matters when images are forced inside a multiplexer and the cell size is
  // known: q is still empty then, yet images_unseen needs the sixel reply.
  if (!q.empty() || (images && env.multiplexer)) q += "\033[c";
  return q;
}

bool images_unseen(PictureMode mode, const TerminalEnvironment& env,
                   const TerminalReplies& replies) {
  return env.multiplexer &&
         (mode == PictureMode::kKitty || (mode == PictureMode::kSixel && !replies.sixel));
}

PictureMode choose_mode(TerminalMode choice, const TerminalEnvironment& env,
                        const TerminalReplies& replies) {
  switch (choice) {
    case TerminalMode::kKitty:
      return PictureMode::kKitty;
    case TerminalMode::kSixel:
      return PictureMode::kSixel;
    case TerminalMode::kSymbols:
    case TerminalMode::kBlocks:
      return PictureMode::kSymbols;
    case TerminalMode::kAuto:
      break;
  }
  // Tested before the replies, so that a multiplexer listing sixels still gets symbols under
  // kAuto. After it, what the terminal answered outranks what the database says, and kitty goes
  // before sixel within each.
  if (env.multiplexer) return PictureMode::kSymbols;
  if (replies.kitty_graphics) return PictureMode::kKitty;
  if (replies.sixel) return PictureMode::kSixel;
  if (env.kitty) return PictureMode::kKitty;
  if (env.sixel) return PictureMode::kSixel;
  return PictureMode::kSymbols;
}

TermSize with_replies(TermSize size, const TerminalReplies& replies) {
  // A size already known is kept. The reply counts only with both sides positive, so width and
  // height come from one source.
  if (size.cell_width == 0 && replies.cell_width > 0 && replies.cell_height > 0) {
    size.cell_width = replies.cell_width;
    size.cell_height = replies.cell_height;
  }
  return size;
}

PictureGeometry fit_picture(const TermSize& size, PictureMode mode) {
  const bool image = mode != PictureMode::kSymbols;
  const int all_cols = std::clamp(size.cols, 1, kMaxCols);
  const int all_rows = std::clamp(size.rows, 1, kMaxRows);
  const bool told = size.cell_width > 0 && size.cell_height > 0;
  const int told_w = std::min(size.cell_width, kMaxCellWidth);
  const int told_h = std::min(size.cell_height, kMaxCellHeight);
  const double cell_w = told ? told_w : 1.0;
  const double cell_h = told ? told_h : 2.0;
  // A terminal of a single row has none to spare, so the image takes it.
  const int free_rows = image && all_rows > 1 ? all_rows - 1 : all_rows;
  int cols = all_cols, rows = free_rows;
  PictureGeometry g;
  if (image) {
    g.cell_width = told ? told_w : 10;
    g.cell_height = told ? told_h : 20;
    // With the assumed 10 x 20 cells this allows 4096 / 10 = 409 columns and 3072 / 20 = 153 rows.
    cols = std::clamp(kMaxImageWidth / g.cell_width, 1, cols);
    rows = std::clamp(kMaxImageHeight / g.cell_height, 1, rows);
  } else {
    g.cell_width = CHAFA_SYMBOL_WIDTH_PIXELS;
    g.cell_height = CHAFA_SYMBOL_HEIGHT_PIXELS;
  }
  int height = rows;
  // Full height first: 80 x 24 cells of unknown size in symbols give 24 * 2 * 4 / 3 = 64 columns,
  // which fit, with left = 8.
  int width = static_cast<int>(height * cell_h * 4.0 / (3.0 * cell_w) + 0.5);
  // Too wide, so the columns set the height: at 40 x 24 the 64 become 40, and the height 40 * 3 /
  // 8 = 15 rows, with top = 4.
  if (width > cols) {
    width = cols;
    height = static_cast<int>(width * cell_w * 3.0 / (4.0 * cell_h) + 0.5);
  }
  g.width = std::max(width, 1);
  g.height = std::min(std::max(height, 1), rows);
  g.left = (all_cols - g.width) / 2;
  // Centred in free_rows, not all_rows, or the picture could reach the row kept free for images.
  g.top = (free_rows - g.height) / 2;
  return g;
}

}  // namespace platform
