// The terminal's key decoder. Whatever the bytes, the keys obey the decoder's promises: Esc (27)
// only from an Esc byte, 0 only as the first half of an extended key (NUL is one), every code a
// byte, the same keys however the bytes are split into reads, and nothing left pending after the
// wait.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "device/terminal/term_keys.h"

namespace {

using platform::keys::is_scan_code;
using platform::keys::kCtrlAt;
using platform::keys::kEsc;

std::vector<int> decode(const uint8_t* data, size_t size, size_t piece) {
  platform::KeyDecoder decoder;
  std::vector<int> keys;
  for (size_t start = 0; start < size; start += piece) {
    decoder.feed(data + start, size - start < piece ? size - start : piece);
    while (decoder.has_key()) keys.push_back(decoder.next_key());
  }
  if (decoder.pending()) decoder.timeout();
  if (decoder.pending()) abort();
  while (decoder.has_key()) keys.push_back(decoder.next_key());
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The input's length picks how it is cut into reads.
  const size_t piece = size % 7 + 1;

  size_t esc_bytes = 0, nul_bytes = 0;
  for (size_t i = 0; i < size; ++i) {
    esc_bytes += data[i] == 0x1B;
    nul_bytes += data[i] == 0;
  }

  const std::vector<int> keys = decode(data, size, size ? size : 1);
  size_t escs = 0, extended = 0, ctrl_at = 0;
  for (size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] < 0 || keys[i] > 255) abort();
    if (keys[i] == kEsc) ++escs;
    if (keys[i] == 0) {
      // A scan code follows at once.
      if (i + 1 >= keys.size() || !is_scan_code(keys[i + 1])) abort();
      ++extended;
      if (keys[i + 1] == kCtrlAt) ++ctrl_at;
      ++i;
    }
  }
  if (escs > esc_bytes) abort();
  // Without an Esc byte the only extended key is NUL's own.
  if (esc_bytes == 0 && extended != ctrl_at) abort();
  if (ctrl_at > nul_bytes) abort();

  if (decode(data, size, piece) != keys) abort();
  return 0;
}
