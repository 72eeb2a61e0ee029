#include "web_keys.h"

#include <cstdint>

namespace platform {
namespace {

struct Named {
  const char* name;
  int code;  // a plain code, or 0x100 | scan code for an extended key
};

constexpr int kExtended = 0x100;

// The PC scan codes of the function and navigation keys. The keypad without
// Num Lock already arrives under the navigation names. F11 stays the
// browser's (its full screen), as it is the window's own there.
const Named kNamed[] = {
    {"Escape", 27},
    {"Enter", 13},
    {"Backspace", 8},
    {"Tab", 9},
    {"F1", kExtended | 59},
    {"F2", kExtended | 60},
    {"F3", kExtended | 61},
    {"F4", kExtended | 62},
    {"F5", kExtended | 63},
    {"F6", kExtended | 64},
    {"F7", kExtended | 65},
    {"F8", kExtended | 66},
    {"F9", kExtended | 67},
    {"F10", kExtended | 68},
    {"F12", kExtended | 134},
    {"Home", kExtended | 71},
    {"ArrowUp", kExtended | 72},
    {"PageUp", kExtended | 73},
    {"ArrowLeft", kExtended | 75},
    {"ArrowRight", kExtended | 77},
    {"End", kExtended | 79},
    {"ArrowDown", kExtended | 80},
    {"PageDown", kExtended | 81},
    {"Insert", kExtended | 82},
    {"Delete", kExtended | 83},
};

// The code point when `key` is exactly one well-formed UTF-8 character.
bool single_character(const std::string& key, uint32_t* code_point) {
  if (key.empty()) return false;
  const auto* s = reinterpret_cast<const unsigned char*>(key.data());
  const int length = s[0] < 0x80           ? 1
                     : (s[0] >> 5) == 0x6  ? 2
                     : (s[0] >> 4) == 0xE  ? 3
                     : (s[0] >> 3) == 0x1E ? 4
                                           : 0;
  if (length == 0 || key.size() != static_cast<size_t>(length)) return false;
  uint32_t c = length == 1 ? s[0] : s[0] & (0x7F >> length);
  for (int i = 1; i < length; i++) {
    if ((s[i] & 0xC0) != 0x80) return false;
    c = c << 6 | (s[i] & 0x3F);
  }
  *code_point = c;
  return true;
}

WebKey codes(int code) {
  WebKey key;
  if (code & kExtended) {
    key.count = 2;
    key.codes[1] = code & 0xFF;
  } else {
    key.count = 1;
    key.codes[0] = code;
  }
  return key;
}

}  // namespace

WebKey web_key(const std::string& key, unsigned modifiers) {
  const bool ctrl = modifiers & kWebCtrl;
  const bool alt = modifiers & kWebAlt;
  // The system's and the browser's own shortcuts.
  if (modifiers & kWebMeta) return {};
  // Alt+Enter is the window's full-screen toggle, never a key.
  if (key == "Enter" && alt) return {};
  for (const Named& named : kNamed)
    if (key == named.name) return codes(named.code);

  uint32_t c;
  if (!single_character(key, &c)) return {};  // modifiers, dead keys, media keys...
  // Control letters send no text; the terminal reads them as 1..26. Ctrl
  // and Alt together are AltGr on some systems, typing a character.
  if (ctrl && !alt) {
    if (c >= 'a' && c <= 'z') return codes(1 + int(c - 'a'));
    if (c >= 'A' && c <= 'Z') return codes(1 + int(c - 'A'));
    return {};
  }
  if (c < 0x20 || c == 0x7F) return {};
  // One key press is one key read: other characters as their Latin-1 code
  // when they have one, else '?'.
  return codes(c <= 0xFF ? static_cast<int>(c) : '?');
}

}  // namespace platform
