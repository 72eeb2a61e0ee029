#include "web_keys.h"

namespace platform {
namespace {

struct Named {
  const char* name;
  KeyPress press;
};

// The keypad without Num Lock already arrives under the navigation names.
// F11 stays the browser's (its full screen), as it is the window's own there.
constexpr Named kNamed[] = {
    {"Escape", KeyPress::code(keys::kEsc)},
    {"Enter", KeyPress::code(keys::kEnter)},
    {"Backspace", KeyPress::code(keys::kBackspace)},
    {"Tab", KeyPress::code(keys::kTab)},
    {"F1", KeyPress::extended(keys::kF1)},
    {"F2", KeyPress::extended(keys::kF2)},
    {"F3", KeyPress::extended(keys::kF3)},
    {"F4", KeyPress::extended(keys::kF4)},
    {"F5", KeyPress::extended(keys::kF5)},
    {"F6", KeyPress::extended(keys::kF6)},
    {"F7", KeyPress::extended(keys::kF7)},
    {"F8", KeyPress::extended(keys::kF8)},
    {"F9", KeyPress::extended(keys::kF9)},
    {"F10", KeyPress::extended(keys::kF10)},
    {"F12", KeyPress::extended(keys::kF12)},
    {"Home", KeyPress::extended(keys::kHome)},
    {"ArrowUp", KeyPress::extended(keys::kUp)},
    {"PageUp", KeyPress::extended(keys::kPageUp)},
    {"ArrowLeft", KeyPress::extended(keys::kLeft)},
    {"ArrowRight", KeyPress::extended(keys::kRight)},
    {"End", KeyPress::extended(keys::kEnd)},
    {"ArrowDown", KeyPress::extended(keys::kDown)},
    {"PageDown", KeyPress::extended(keys::kPageDown)},
    {"Insert", KeyPress::extended(keys::kInsert)},
    {"Delete", KeyPress::extended(keys::kDelete)},
};

}  // namespace

KeyPress web_key(const std::string& key, unsigned modifiers) {
  const bool ctrl = modifiers & kWebCtrl;
  const bool alt = modifiers & kWebAlt;
  // The system's and the browser's own shortcuts.
  if (modifiers & kWebMeta) return {};
  // Alt+Enter is the window's full-screen toggle, never a key.
  if (key == "Enter" && alt) return {};
  // Shift+Tab as the PC console reports it, and the terminal too.
  if (key == "Tab" && (modifiers & kWebShift)) return KeyPress::extended(keys::kShiftTab);
  for (const Named& named : kNamed)
    if (key == named.name) return named.press;

  // Modifiers, dead keys, media keys... have names, not one character.
  if (key.empty()) return {};
  const Utf8Character c = read_utf8(key.data(), key.size());
  if (!c.ok || c.length != key.size()) return {};
  // Control letters send no text; the terminal reads them as 1..26. Ctrl
  // and Alt together are AltGr on some systems, typing a character.
  if (ctrl && !alt) return KeyPress::ctrl_letter(c.code_point);
  if (c.code_point < 0x20 || c.code_point == 0x7F) return {};
  return KeyPress::character(c.code_point);
}

}  // namespace platform
