#include "window_keys.h"

#include <cstring>

namespace platform {

namespace {

// One row per key that reports on going down: the keypad key that reports
// the same while Num Lock is off (with it on, the keypad's digits arrive as
// text), and what both report, as the terminal reports the same key. F11 is
// the window's own.
struct KeyRow {
  SDL_Keycode key;
  SDL_Keycode keypad;  // SDLK_UNKNOWN: none
  KeyPress press;
};
// clang-format off
constexpr KeyRow kKeyMap[] = {
    {SDLK_ESCAPE,    SDLK_UNKNOWN,   KeyPress::code(keys::kEsc)},
    {SDLK_RETURN,    SDLK_UNKNOWN,   KeyPress::code(keys::kEnter)},
    {SDLK_KP_ENTER,  SDLK_UNKNOWN,   KeyPress::code(keys::kEnter)},
    {SDLK_BACKSPACE, SDLK_UNKNOWN,   KeyPress::code(keys::kBackspace)},
    {SDLK_TAB,       SDLK_UNKNOWN,   KeyPress::code(keys::kTab)},
    {SDLK_F1,        SDLK_UNKNOWN,   KeyPress::extended(keys::kF1)},
    {SDLK_F2,        SDLK_UNKNOWN,   KeyPress::extended(keys::kF2)},
    {SDLK_F3,        SDLK_UNKNOWN,   KeyPress::extended(keys::kF3)},
    {SDLK_F4,        SDLK_UNKNOWN,   KeyPress::extended(keys::kF4)},
    {SDLK_F5,        SDLK_UNKNOWN,   KeyPress::extended(keys::kF5)},
    {SDLK_F6,        SDLK_UNKNOWN,   KeyPress::extended(keys::kF6)},
    {SDLK_F7,        SDLK_UNKNOWN,   KeyPress::extended(keys::kF7)},
    {SDLK_F8,        SDLK_UNKNOWN,   KeyPress::extended(keys::kF8)},
    {SDLK_F9,        SDLK_UNKNOWN,   KeyPress::extended(keys::kF9)},
    {SDLK_F10,       SDLK_UNKNOWN,   KeyPress::extended(keys::kF10)},
    {SDLK_F12,       SDLK_UNKNOWN,   KeyPress::extended(keys::kF12)},
    {SDLK_HOME,      SDLK_KP_7,      KeyPress::extended(keys::kHome)},
    {SDLK_UP,        SDLK_KP_8,      KeyPress::extended(keys::kUp)},
    {SDLK_PAGEUP,    SDLK_KP_9,      KeyPress::extended(keys::kPageUp)},
    {SDLK_LEFT,      SDLK_KP_4,      KeyPress::extended(keys::kLeft)},
    {SDLK_RIGHT,     SDLK_KP_6,      KeyPress::extended(keys::kRight)},
    {SDLK_END,       SDLK_KP_1,      KeyPress::extended(keys::kEnd)},
    {SDLK_DOWN,      SDLK_KP_2,      KeyPress::extended(keys::kDown)},
    {SDLK_PAGEDOWN,  SDLK_KP_3,      KeyPress::extended(keys::kPageDown)},
    {SDLK_INSERT,    SDLK_KP_0,      KeyPress::extended(keys::kInsert)},
    {SDLK_DELETE,    SDLK_KP_PERIOD, KeyPress::extended(keys::kDelete)},
};
// clang-format on

const KeyRow* find_key(SDL_Keycode sym, bool num_lock) {
  for (const KeyRow& row : kKeyMap)
    if (row.key == sym || (!num_lock && row.keypad != SDLK_UNKNOWN && row.keypad == sym))
      return &row;
  return nullptr;
}

WindowKey report(KeyPress press) {
  return WindowKey{WindowKey::kCodes, press};
}

}  // namespace

WindowKey window_key_down(SDL_Keycode sym, uint16_t mod) {
  const bool alt = mod & KMOD_ALT;
  const bool ctrl = mod & KMOD_CTRL;
  const bool enter = sym == SDLK_RETURN || sym == SDLK_KP_ENTER;

  if (sym == SDLK_F11 || (enter && alt)) return WindowKey{WindowKey::kToggleFullScreen, {}};
  // Shift+Tab as the PC console reports it, and the terminal too.
  if (sym == SDLK_TAB && (mod & KMOD_SHIFT)) return report(KeyPress::extended(keys::kShiftTab));
  if (const KeyRow* row = find_key(sym, mod & KMOD_NUM)) return report(row->press);
  // Control letters send no text. Ctrl and Alt together are AltGr on some
  // systems, whose character comes as text.
  if (ctrl && !alt && sym >= SDLK_a && sym <= SDLK_z)
    return report(KeyPress::ctrl_letter(static_cast<uint32_t>(sym)));
  return WindowKey{};
}

std::vector<int> text_key_codes(const char* utf8) {
  std::vector<int> out;
  for (size_t left = std::strlen(utf8); left > 0;) {
    const Utf8Character c = read_utf8(utf8, left);
    for (int key : c.ok ? KeyPress::character(c.code_point) : KeyPress::code(keys::kUnknown))
      out.push_back(key);
    utf8 += c.length;
    left -= c.length;
  }
  return out;
}

}  // namespace platform
