// What a key press on the page means to the program: the codes the window
// device reports for the same key, so the program can't tell the two apart.
// Kept apart from the page so it can be checked and fuzzed natively.
#pragma once

#include <string>

#include "device/keys.h"

namespace platform {

// Modifier bits held with a key, as the page reports them.
constexpr unsigned kWebCtrl = 1;
constexpr unsigned kWebAlt = 2;
constexpr unsigned kWebMeta = 4;
constexpr unsigned kWebShift = 8;

// A key going down: `key` is the browser's name for it (KeyboardEvent.key,
// UTF-8): one character for a printable key, a word such as "Escape" or
// "ArrowUp" otherwise. No codes: not a key for the program (a modifier, a
// browser key).
KeyPress web_key(const std::string& key, unsigned modifiers);

}  // namespace platform
