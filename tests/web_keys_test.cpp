// The page's keys read as the window's: the same codes for the same key.
#include "device/web_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

struct KeyCase {
  const char* key;  // KeyboardEvent.key
  unsigned modifiers;
  std::vector<int> codes;  // empty: not a key for the program
};

TEST(WebKeys, KeysGiveTheWindowsCodes) {
  const KeyCase cases[] = {
      {"Escape", 0, {27}},
      {"Enter", 0, {13}},
      {"Enter", kWebCtrl, {13}},
      {"Backspace", 0, {8}},
      {"Tab", 0, {9}},
      {"F1", 0, {0, 59}},
      {"F5", 0, {0, 63}},
      {"F10", 0, {0, 68}},
      {"F12", 0, {0, 134}},
      {"Home", 0, {0, 71}},
      {"ArrowUp", 0, {0, 72}},
      {"PageUp", 0, {0, 73}},
      {"ArrowLeft", 0, {0, 75}},
      {"ArrowRight", 0, {0, 77}},
      {"End", 0, {0, 79}},
      {"ArrowDown", 0, {0, 80}},
      {"PageDown", 0, {0, 81}},
      {"Insert", 0, {0, 82}},
      {"Delete", 0, {0, 83}},
      {"ArrowDown", kWebAlt, {0, 80}},
      // Characters as typed, shift and layout included.
      {" ", 0, {32}},
      {"a", 0, {'a'}},
      {"A", 0, {'A'}},
      {"~", 0, {'~'}},
      {"a", kWebAlt, {'a'}},
      {"@", kWebCtrl | kWebAlt, {'@'}},  // AltGr
      {"\xc3\xa9", 0, {0xE9}},           // é: its Latin-1 code
      {"\xe2\x82\xac", 0, {'?'}},        // €: no Latin-1 code
      {"\xf0\x9f\x98\x80", 0, {'?'}},    // outside the BMP
      // Control letters, as the terminal reads them.
      {"a", kWebCtrl, {1}},
      {"Z", kWebCtrl, {26}},
      // Not keys: modifiers, the browser's own keys, names the program has
      // no code for, and malformed names.
      {"Shift", 0, {}},
      {"Control", kWebCtrl, {}},
      {"Alt", kWebAlt, {}},
      {"Meta", kWebMeta, {}},
      {"CapsLock", 0, {}},
      {"AltGraph", 0, {}},
      {"Dead", 0, {}},
      {"Unidentified", 0, {}},
      {"F11", 0, {}},
      {"Enter", kWebAlt, {}},
      {"r", kWebMeta, {}},
      {"1", kWebCtrl, {}},
      {"Clear", 0, {}},
      {"", 0, {}},
      {"\x1b", 0, {}},
      {"\xc3", 0, {}},
      {"\xc3\x28", 0, {}},
      {"ab", 0, {}},
  };
  for (const KeyCase& c : cases) {
    const KeyPress press = web_key(c.key, c.modifiers);
    EXPECT_EQ(std::vector<int>(press.begin(), press.end()), c.codes)
        << '"' << c.key << "\" with modifiers " << c.modifiers;
  }
}

}  // namespace
}  // namespace platform
