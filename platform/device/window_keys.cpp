#include "window_keys.h"

namespace platform {

namespace {

WindowKey codes(int first, int second = -1) {
  WindowKey key;
  key.kind = WindowKey::kCodes;
  key.codes[0] = first;
  key.count = 1;
  if (second >= 0) {
    key.codes[1] = second;
    key.count = 2;
  }
  return key;
}

WindowKey extended(int scan_code) {
  return codes(0, scan_code);
}

// The classic PC scan codes of the navigation block; the keypad gives the
// same ones while Num Lock is off (with it on, its digits arrive as text).
int navigation_scan_code(SDL_Keycode sym, bool num_lock) {
  switch (sym) {
    case SDLK_HOME:
      return 71;
    case SDLK_UP:
      return 72;
    case SDLK_PAGEUP:
      return 73;
    case SDLK_LEFT:
      return 75;
    case SDLK_RIGHT:
      return 77;
    case SDLK_END:
      return 79;
    case SDLK_DOWN:
      return 80;
    case SDLK_PAGEDOWN:
      return 81;
    case SDLK_INSERT:
      return 82;
    case SDLK_DELETE:
      return 83;
    default:
      break;
  }
  if (num_lock) return 0;
  switch (sym) {
    case SDLK_KP_7:
      return 71;
    case SDLK_KP_8:
      return 72;
    case SDLK_KP_9:
      return 73;
    case SDLK_KP_4:
      return 75;
    case SDLK_KP_6:
      return 77;
    case SDLK_KP_1:
      return 79;
    case SDLK_KP_2:
      return 80;
    case SDLK_KP_3:
      return 81;
    case SDLK_KP_0:
      return 82;
    case SDLK_KP_PERIOD:
      return 83;
    default:
      return 0;
  }
}

// Decodes one UTF-8 sequence at s; returns its length, or 1 for a stray byte.
int decode_utf8(const unsigned char* s, uint32_t* code_point) {
  int length = s[0] < 0x80           ? 1
               : (s[0] >> 5) == 0x6  ? 2
               : (s[0] >> 4) == 0xE  ? 3
               : (s[0] >> 3) == 0x1E ? 4
                                     : 0;
  if (length == 0) {
    *code_point = 0xFFFD;
    return 1;
  }
  uint32_t c = length == 1 ? s[0] : s[0] & (0x7F >> length);
  for (int i = 1; i < length; i++) {
    if ((s[i] & 0xC0) != 0x80) {
      *code_point = 0xFFFD;
      return i;
    }
    c = c << 6 | (s[i] & 0x3F);
  }
  *code_point = c;
  return length;
}

}  // namespace

WindowKey window_key_down(SDL_Keycode sym, uint16_t mod) {
  const bool alt = mod & KMOD_ALT;
  const bool ctrl = mod & KMOD_CTRL;
  const bool enter = sym == SDLK_RETURN || sym == SDLK_KP_ENTER;

  if (sym == SDLK_F11 || (enter && alt)) return WindowKey{WindowKey::kToggleFullScreen, 0, {0, 0}};
  if (enter) return codes(13);
  switch (sym) {
    case SDLK_ESCAPE:
      return codes(27);
    case SDLK_BACKSPACE:
      return codes(8);
    case SDLK_TAB:
      return codes(9);
    case SDLK_F12:
      return extended(134);
    default:
      break;
  }
  if (sym >= SDLK_F1 && sym <= SDLK_F10) return extended(59 + (sym - SDLK_F1));
  if (int scan = navigation_scan_code(sym, mod & KMOD_NUM)) return extended(scan);
  // Control letters send no text; the terminal reads them as 1..26.
  if (ctrl && !alt && sym >= SDLK_a && sym <= SDLK_z) return codes(1 + (sym - SDLK_a));
  return WindowKey{};
}

std::vector<int> text_key_codes(const char* utf8) {
  std::vector<int> out;
  const auto* s = reinterpret_cast<const unsigned char*>(utf8);
  while (*s) {
    uint32_t c;
    s += decode_utf8(s, &c);
    out.push_back(c <= 0xFF ? static_cast<int>(c) : '?');
  }
  return out;
}

}  // namespace platform
