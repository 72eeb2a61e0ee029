// The page's key names as key codes. The first byte is the modifier mask, the rest the key's name.
#include <cstddef>
#include <cstdint>
#include <string>

#include "web_keys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string key(reinterpret_cast<const char*>(data + 1), size - 1);
  const platform::WebKey codes = platform::web_key(key, data[0]);
  // One key read per press, or two for an extended key: 0 and its scan code.
  if (codes.count < 0 || codes.count > 2) __builtin_trap();
  for (int i = 0; i < codes.count; i++)
    if (codes.codes[i] < 0 || codes.codes[i] > 255) __builtin_trap();
  if (codes.count == 2 && (codes.codes[0] != 0 || codes.codes[1] == 0)) __builtin_trap();
  if (codes.count == 1 && codes.codes[0] == 0) __builtin_trap();
  return 0;
}
