#include "term_keys.h"

#include <cstdlib>

namespace platform {
namespace {

constexpr uint8_t kEsc = 0x1B;
// Enough for any key a terminal sends; longer parameter runs are still read
// to their end, just not kept.
constexpr size_t kMaxParams = 16;

// Scan codes of "Esc [ n ~" (VT220, xterm, rxvt, Linux console) by n.
int tilde_scan_code(int n) {
  switch (n) {
    case 1:
    case 7:
      return 71;  // Home
    case 2:
      return 82;  // Insert
    case 3:
      return 83;  // Delete
    case 4:
    case 8:
      return 79;  // End
    case 5:
      return 73;  // Page Up
    case 6:
      return 81;  // Page Down
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return 59 + (n - 11);  // F1-F5
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return 64 + (n - 17);  // F6-F10
    case 23:
      return 133;  // F11
    case 24:
      return 134;  // F12
    default:
      return 0;
  }
}

// Scan codes of the keys that end in a letter, in CSI and SS3 alike.
int letter_scan_code(uint8_t final_byte) {
  switch (final_byte) {
    case 'A':
    case 'a':
      return 72;  // Up (lower case: rxvt with a modifier)
    case 'B':
    case 'b':
      return 80;  // Down
    case 'C':
    case 'c':
      return 77;  // Right
    case 'D':
    case 'd':
      return 75;  // Left
    case 'H':
      return 71;  // Home
    case 'F':
      return 79;  // End
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return 59 + (final_byte - 'P');  // F1-F4
    case 'Z':
      return 15;  // Shift+Tab, as on the PC
    default:
      return 0;
  }
}

bool is_param_byte(uint8_t b) {
  return b >= 0x20 && b <= 0x3F;
}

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
      if (byte == '[') {
        state_ = State::kCsi;
        params_.clear();
      } else if (byte == 'O') {
        state_ = State::kSs3;
        params_.clear();
      } else if (byte == kEsc) {
        keys_.push_back(27);  // Esc twice: the first one is a key of its own
      } else {
        // Alt with a key: the key as if Alt were not held.
        state_ = State::kGround;
        ground(byte);
      }
      return;
    case State::kCsi:
      if (byte == '[' && params_.empty()) {
        state_ = State::kCsiLinux;
      } else if (is_param_byte(byte) && byte != '$') {
        if (params_.size() < kMaxParams) params_ += static_cast<char>(byte);
      } else if ((byte >= 0x40 && byte <= 0x7E) || byte == '$') {
        finish_csi(byte);  // rxvt ends shifted keys with '$'
      } else {
        // Not a sequence after all: drop it and take the byte afresh.
        state_ = State::kGround;
        ground(byte);
      }
      return;
    case State::kCsiLinux:
      // The Linux console's F1-F5: Esc [ [ A ... Esc [ [ E.
      state_ = State::kGround;
      if (byte >= 'A' && byte <= 'E') {
        extended(59 + (byte - 'A'));
      } else if (byte < 0x20 || byte >= 0x7F) {
        ground(byte);
      }
      return;
    case State::kSs3:
      if (byte >= '0' && byte <= ';') {
        if (params_.size() < kMaxParams) params_ += static_cast<char>(byte);
      } else if (byte >= 0x40 && byte <= 0x7E) {
        finish_ss3(byte);
      } else {
        state_ = State::kGround;
        ground(byte);
      }
      return;
    case State::kUtf8:
      if ((byte & 0xC0) != 0x80) {
        // A character cut short: drop it.
        state_ = State::kGround;
        ground(byte);
        return;
      }
      code_point_ = (code_point_ << 6) | (byte & 0x3F);
      if (--utf8_left_ == 0) {
        state_ = State::kGround;
        keys_.push_back(code_point_ <= 0xFF ? static_cast<int>(code_point_) : '?');
      }
      return;
  }
}

void KeyDecoder::ground(uint8_t byte) {
  if (byte == kEsc) {
    state_ = State::kEscape;
  } else if (byte == 0x7F || byte == 0x08) {
    keys_.push_back(8);
  } else if (byte == 0) {
    extended(3);  // Ctrl+@ sends NUL; the PC reports it as 0, 3
  } else if (byte < 0x80) {
    keys_.push_back(byte);
  } else if (byte >= 0xC2 && byte <= 0xDF) {
    state_ = State::kUtf8, utf8_left_ = 1, code_point_ = byte & 0x1F;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    state_ = State::kUtf8, utf8_left_ = 2, code_point_ = byte & 0x0F;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    state_ = State::kUtf8, utf8_left_ = 3, code_point_ = byte & 0x07;
  }
  // Anything else is not the start of a UTF-8 character: ignored.
}

void KeyDecoder::finish_csi(uint8_t final_byte) {
  state_ = State::kGround;
  int scan_code = 0;
  if (final_byte == '~' || final_byte == '$' || final_byte == '^' || final_byte == '@') {
    // The key number comes first; what follows ';' is the modifier.
    if (!params_.empty() && params_[0] >= '0' && params_[0] <= '9')
      scan_code = tilde_scan_code(std::atoi(params_.c_str()));
  } else if (params_.empty() || (params_[0] >= '0' && params_[0] <= '9')) {
    // "Esc [ 1 ; 5 A" is Ctrl+Up: the modifier doesn't change the key.
    // Private sequences ("Esc [ ? ...") are replies, not keys.
    scan_code = letter_scan_code(final_byte);
  }
  if (scan_code) extended(scan_code);
}

void KeyDecoder::finish_ss3(uint8_t final_byte) {
  state_ = State::kGround;
  if (const int scan_code = letter_scan_code(final_byte)) {
    extended(scan_code);
    return;
  }
  // The keypad in application mode gives its characters.
  if (final_byte == 'M') {
    keys_.push_back(13);
  } else if (final_byte >= 'j' && final_byte <= 'y') {
    keys_.push_back("*+,-./0123456789"[final_byte - 'j']);
  } else if (final_byte == 'X') {
    keys_.push_back('=');
  }
}

void KeyDecoder::extended(int scan_code) {
  keys_.push_back(0);
  keys_.push_back(scan_code);
}

void KeyDecoder::timeout() {
  switch (state_) {
    case State::kEscape:
      keys_.push_back(27);
      break;
    case State::kCsi:
      if (params_.empty()) keys_.push_back('[');
      break;
    case State::kSs3:
      if (params_.empty()) keys_.push_back('O');
      break;
    default:
      break;
  }
  state_ = State::kGround;
  params_.clear();
}

int KeyDecoder::next_key() {
  const int key = keys_.front();
  keys_.pop_front();
  return key;
}

}  // namespace platform
