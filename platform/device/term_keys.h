// Turns the bytes a terminal sends for key presses into the program's key
// codes, the same ones the window reports: a character as itself, Esc 27,
// Enter 13, Backspace 8 (also for DEL), Tab 9, and an extended key as 0
// followed by its PC scan code. Pure: it never reads or waits itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

namespace platform {

// How long a begun escape sequence may wait for its next byte before the
// bytes so far are taken as they stand (a lone Esc is then the Esc key).
constexpr int kKeySequenceTimeoutMs = 50;

class KeyDecoder {
 public:
  void feed(const uint8_t* bytes, size_t count);
  void feed(uint8_t byte);

  // True while a sequence (or a UTF-8 character) is begun but not complete:
  // the caller calls timeout() if no byte follows within the timeout.
  bool pending() const { return state_ != State::kGround; }
  // No further byte came: Esc alone becomes 27, Esc [ and Esc O are Alt with
  // that character, and a longer unfinished sequence is dropped.
  void timeout();

  bool has_key() const { return !keys_.empty(); }
  // The next decoded code; only valid when has_key().
  int next_key();

 private:
  enum class State { kGround, kEscape, kCsi, kCsiLinux, kSs3, kUtf8 };

  void ground(uint8_t byte);
  void finish_csi(uint8_t final_byte);
  void finish_ss3(uint8_t final_byte);
  void extended(int scan_code);

  State state_ = State::kGround;
  std::string params_;  // parameter bytes of the sequence being read
  uint32_t code_point_ = 0;
  int utf8_left_ = 0;
  std::deque<int> keys_;
};

}  // namespace platform
