// The codes a key press gives the program, the same from every device: a
// character is its code, and a key without one (a function key, an arrow)
// is 0 followed by its PC scan code, as the PC console reports it. Each
// device only maps its own events to a KeyPress; the codes live here.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {
namespace keys {

// Keys with a plain code of their own.
constexpr int kBackspace = 8;
constexpr int kTab = 9;
constexpr int kEnter = 13;
constexpr int kEsc = 27;
// A character with no Latin-1 code, or bytes that are no character: a key
// was pressed, and the program cannot tell which.
constexpr int kUnknown = '?';

// The scan codes of the extended keys.
enum ScanCode : int {
  kCtrlAt = 3,  // Ctrl+@, which has no character of its own
  kShiftTab = 15,
  kF1 = 59,
  kF2 = 60,
  kF3 = 61,
  kF4 = 62,
  kF5 = 63,
  kF6 = 64,
  kF7 = 65,
  kF8 = 66,
  kF9 = 67,
  kF10 = 68,
  kHome = 71,
  kUp = 72,
  kPageUp = 73,
  kLeft = 75,
  kRight = 77,
  kEnd = 79,
  kDown = 80,
  kPageDown = 81,
  kInsert = 82,
  kDelete = 83,
  kF11 = 133,
  kF12 = 134,
};

constexpr ScanCode kScanCodes[] = {
    kCtrlAt, kShiftTab, kF1,   kF2,       kF3,     kF4,     kF5,     kF6,
    kF7,     kF8,       kF9,   kF10,      kHome,   kUp,     kPageUp, kLeft,
    kRight,  kEnd,      kDown, kPageDown, kInsert, kDelete, kF11,    kF12,
};

// True when `code` may follow the 0 of an extended key.
constexpr bool is_scan_code(int code) {
  for (ScanCode scan_code : kScanCodes)
    if (code == scan_code) return true;
  return false;
}

}  // namespace keys

// The codes one key press gives, in order: none (no key for the program),
// one, or the two of an extended key.
class KeyPress {
 public:
  constexpr KeyPress() = default;

  // A key with a plain code (Esc, Enter...); never 0, which begins an
  // extended key.
  static constexpr KeyPress code(int code) { return KeyPress(1, code, 0); }
  static constexpr KeyPress extended(keys::ScanCode scan_code) { return KeyPress(2, 0, scan_code); }
  // A typed character: its Latin-1 code when it has one, so one key press
  // is always one key read.
  static constexpr KeyPress character(uint32_t code_point) {
    return code(code_point <= 0xFF ? static_cast<int>(code_point) : keys::kUnknown);
  }
  // Ctrl with a letter, either case: 1 to 26, as a terminal sends it. No
  // key for any other character.
  static constexpr KeyPress ctrl_letter(uint32_t letter) {
    if (letter >= 'a' && letter <= 'z') return code(1 + static_cast<int>(letter - 'a'));
    if (letter >= 'A' && letter <= 'Z') return code(1 + static_cast<int>(letter - 'A'));
    return {};
  }

  constexpr bool empty() const { return count_ == 0; }
  constexpr const int* begin() const { return codes_; }
  constexpr const int* end() const { return codes_ + count_; }

 private:
  constexpr KeyPress(int count, int first, int second) : count_(count), codes_{first, second} {}

  int count_ = 0;
  int codes_[2] = {0, 0};
};

// One character read from UTF-8 text, leniently: `length` bytes taken, at
// least one; `ok` is false (and no code point) for a stray byte or a
// character cut short.
struct Utf8Character {
  uint32_t code_point = 0;
  size_t length = 1;
  bool ok = false;
};
Utf8Character read_utf8(const char* text, size_t size);

}  // namespace platform
