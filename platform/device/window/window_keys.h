// What a key press in the window means to the program: the codes the
// terminal reports for the same key, so the program can't tell the two apart.
// Kept apart from the window so it can be checked without a display.
#pragma once

#include <SDL_keycode.h>

#include <cstdint>
#include <vector>

#include "device/keys.h"

namespace platform {

struct WindowKey {
  enum Kind {
    kNone,              // not a key for the program (a modifier, a printable key)
    kToggleFullScreen,  // F11 or Alt+Enter: handled by the window itself
    kCodes,             // the codes of `press` to report
  };
  Kind kind = kNone;
  KeyPress press;
};

// A key going down. Printable keys give kNone here: their characters arrive
// as text (see text_key_codes), which honours shift and the layout. `mod` is
// SDL's modifier state (SDL_Keymod bits).
WindowKey window_key_down(SDL_Keycode sym, uint16_t mod);

// Typed text (UTF-8) as key codes, one per character (a stray byte is one
// too), so one key press is always one key read.
std::vector<int> text_key_codes(const char* utf8);

}  // namespace platform
