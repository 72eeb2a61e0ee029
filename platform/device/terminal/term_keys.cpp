// The terminal's bytes as keys:
//
//   the key maps: numbered keys, letter keys, the Linux console's, the keypad
//   feeding bytes: after Esc, in CSI and SS3 sequences, in UTF-8
//   CSI and SS3 sequences ended: replies noted, keys found
//   control strings (the kitty answer), the timeout, handing keys out
#include "term_keys.h"

#include <cstring>

namespace platform {
namespace {

using namespace keys;

// The bytes, not the key codes.
constexpr uint8_t kEscByte = 0x1B;
constexpr uint8_t kBelByte = 0x07;

// The key maps, one row per key. clang-format would pack the rows.
// clang-format off

// "Esc [ n ~" (VT220, xterm, rxvt, Linux console), by n.
struct NumberedKey {
  int number;
  ScanCode scan_code;
};
constexpr NumberedKey kNumberedKeys[] = {
    {1, kHome},  // VT220 Find, xterm
    {7, kHome},  // rxvt
    {2, kInsert},
    {3, kDelete},
    {4, kEnd},   // VT220 Select, xterm
    {8, kEnd},   // rxvt
    {5, kPageUp},
    {6, kPageDown},
    {11, kF1},   // rxvt, old xterm
    {12, kF2},
    {13, kF3},
    {14, kF4},
    {15, kF5},
    {17, kF6},
    {18, kF7},
    {19, kF8},
    {20, kF9},
    {21, kF10},
    {23, kF11},
    {24, kF12},
};

// Keys that end in a letter, after "Esc [" or "Esc O" alike.
struct LetterKey {
  uint8_t final_byte;
  ScanCode scan_code;
};
constexpr LetterKey kLetterKeys[] = {
    {'A', kUp},
    {'a', kUp},     // rxvt, with Shift
    {'B', kDown},
    {'b', kDown},
    {'C', kRight},
    {'c', kRight},
    {'D', kLeft},
    {'d', kLeft},
    {'H', kHome},
    {'F', kEnd},
    {'P', kF1},
    {'Q', kF2},
    {'R', kF3},
    {'S', kF4},
    {'Z', kShiftTab},
};

// The Linux console's F1-F5: "Esc [ [ A" ... "Esc [ [ E".
constexpr LetterKey kLinuxConsoleKeys[] = {
    {'A', kF1},
    {'B', kF2},
    {'C', kF3},
    {'D', kF4},
    {'E', kF5},
};

// The keypad in application mode, "Esc O x": the characters on its keys.
struct KeypadKey {
  uint8_t final_byte;
  int code;
};
constexpr KeypadKey kKeypadKeys[] = {
    {'M', kEnter},
    {'X', '='},
    {'j', '*'},
    {'k', '+'},
    {'l', ','},
    {'m', '-'},
    {'n', '.'},
    {'o', '/'},
    {'p', '0'},
    {'q', '1'},
    {'r', '2'},
    {'s', '3'},
    {'t', '4'},
    {'u', '5'},
    {'v', '6'},
    {'w', '7'},
    {'x', '8'},
    {'y', '9'},
};

// clang-format on

KeyPress numbered_key(int number) {
  for (const NumberedKey& k : kNumberedKeys)
    if (k.number == number) return KeyPress::extended(k.scan_code);
  return {};
}

KeyPress letter_key(const LetterKey* table, size_t count, uint8_t final_byte) {
  for (size_t i = 0; i < count; ++i)
    if (table[i].final_byte == final_byte) return KeyPress::extended(table[i].scan_code);
  return {};
}

bool is_continuation(uint8_t b) {
  return (b & 0xC0) == 0x80;
}

// The introducer after Esc of a control string: DCS, SOS, OSC, PM, APC.
bool starts_string(uint8_t b) {
  return b == 'P' || b == 'X' || b == ']' || b == '^' || b == '_';
}

// Enough of a string's start to recognise the kitty graphics answer.
constexpr size_t kKeptStringBytes = 64;
// Parameter values stop growing here; no key number comes near it.
constexpr int kMaxValue = 100000;

}  // namespace

void KeyDecoder::feed(const uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) feed(bytes[i]);
}

void KeyDecoder::feed(uint8_t byte) {
  switch (state_) {
    case State::kGround:
      ground(byte);
      return;
    case State::kEscape:
      escape(byte);
      return;
    case State::kCsi:
      csi(byte);
      return;
    case State::kCsiLinux:
      csi_linux(byte);
      return;
    case State::kSs3:
      ss3(byte);
      return;
    case State::kString:
    case State::kStringEscape:
      string_byte(byte);
      return;
    case State::kUtf8:
      utf8(byte);
      return;
  }
}

void KeyDecoder::escape(uint8_t byte) {
  if (byte == '[' || byte == 'O') {
    state_ = byte == '[' ? State::kCsi : State::kSs3;
    private_marker_ = 0, intermediate_ = false, lists_4_ = false;
    params_ = 0, value_ = -1, first_ = second_ = third_ = -1;
  } else if (starts_string(byte)) {
    state_ = State::kString;
    string_kind_ = byte;
    string_.clear();
  } else if (byte == kEscByte) {
    press(KeyPress::code(kEsc));  // Esc twice: the first one is a key of its own
  } else {
    // Alt with a key: the key as if Alt were not held.
    state_ = State::kGround;
    ground(byte);
  }
}

void KeyDecoder::csi_linux(uint8_t byte) {
  state_ = State::kGround;
  if (const KeyPress found =
          letter_key(kLinuxConsoleKeys, sizeof kLinuxConsoleKeys / sizeof *kLinuxConsoleKeys, byte);
      !found.empty()) {
    press(found);
  } else if (byte < 0x20 || byte >= 0x7F) {
    ground(byte);
  }
}

void KeyDecoder::ss3(uint8_t byte) {
  if (byte >= '0' && byte <= '9') {
    value_ = value_ < 0 ? byte - '0' : (value_ < kMaxValue ? value_ * 10 + (byte - '0') : value_);
  } else if (byte == ';') {
    end_param();
  } else if (byte >= 0x40 && byte <= 0x7E) {
    finish_ss3(byte);
  } else {
    state_ = State::kGround;
    ground(byte);
  }
}

void KeyDecoder::utf8(uint8_t byte) {
  if (!is_continuation(byte)) {
    // A character cut short, then the byte afresh.
    state_ = State::kGround;
    press(KeyPress::code(kUnknown));
    ground(byte);
    return;
  }
  if (byte < next_low_ || byte > next_high_) malformed_ = true;
  next_low_ = 0x80, next_high_ = 0xBF;
  code_point_ = (code_point_ << 6) | (byte & 0x3F);
  if (--utf8_left_ == 0) {
    state_ = State::kGround;
    press(malformed_ ? KeyPress::code(kUnknown) : KeyPress::character(code_point_));
  }
}

void KeyDecoder::ground(uint8_t byte) {
  if (byte == kEscByte) {
    state_ = State::kEscape;
  } else if (byte == 0x7F || byte == 0x08) {
    press(KeyPress::code(kBackspace));
  } else if (byte == 0) {
    press(KeyPress::extended(kCtrlAt));  // the terminal sends Ctrl+@ as NUL
  } else if (byte < 0x80) {
    press(KeyPress::character(byte));
  } else if (byte < 0xC0) {
    press(KeyPress::code(kUnknown));  // a continuation byte with no character to continue
  } else if (byte < 0xC2) {
    utf8_start(1, 0x80, 0xBF, byte & 0x1F, true);  // overlong: below U+0080
  } else if (byte < 0xE0) {
    utf8_start(1, 0x80, 0xBF, byte & 0x1F, false);
  } else if (byte < 0xF0) {
    // E0 80-9F would be overlong, ED A0-BF a surrogate.
    const uint8_t low = byte == 0xE0 ? 0xA0 : 0x80, high = byte == 0xED ? 0x9F : 0xBF;
    utf8_start(2, low, high, byte & 0x0F, false);
  } else if (byte < 0xF5) {
    // F0 80-8F would be overlong, F4 90-BF beyond U+10FFFF.
    const uint8_t low = byte == 0xF0 ? 0x90 : 0x80, high = byte == 0xF4 ? 0x8F : 0xBF;
    utf8_start(3, low, high, byte & 0x07, false);
  } else if (byte < 0xF8) {
    utf8_start(3, 0x80, 0xBF, byte & 0x07, true);  // beyond U+10FFFF
  } else {
    press(KeyPress::code(kUnknown));  // never part of UTF-8
  }
}

void KeyDecoder::utf8_start(int length, uint8_t low, uint8_t high, uint32_t bits, bool malformed) {
  state_ = State::kUtf8;
  utf8_left_ = length;
  next_low_ = low, next_high_ = high;
  code_point_ = bits;
  malformed_ = malformed;
}

void KeyDecoder::csi(uint8_t byte) {
  if (byte == '[' && params_ == 0 && value_ < 0 && !private_marker_) {
    state_ = State::kCsiLinux;
  } else if (byte >= '0' && byte <= '9') {
    value_ = value_ < 0 ? byte - '0' : (value_ < kMaxValue ? value_ * 10 + (byte - '0') : value_);
  } else if (byte == ';' || byte == ':') {
    end_param();
  } else if (byte >= '<' && byte <= '?') {
    // A private marker belongs first; anywhere else it spoils the sequence.
    if (params_ == 0 && value_ < 0 && !private_marker_)
      private_marker_ = byte;
    else
      intermediate_ = true;
  } else if (byte == '$' || (byte >= 0x40 && byte <= 0x7E)) {
    end_param();
    finish_csi(byte);  // rxvt ends shifted keys with '$'
  } else if (byte >= 0x20 && byte <= 0x2F) {
    intermediate_ = true;
  } else {
    // Not a sequence after all: drop it and take the byte afresh.
    state_ = State::kGround;
    ground(byte);
  }
}

void KeyDecoder::end_param() {
  if (params_ == 0) first_ = value_;
  if (params_ == 1) second_ = value_;
  if (params_ == 2) third_ = value_;
  if (params_ > 0 && value_ == 4) lists_4_ = true;
  ++params_;
  value_ = -1;
}

void KeyDecoder::finish_csi(uint8_t final_byte) {
  state_ = State::kGround;
  if (private_marker_ == '?' && final_byte == 'c' && !intermediate_) {
    // The primary device attributes: the class first, then what it has.
    replies_.device_attributes = true;
    if (lists_4_) replies_.sixel = true;
    return;
  }
  // Anything private or with intermediates is a reply or a report, not a key.
  if (private_marker_ || intermediate_) return;
  if (final_byte == 't') {
    // The cell size report: "Esc [ 6 ; height ; width t".
    if (first_ == 6 && params_ == 3 && second_ > 0 && third_ > 0) {
      replies_.cell_height = second_;
      replies_.cell_width = third_;
    }
    return;
  }
  if (final_byte == '~' || final_byte == '$' || final_byte == '^' || final_byte == '@') {
    // The key number comes first; what follows ';' is the modifier.
    if (first_ >= 0) press(numbered_key(first_));
  } else if (first_ <= 1) {
    // "Esc [ 1 ; 5 A" is Ctrl+Up: the modifier doesn't change the key. A
    // cursor position report ("Esc [ 12 ; 40 R") is no F3.
    press(letter_key(kLetterKeys, sizeof kLetterKeys / sizeof *kLetterKeys, final_byte));
  }
}

void KeyDecoder::finish_ss3(uint8_t final_byte) {
  state_ = State::kGround;
  if (const KeyPress found =
          letter_key(kLetterKeys, sizeof kLetterKeys / sizeof *kLetterKeys, final_byte);
      !found.empty()) {
    press(found);
    return;
  }
  for (const KeypadKey& k : kKeypadKeys) {
    if (k.final_byte == final_byte) {
      press(KeyPress::code(k.code));
      return;
    }
  }
}

void KeyDecoder::string_byte(uint8_t byte) {
  if (state_ == State::kStringEscape) {
    if (byte == '\\') {
      finish_string();
      return;
    }
    // An Esc that does not end the string begins something new.
    finish_string();
    state_ = State::kEscape;
    feed(byte);
    return;
  }
  if (byte == kEscByte) {
    state_ = State::kStringEscape;
  } else if (byte == kBelByte) {
    finish_string();  // how OSC replies often end
  } else if (string_.size() < kKeptStringBytes) {
    string_ += static_cast<char>(byte);
  }
}

void KeyDecoder::finish_string() {
  state_ = State::kGround;
  // The kitty graphics answer: "Esc _ G i=31;OK Esc \".
  if (string_kind_ == '_' && !string_.empty() && string_[0] == 'G') {
    const size_t semi = string_.find(';');
    const std::string keys = string_.substr(1, semi == std::string::npos ? semi : semi - 1);
    const std::string id = "i=" + std::to_string(kKittyQueryId);
    bool our_id = false;
    for (size_t start = 0; start <= keys.size();) {
      size_t comma = keys.find(',', start);
      if (comma == std::string::npos) comma = keys.size();
      if (keys.compare(start, comma - start, id) == 0) our_id = true;
      start = comma + 1;
    }
    if (our_id && semi != std::string::npos && string_.compare(semi + 1, 2, "OK") == 0)
      replies_.kitty_graphics = true;
  }
  string_.clear();
}

void KeyDecoder::timeout() {
  switch (state_) {
    case State::kEscape:
      press(KeyPress::code(kEsc));
      break;
    case State::kCsi:
      if (params_ == 0 && value_ < 0 && !private_marker_ && !intermediate_)
        press(KeyPress::character('['));
      break;
    case State::kSs3:
      if (params_ == 0 && value_ < 0) press(KeyPress::character('O'));
      break;
    case State::kString:
      if (string_.empty()) press(KeyPress::character(string_kind_));  // Alt with that letter
      string_.clear();
      break;
    case State::kStringEscape:
      finish_string();  // most likely a reply whose end is late: no key
      break;
    case State::kUtf8:
      press(KeyPress::code(kUnknown));
      break;
    default:
      break;
  }
  state_ = State::kGround;
}

int KeyDecoder::next_key() {
  const int key = keys_.front();
  keys_.pop_front();
  return key;
}

}  // namespace platform
