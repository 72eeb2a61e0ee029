// The picture as symbols: libchafa chooses a block or braille symbol for
// each changed cell (chafa sees each cell alone, so a cell rendered by
// itself is the cell of the whole picture), read back through the canvas's
// own accessors and sent by term_cells. With characters on, a cell that is
// a straight line is a box-drawing character instead, and the screen's
// texts are written over the symbols as text (term_chars).
#pragma once

#include <chafa.h>

#include <memory>

#include "term_cells.h"
#include "term_painter.h"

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

// Symbols in the canvas mode's colours; with `characters`, texts and
// straight lines as characters.
std::unique_ptr<Painter> make_symbol_painter(ChafaCanvasMode canvas_mode, const SymbolStyle& style,
                                             bool characters);

}  // namespace platform
