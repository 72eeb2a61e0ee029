#include "window_keys.h"

namespace platform {

namespace {

// One row per key that reports on going down: the keypad key that reports
// the same while Num Lock is off (with it on, the keypad's digits arrive as
// text), and what both report, one code or an extended key (0, then the PC
// scan code), as the terminal reports the same key. F11 is the window's own.
enum Report { kCode, kExtended };
struct KeyRow {
  SDL_Keycode key;
  SDL_Keycode keypad;  // SDLK_UNKNOWN: none
  Report report;
  int code;
};
// clang-format off
constexpr KeyRow kKeyMap[] = {
    {SDLK_ESCAPE,    SDLK_UNKNOWN,   kCode,     27},
    {SDLK_RETURN,    SDLK_UNKNOWN,   kCode,     13},
    {SDLK_KP_ENTER,  SDLK_UNKNOWN,   kCode,     13},
    {SDLK_BACKSPACE, SDLK_UNKNOWN,   kCode,     8},
    {SDLK_TAB,       SDLK_UNKNOWN,   kCode,     9},
    {SDLK_F1,        SDLK_UNKNOWN,   kExtended, 59},
    {SDLK_F2,        SDLK_UNKNOWN,   kExtended, 60},
    {SDLK_F3,        SDLK_UNKNOWN,   kExtended, 61},
    {SDLK_F4,        SDLK_UNKNOWN,   kExtended, 62},
    {SDLK_F5,        SDLK_UNKNOWN,   kExtended, 63},
    {SDLK_F6,        SDLK_UNKNOWN,   kExtended, 64},
    {SDLK_F7,        SDLK_UNKNOWN,   kExtended, 65},
    {SDLK_F8,        SDLK_UNKNOWN,   kExtended, 66},
    {SDLK_F9,        SDLK_UNKNOWN,   kExtended, 67},
    {SDLK_F10,       SDLK_UNKNOWN,   kExtended, 68},
    {SDLK_F12,       SDLK_UNKNOWN,   kExtended, 134},
    {SDLK_HOME,      SDLK_KP_7,      kExtended, 71},
    {SDLK_UP,        SDLK_KP_8,      kExtended, 72},
    {SDLK_PAGEUP,    SDLK_KP_9,      kExtended, 73},
    {SDLK_LEFT,      SDLK_KP_4,      kExtended, 75},
    {SDLK_RIGHT,     SDLK_KP_6,      kExtended, 77},
    {SDLK_END,       SDLK_KP_1,      kExtended, 79},
    {SDLK_DOWN,      SDLK_KP_2,      kExtended, 80},
    {SDLK_PAGEDOWN,  SDLK_KP_3,      kExtended, 81},
    {SDLK_INSERT,    SDLK_KP_0,      kExtended, 82},
    {SDLK_DELETE,    SDLK_KP_PERIOD, kExtended, 83},
};
// clang-format on

const KeyRow* find_key(SDL_Keycode sym, bool num_lock) {
  for (const KeyRow& row : kKeyMap)
    if (row.key == sym || (!num_lock && row.keypad != SDLK_UNKNOWN && row.keypad == sym))
      return &row;
  return nullptr;
}

WindowKey codes_of(const KeyRow& row) {
  WindowKey key;
  key.kind = WindowKey::kCodes;
  if (row.report == kExtended) {
    key.codes[0] = 0;
    key.codes[1] = row.code;
    key.count = 2;
  } else {
    key.codes[0] = row.code;
    key.count = 1;
  }
  return key;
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
  if (const KeyRow* row = find_key(sym, mod & KMOD_NUM)) return codes_of(*row);
  // Control letters send no text; the terminal reads them as 1..26.
  if (ctrl && !alt && sym >= SDLK_a && sym <= SDLK_z) {
    WindowKey key;
    key.kind = WindowKey::kCodes;
    key.codes[0] = 1 + (sym - SDLK_a);
    key.count = 1;
    return key;
  }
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
