// The terminal's picture of the screen: how it is shown (images or
// symbols), where it goes, and the output that brings the terminal from the
// last picture to the next, sending only what changed. Knows nothing of the
// tty: it turns screens into bytes. Which cells changed is found here; a
// painter (term_symbols, term_bands) makes and sends them.
#pragma once

#include <chafa.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "device/device.h"
#include "term_axis.h"
#include "term_cells.h"
#include "term_choice.h"
#include "term_painter.h"
#include "term_symbols.h"

namespace platform {

// The screen (kScreenWidth x kScreenHeight palette indices) as a picture on
// the terminal, remembered as sent so that the next one goes as its changes.
class Picture {
 public:
  // Symbols with `characters` have their texts and straight lines as characters.
  explicit Picture(PictureMode mode, ChafaCanvasMode canvas_mode = CHAFA_CANVAS_MODE_TRUECOLOR,
                   const SymbolStyle& style = kLineSymbols, bool characters = true);
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  PictureMode mode() const { return mode_; }
  const PictureGeometry& geometry() const { return geometry_; }

  // Where the picture goes from now on; a new place draws it all afresh.
  void set_geometry(const PictureGeometry& geometry);

  // Appends the output that shows `screen` on a terminal that shows the
  // last picture sent, or, with `cleared`, nothing: then all of it is sent.
  // Symbols write the texts given (those on the screen) as characters.
  void update(const uint8_t* screen, bool cleared, std::string* out,
              const std::vector<ScreenText>* texts = nullptr);
  // The same for a frame: what is seen, and the layer's part in it.
  void update(const Frame& frame, bool cleared, std::string* out);

  // The cells of the symbol picture as last sent (tests).
  const CellGrid& cells() const { return painter_->cells(); }

 private:
  void mark_changes(const uint8_t* screen);

  PictureMode mode_;
  bool characters_;
  std::unique_ptr<Painter> painter_;
  PictureGeometry geometry_;
  bool placed_ = false;
  bool rendered_ = false;  // the painter's cells are of the screen in shown_

  ScaleAxis xs_, ys_;
  std::vector<uint8_t> shown_;    // the screen the painter's cells are of
  std::vector<uint8_t> changed_;  // per cell: its source pixels changed
  bool any_changed_ = false;
};

}  // namespace platform
