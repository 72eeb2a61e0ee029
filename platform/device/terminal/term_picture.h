// The terminal's picture of the screen: how it is shown (images or
// symbols), where it goes, and the output that brings the terminal from the
// last picture to the next, sending only what changed. Knows nothing of the
// tty: it turns screens into bytes.
//
// Symbols are chosen by libchafa for the changed cells only (chafa sees
// each cell alone, so a cell rendered by itself is the cell of the whole
// picture); the cells are read back through the canvas's own accessors and
// sent by term_cells. With characters on, a cell that is a straight line is
// a box-drawing character instead, and the screen's texts are written over
// the symbols as text (term_chars). Sixel and kitty images are encoded here from the
// screen's 16 colours, so that a changed band of the image can be sent
// alone, its unchanged pixels left out, and land where the whole image
// would have put it.
#pragma once

#include <chafa.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "device/device.h"
#include "term_cells.h"
#include "term_chars.h"
#include "term_choice.h"

namespace platform {

// How hard chafa looks for each cell's symbol, and among which symbols.
struct SymbolStyle {
  float work_factor;
  ChafaSymbolTags tags;
  bool line_braille;  // also the braille patterns of one dot, or one full row or column
};
// The picture's: every block element and the braille patterns that draw a
// dot or a line, each cell tried against all of them. On the screen's line
// drawings as legible as trying every symbol, for a fraction of the cost.
extern const SymbolStyle kLineSymbols;
// Every block and braille symbol, each tried (the benchmark's yardstick).
extern const SymbolStyle kEverySymbol;
// A new symbol map of the style's symbols.
ChafaSymbolMap* new_symbol_map(const SymbolStyle& style);

// The cell at (x, y) of a symbol canvas as chafa prints it, read through the
// canvas's accessors: the colours in the form the canvas mode prints them.
Cell cell_at(ChafaCanvas* canvas, ChafaCanvasMode mode, int x, int y);

// The screen (kScreenWidth x kScreenHeight palette indices) as a picture on
// the terminal, remembered as sent so that the next one goes as its changes.
class Picture {
 public:
  // Symbols with `characters` have their texts and straight lines as characters.
  explicit Picture(PictureMode mode, ChafaCanvasMode canvas_mode = CHAFA_CANVAS_MODE_TRUECOLOR,
                   const SymbolStyle& style = kLineSymbols, bool characters = true);
  ~Picture();
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  PictureMode mode() const { return mode_; }
  const PictureGeometry& geometry() const { return geometry_; }

  // Where the picture goes from now on; a new place draws it all afresh.
  void place(const PictureGeometry& geometry);

  // Appends the output that shows `screen` on a terminal that shows the
  // last picture sent, or, with `cleared`, nothing: then all of it is sent.
  // Symbols write the texts given (those on the screen) as characters.
  void update(const uint8_t* screen, bool cleared, std::string* out,
              const std::vector<ScreenText>* texts = nullptr);

  // The cells of the symbol picture as last sent (tests).
  const CellGrid& cells() const { return shown_cells_; }

 private:
  struct Axis;

  void render_all(const uint8_t* screen);
  void mark_changes(const uint8_t* screen);
  bool uniform(int row, int col, const uint8_t* screen, uint8_t* color) const;
  bool uniform_own(int row, int col, const uint8_t* screen, uint8_t* color) const;
  const Cell& uniform_cell(uint8_t color);
  void render_symbols(const uint8_t* which, const uint8_t* screen);
  void scale_cells(int row, int first, int end, const uint8_t* screen);
  Cell::Color solid(uint8_t color);
  Cell char_cell(uint32_t glyph, uint8_t fg, uint8_t bg);
  uint8_t background(int row, int col, uint8_t color, const uint8_t* screen) const;
  void compose(const uint8_t* screen);
  void send_symbols(bool all, std::string* out);
  void send_images(bool all, std::string* out);
  void append_image(int row, int col, int rows, int cols, bool all, std::string* out);
  ChafaCanvas* canvas(int width);

  PictureMode mode_;
  ChafaCanvasMode canvas_mode_;
  SymbolStyle style_;
  bool characters_;
  PictureGeometry geometry_;
  bool placed_ = false;
  bool rendered_ = false;  // the state below is of the screen in shown_

  std::unique_ptr<Axis> xs_, ys_;
  std::vector<uint8_t> shown_;  // the screen the state below is of
  std::vector<uint8_t> dirty_;  // per cell: its source pixels changed
  bool any_dirty_ = false;

  // Symbols: as rendered, with the texts written over them, and as the terminal shows them.
  CellGrid cells_, shown_cells_, sent_;
  std::vector<PlacedChar> chars_;         // symbols: the texts' characters
  std::vector<uint8_t> without_texts_;    // ... and the screen without them
  std::map<int, ChafaCanvas*> canvases_;  // symbols: one cell high, by width, made once
  Cell uniform_cells_[16];                // symbols: chafa's cell for one colour throughout
  bool uniform_known_[16] = {};
  // A cell's scaled pixels, on which alone chafa's choice for it depends.
  struct CellPixels {
    uint8_t rgb[CHAFA_SYMBOL_WIDTH_PIXELS * CHAFA_SYMBOL_HEIGHT_PIXELS * 3];
    bool operator==(const CellPixels& o) const;
  };
  struct CellPixelsHash {
    size_t operator()(const CellPixels& p) const;
  };
  std::unordered_map<CellPixels, Cell, CellPixelsHash> seen_cells_;  // symbols: chafa's, by pixels
  // Symbols being rendered: the pixels chafa is to see, once each, and the
  // cells waiting for them.
  struct Waiting {
    int row, col;
    size_t index;
  };
  std::vector<CellPixels> pending_;
  std::unordered_map<CellPixels, size_t, CellPixelsHash> pending_index_;
  std::vector<Waiting> waiting_;
  std::vector<uint8_t> pack_;

  std::vector<uint8_t> image_;        // images: the scaled picture, palette indices
  std::vector<uint8_t> shown_image_;  // ... as the terminal shows it
  int next_image_id_ = 1;             // kitty: each band is an image over the last
};

}  // namespace platform
