// The page's key names as key codes. The first byte is the modifier mask, the rest the key's name.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "device/web/web_keys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string key(reinterpret_cast<const char*>(data + 1), size - 1);
  const platform::KeyPress press = platform::web_key(key, data[0]);
  const std::vector<int> codes(press.begin(), press.end());
  // One key read per press, or two for an extended key: 0 and its scan code.
  if (codes.size() > 2) __builtin_trap();
  for (int code : codes)
    if (code < 0 || code > 255) __builtin_trap();
  if (codes.size() == 2 && (codes[0] != 0 || !platform::keys::is_scan_code(codes[1])))
    __builtin_trap();
  if (codes.size() == 1 && codes[0] == 0) __builtin_trap();
  return 0;
}
