// What the picture's cells become on the terminal: symbols, or an image
// (sixel or kitty). The picture finds which cells changed; a painter makes
// those cells and sends them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "device/device.h"
#include "term_axis.h"
#include "term_cells.h"
#include "term_choice.h"

namespace platform {

class Painter {
 public:
  virtual ~Painter() = default;

  // A new place or size, scaled by the axes given (which outlive the
  // painter): everything made before is forgotten.
  virtual void set_geometry(const PictureGeometry& geometry, const ScaleAxis& xs,
                            const ScaleAxis& ys) = 0;
  // The pixels to find the changes on and make the cells of, from what is
  // seen: symbols take off them what they show in their own way (texts as
  // characters, the layer's dots as cell colours). Valid until the next call.
  virtual const uint8_t* screen_to_paint(const Frame& frame) { return frame.seen; }
  // Makes the cells `changed` marks (per cell, 1 for changed; all of them
  // without it). A cell that comes out as it was may be unmarked.
  virtual void render(const uint8_t* screen, uint8_t* changed) = 0;
  // Whether the next change should go as the whole picture.
  virtual bool due_whole() const { return false; }
  // Appends the output that brings the terminal from the last picture sent
  // to the one made; with `all`, from nothing. `changed` as render() left
  // it, nullptr when no cell changed.
  virtual void send(const uint8_t* screen, bool all, const uint8_t* changed, std::string* out) = 0;
  // The cells as last sent (tests); none for an image.
  virtual const CellGrid& cells() const = 0;
};

}  // namespace platform
