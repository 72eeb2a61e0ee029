// One key, the same codes from every device: the terminal's bytes, the
// window's SDL events and the page's key names, side by side.
#include "device/keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "device/terminal/term_keys.h"
#include "device/web/web_keys.h"
#include "device/window/window_keys.h"

namespace platform {
namespace {

// What the window gets for the key: a key going down, or typed text.
struct WindowInput {
  SDL_Keycode sym;
  uint16_t mod;
  const char* text;  // not null: the key comes as text
};
WindowInput down(SDL_Keycode sym, uint16_t mod = KMOD_NONE) {
  return {sym, mod, nullptr};
}
WindowInput typed(const char* text) {
  return {SDLK_UNKNOWN, KMOD_NONE, text};
}

struct Row {
  const char* name;
  std::string terminal;  // one common sequence for the key
  WindowInput window;
  const char* page;  // KeyboardEvent.key
  unsigned page_modifiers;
  std::vector<int> codes;
};

const std::vector<Row>& rows() {
  static const std::vector<Row> table = {
      {"Esc", "\x1b", down(SDLK_ESCAPE), "Escape", 0, {27}},
      {"Enter", "\r", down(SDLK_RETURN), "Enter", 0, {13}},
      {"Backspace", "\x7f", down(SDLK_BACKSPACE), "Backspace", 0, {8}},
      {"Tab", "\t", down(SDLK_TAB), "Tab", 0, {9}},
      {"Shift+Tab", "\x1b[Z", down(SDLK_TAB, KMOD_LSHIFT), "Tab", kWebShift, {0, 15}},
      {"F1", "\x1bOP", down(SDLK_F1), "F1", 0, {0, 59}},
      {"F10", "\x1b[21~", down(SDLK_F10), "F10", 0, {0, 68}},
      {"F12", "\x1b[24~", down(SDLK_F12), "F12", 0, {0, 134}},
      {"Up", "\x1b[A", down(SDLK_UP), "ArrowUp", 0, {0, 72}},
      {"Down", "\x1b[B", down(SDLK_DOWN), "ArrowDown", 0, {0, 80}},
      {"Right", "\x1b[C", down(SDLK_RIGHT), "ArrowRight", 0, {0, 77}},
      {"Left", "\x1b[D", down(SDLK_LEFT), "ArrowLeft", 0, {0, 75}},
      {"Home", "\x1b[H", down(SDLK_HOME), "Home", 0, {0, 71}},
      {"End", "\x1b[F", down(SDLK_END), "End", 0, {0, 79}},
      {"PgUp", "\x1b[5~", down(SDLK_PAGEUP), "PageUp", 0, {0, 73}},
      {"PgDn", "\x1b[6~", down(SDLK_PAGEDOWN), "PageDown", 0, {0, 81}},
      {"Ins", "\x1b[2~", down(SDLK_INSERT), "Insert", 0, {0, 82}},
      {"Del", "\x1b[3~", down(SDLK_DELETE), "Delete", 0, {0, 83}},
      {"Ctrl+A", "\x01", down(SDLK_a, KMOD_LCTRL), "a", kWebCtrl, {1}},
      {"Ctrl+Z", "\x1a", down(SDLK_z, KMOD_RCTRL), "z", kWebCtrl, {26}},
      {"a letter", "a", typed("a"), "a", 0, {'a'}},
      {"a Latin-1 character", "\xc3\xa9", typed("\xc3\xa9"), "\xc3\xa9", 0, {0xE9}},
      {"a character beyond Latin-1",
       "\xe2\x82\xac",
       typed("\xe2\x82\xac"),
       "\xe2\x82\xac",
       0,
       {'?'}},
  };
  return table;
}

// The terminal's codes for the bytes, in one read or byte by byte, after
// the wait when the bytes could still begin a longer sequence.
std::vector<int> from_terminal(const std::string& bytes, size_t piece) {
  KeyDecoder decoder;
  for (size_t start = 0; start < bytes.size(); start += piece)
    decoder.feed(reinterpret_cast<const uint8_t*>(bytes.data()) + start,
                 std::min(piece, bytes.size() - start));
  if (decoder.pending()) decoder.timeout();
  std::vector<int> codes;
  while (decoder.has_key()) codes.push_back(decoder.next_key());
  return codes;
}

std::vector<int> from_window(const WindowInput& input) {
  if (input.text) return text_key_codes(input.text);
  const WindowKey key = window_key_down(input.sym, input.mod);
  if (key.kind != WindowKey::kCodes) return {};
  return std::vector<int>(key.press.begin(), key.press.end());
}

std::vector<int> from_page(const char* key, unsigned modifiers) {
  const KeyPress press = web_key(key, modifiers);
  return std::vector<int>(press.begin(), press.end());
}

TEST(Keys, EveryDeviceGivesTheSameCodesForTheSameKey) {
  for (const Row& row : rows()) {
    EXPECT_EQ(from_terminal(row.terminal, row.terminal.size()), row.codes)
        << row.name << " in the terminal";
    EXPECT_EQ(from_terminal(row.terminal, 1), row.codes)
        << row.name << " in the terminal, byte by byte";
    EXPECT_EQ(from_window(row.window), row.codes) << row.name << " in the window";
    EXPECT_EQ(from_page(row.page, row.page_modifiers), row.codes) << row.name << " on the page";
  }
}

}  // namespace
}  // namespace platform
