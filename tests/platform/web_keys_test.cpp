// The page's keys read as the window's: the same codes for the same key.
// The keys every device has, in one common form each, are checked side by
// side in keys_test.cpp.
#include "device/web/web_keys.h"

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
      {"Enter", kWebCtrl, {13}},
      {"F5", 0, {0, 63}},
      {"ArrowDown", kWebAlt, {0, 80}},
      {"F1", kWebShift, {0, 59}},  // only Tab has a code of its own with Shift
      // Characters as typed, shift and layout included.
      {" ", 0, {32}},
      {"A", kWebShift, {'A'}},
      {"A", 0, {'A'}},  // Caps Lock
      {"~", 0, {'~'}},
      {"a", kWebAlt, {'a'}},
      {"@", kWebCtrl | kWebAlt, {'@'}},  // AltGr
      {"\xf0\x9f\x98\x80", 0, {'?'}},    // outside the BMP
      // Control letters, as the terminal reads them.
      {"Z", kWebCtrl, {26}},
      {"A", kWebCtrl | kWebShift, {1}},
      // Not keys: modifiers, the browser's own keys, names the program has
      // no code for, and malformed names.
      {"Shift", kWebShift, {}},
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
