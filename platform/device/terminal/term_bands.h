// The picture as an image: the screen scaled to the picture's pixels, and
// sent as sixel or kitty images of the bands of it that changed, encoded
// from the screen's 16 colours, so that a changed band can be sent alone,
// its unchanged pixels left out, and land where the whole image would have
// put it.
#pragma once

#include <memory>

#include "term_painter.h"

namespace platform {

// `mode` is kSixel or kKitty.
std::unique_ptr<Painter> make_image_painter(PictureMode mode);

}  // namespace platform
