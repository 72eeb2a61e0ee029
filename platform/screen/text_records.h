// The texts drawn, each outtextxy's, and which of them are still wholly in
// the picture shown: a device may write those as characters. Whether a text is
// still there is told by the pixels alone: each record keeps the pixels
// its drawing lit, and a text is there while every one of them shows its
// colour (most of them, for a text of one character), whatever erased,
// cleared or drew over it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "draw.h"
#include "screen_text.h"

namespace platform {

// One outtextxy: the pixels it lights are noted from construction to
// keep(), which records the text unless clipping cut it. Only texts drawn
// for a device that writes them are recorded, since it costs every text
// drawn: `recorded` says whether this one is.
class TextDrawing {
 public:
  explicit TextDrawing(bool recorded);
  ~TextDrawing();
  TextDrawing(const TextDrawing&) = delete;
  TextDrawing& operator=(const TextDrawing&) = delete;
  // The text as drawn at (x, y) of the viewport in the colour given, set
  // from that point as the anchors say in a box of the size given.
  void keep(const char* text, int x, int y, uint8_t color, TextAnchor across, TextAnchor down,
            int width, int height);

 private:
  LitPixels lit_;
  bool recorded_;
};

// The texts whose pixels all show their colour in `picture` (kScreenWidth *
// kScreenHeight palette indices: the screen, or the screen over the layer), in the order drawn,
// each standing out from something beside it. The others are forgotten. Valid until the next call.
const std::vector<ScreenText>& texts_shown(const uint8_t* picture);

// None drawn yet (initgraph); the texts drawn from now on are recorded when
// `record` is true: the run's device writes them itself.
void forget_texts(bool record);

// Whether the texts drawn are recorded.
bool texts_recorded();

}  // namespace platform
