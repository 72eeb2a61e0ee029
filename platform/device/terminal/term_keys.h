// Turns the bytes a terminal sends for key presses into the program's key
// codes (keys.h), the same ones the window reports; DEL is Backspace too.
// Pure: it never reads or waits itself.
//
// The terminal's replies to queries (device attributes, the kitty graphics
// answer) come in on the same stream; they are taken out and noted, never
// passed on as keys, however late they come. So are any other control
// strings (DCS, OSC, APC, PM, SOS).
//
// Malformed UTF-8 (overlong forms, surrogates, values above U+10FFFF, stray
// continuation bytes, bytes that never start a character, a character cut
// short) reads as one '?' per malformed sequence: a key was pressed, and
// the program cannot tell which. A well-formed character beyond Latin-1
// reads as '?' too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "device/keys.h"

namespace platform {

// How long a begun escape sequence may wait for its next byte before the
// bytes so far are taken as they stand (a lone Esc is then the Esc key).
constexpr int kKeySequenceTimeoutMs = 50;

// The id the kitty graphics query carries; only the answer to it counts.
constexpr int kKittyQueryId = 31;

// What the terminal has said about itself so far.
struct TerminalReplies {
  bool device_attributes = false;       // a primary device attributes (DA1) reply came
  bool sixel = false;                   // ... and it listed attribute 4, sixel graphics
  bool kitty_graphics = false;          // the kitty graphics query was answered OK
  int cell_width = 0, cell_height = 0;  // pixels, from a cell size report
};

class KeyDecoder {
 public:
  void feed(const uint8_t* bytes, size_t count);
  void feed(uint8_t byte);

  // True while a sequence (or a UTF-8 character) is begun but not complete:
  // the caller calls timeout() if no byte follows within the timeout.
  bool pending() const { return state_ != State::kGround; }
  // No further byte came: Esc alone becomes 27, Esc and one character is
  // Alt with that character, a cut UTF-8 character is '?', and a longer
  // unfinished sequence is dropped.
  void timeout();

  bool has_key() const { return !keys_.empty(); }
  // The next decoded code; only valid when has_key().
  int next_key();

  const TerminalReplies& replies() const { return replies_; }

 private:
  enum class State { kGround, kEscape, kCsi, kCsiLinux, kSs3, kString, kStringEscape, kUtf8 };

  // A byte in each state.
  void ground(uint8_t byte);
  void escape(uint8_t byte);
  void csi(uint8_t byte);
  void csi_linux(uint8_t byte);
  void ss3(uint8_t byte);
  void utf8(uint8_t byte);
  void end_param();
  void finish_csi(uint8_t final_byte);
  void finish_ss3(uint8_t final_byte);
  void string_byte(uint8_t byte);
  void finish_string();
  void utf8_start(int length, uint8_t low, uint8_t high, uint32_t bits, bool malformed);
  void press(const KeyPress& codes) { keys_.insert(keys_.end(), codes.begin(), codes.end()); }

  State state_ = State::kGround;

  // The CSI or SS3 sequence being read.
  uint8_t private_marker_ = 0;                 // '?', '>', '<' or '=' right after the introducer
  bool intermediate_ = false;                  // a byte 0x20-0x2F among the parameters
  int params_ = 0;                             // parameters ended so far
  int value_ = -1;                             // the one being read, -1 before its first digit
  int first_ = -1, second_ = -1, third_ = -1;  // the first parameters' values
  bool lists_4_ = false;                       // a parameter after the first was 4

  // The control string being read: its introducer and its first bytes.
  uint8_t string_kind_ = 0;
  std::string string_;

  // The UTF-8 character being read.
  uint32_t code_point_ = 0;
  int utf8_left_ = 0;
  uint8_t next_low_ = 0x80, next_high_ = 0xBF;  // the range of the next byte
  bool malformed_ = false;

  TerminalReplies replies_;
  std::deque<int> keys_;
};

}  // namespace platform
