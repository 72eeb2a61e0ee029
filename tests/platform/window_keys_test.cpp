// The window's keys read as the terminal's: the same codes for the same key.
// The keys every device has, in one common form each, are checked side by
// side in keys_test.cpp.
#include "device/window/window_keys.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform {
namespace {

std::vector<int> reported(const WindowKey& key) {
  return std::vector<int>(key.press.begin(), key.press.end());
}

struct KeyCase {
  const char* name;
  SDL_Keycode sym;
  uint16_t mod;
  std::vector<int> codes;
};

TEST(WindowKeys, KeyDownGivesTheTerminalCodes) {
  const KeyCase cases[] = {
      {"keypad Enter", SDLK_KP_ENTER, KMOD_NUM, {13}},
      {"shifted Enter", SDLK_RETURN, KMOD_LSHIFT, {13}},
      {"F5", SDLK_F5, KMOD_NONE, {0, 63}},
      {"shifted F1", SDLK_F1, KMOD_RSHIFT, {0, 59}},
      {"Shift+Tab, right Shift", SDLK_TAB, KMOD_RSHIFT, {0, 15}},
      {"Del with Num Lock", SDLK_DELETE, KMOD_NUM, {0, 83}},
      {"keypad 7, Num Lock off", SDLK_KP_7, KMOD_NONE, {0, 71}},
      {"keypad 2, Num Lock off", SDLK_KP_2, KMOD_NONE, {0, 80}},
      {"keypad ., Num Lock off", SDLK_KP_PERIOD, KMOD_NONE, {0, 83}},
  };
  for (const KeyCase& c : cases) {
    const WindowKey key = window_key_down(c.sym, c.mod);
    EXPECT_EQ(key.kind, WindowKey::kCodes) << c.name;
    EXPECT_EQ(reported(key), c.codes) << c.name;
  }
}

TEST(WindowKeys, KeysThatAreNotKeysForTheProgram) {
  // Printable keys come as text instead, so a key down must not report them
  // a second time; modifiers alone are no key at all.
  const KeyCase cases[] = {
      {"letter", SDLK_a, KMOD_NONE, {}},
      {"shifted letter", SDLK_a, KMOD_LSHIFT, {}},
      {"Alt+letter", SDLK_a, KMOD_LALT, {}},
      {"Ctrl+Alt+letter", SDLK_a, KMOD_LCTRL | KMOD_LALT, {}},
      {"digit", SDLK_1, KMOD_NONE, {}},
      {"space", SDLK_SPACE, KMOD_NONE, {}},
      {"keypad 7, Num Lock on", SDLK_KP_7, KMOD_NUM, {}},
      {"keypad 5, Num Lock off", SDLK_KP_5, KMOD_NONE, {}},
      {"Shift", SDLK_LSHIFT, KMOD_LSHIFT, {}},
      {"right Shift", SDLK_RSHIFT, KMOD_RSHIFT, {}},
      {"Ctrl", SDLK_LCTRL, KMOD_LCTRL, {}},
      {"Alt", SDLK_LALT, KMOD_LALT, {}},
      {"AltGr", SDLK_MODE, KMOD_MODE, {}},
      {"Super", SDLK_LGUI, KMOD_LGUI, {}},
      {"Caps Lock", SDLK_CAPSLOCK, KMOD_CAPS, {}},
      {"Num Lock", SDLK_NUMLOCKCLEAR, KMOD_NONE, {}},
  };
  for (const KeyCase& c : cases) {
    const WindowKey key = window_key_down(c.sym, c.mod);
    EXPECT_EQ(key.kind, WindowKey::kNone) << c.name;
    EXPECT_TRUE(key.press.empty()) << c.name;
  }
}

TEST(WindowKeys, F11AndAltEnterToggleFullScreenInsteadOfReporting) {
  const KeyCase cases[] = {
      {"F11", SDLK_F11, KMOD_NONE, {}},
      {"shifted F11", SDLK_F11, KMOD_LSHIFT, {}},
      {"Alt+Enter", SDLK_RETURN, KMOD_LALT, {}},
      {"right Alt+Enter", SDLK_RETURN, KMOD_RALT, {}},
      {"Alt+keypad Enter", SDLK_KP_ENTER, KMOD_LALT, {}},
  };
  for (const KeyCase& c : cases) {
    const WindowKey key = window_key_down(c.sym, c.mod);
    EXPECT_EQ(key.kind, WindowKey::kToggleFullScreen) << c.name;
    EXPECT_TRUE(key.press.empty()) << c.name;
  }
}

TEST(WindowKeys, TypedTextGivesOneCodePerCharacter) {
  const struct {
    const char* text;
    std::vector<int> codes;
  } cases[] = {
      {"A", {'A'}},  // shift is honoured by the text, not by us
      {" ", {' '}},
      {"~", {'~'}},
      {"ab", {'a', 'b'}},           // an input method may commit several at once
      {"\xC3\xBF", {0xFF}},         // ÿ, the last Latin-1 code
      {"\xF0\x9F\x98\x80", {'?'}},  // outside the BMP
      {"x\xE2\x82\xACy", {'x', '?', 'y'}},
      {"\xFF"
       "a",
       {'?', 'a'}},     // a stray byte stays one key
      {"\xC3", {'?'}},  // cut short
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(text_key_codes(c.text), c.codes) << c.text;
}

}  // namespace
}  // namespace platform
