// The terminal's key bytes decoded into the program's key codes.
// The keys every device has, in one common form each, are checked side by
// side in keys_test.cpp.
#include "device/terminal/term_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::KeyDecoder;

// One input and the complete list of codes it must give. The name goes into the failure messages,
// also for the runs that cut the bytes, so it should say which row failed on its own.
struct Case {
  const char* name;
  // A std::string with a given length can hold a NUL byte, which a plain literal would end at. In
  // a literal a hex escape takes every hex digit that follows, so Esc followed by 'a' has to be
  // written as two joined literals.
  std::string bytes;
  // A key without a character takes two codes, 0 and then its number: up is {0, 72}. An empty list
  // means that the bytes must give no key, even after the timeout.
  std::vector<int> codes;  // after the bytes and, if still pending, a timeout
};

// Shared by the two tests below, so a new row is checked both whole and cut at each place. Rows
// for swallowed input mostly end in an 'x': getting just that 'x' shows both that nothing leaked
// out as keys and that the decoder is back to reading plain ones.
const std::vector<Case>& cases() {
  static const std::vector<Case> table = {
      {"backspace as BS", "\b", {8}},
      {"nul is Ctrl+@", std::string(1, '\0'), {0, 3}},
      {"esc twice", "\x1b\x1b", {27, 27}},
      {"alt+x drops the alt", "\x1bx", {'x'}},
      {"alt+[ on its own", "\x1b[", {'['}},
      {"up, cursor-key mode", "\x1bOA", {0, 72}},
      {"ctrl+up", "\x1b[1;5A", {0, 72}},
      {"rxvt shift+up", "\x1b[a", {0, 72}},
      {"home ss3", "\x1bOH", {0, 71}},
      {"home vt", "\x1b[1~", {0, 71}},
      {"home rxvt", "\x1b[7~", {0, 71}},
      {"end vt", "\x1b[4~", {0, 79}},
      {"end rxvt", "\x1b[8~", {0, 79}},
      {"ctrl+delete", "\x1b[3;5~", {0, 83}},
      {"rxvt shift+delete", "\x1b[3$", {0, 83}},
      {"f4 ss3", "\x1bOS", {0, 62}},
      {"shift+f1 xterm", "\x1b[1;2P", {0, 59}},
      {"f1 vt", "\x1b[11~", {0, 59}},
      {"f5", "\x1b[15~", {0, 63}},
      {"f6", "\x1b[17~", {0, 64}},
      {"f11", "\x1b[23~", {0, 133}},
      {"f1 linux console", "\x1b[[A", {0, 59}},
      {"f5 linux console", "\x1b[[E", {0, 63}},
      {"keypad enter, application mode", "\x1bOM", {13}},
      {"keypad 7, application mode", "\x1bOw", {'7'}},
      {"unknown tilde key swallowed", "\x1b[99~x", {'x'}},
      {"unknown final swallowed", "\x1b[1;5Ix", {'x'}},
      {"intermediate byte swallowed", "\x1b[1 Ax", {'x'}},
      {"private reply swallowed", "\x1b[?62;4cx", {'x'}},
      {"very long sequence swallowed", "\x1b[" + std::string(200, '1') + "~x", {'x'}},
      {"unfinished sequence dropped at the wait", "\x1b[1;5", {}},
      {"sequence cut by esc", "\x1b[1\x1b[A", {0, 72}},
      {"four-byte character", "\xf0\x9f\x98\x80", {'?'}},
      {"highest latin-1 character", "\xc3\xbf", {0xFF}},
      {"c1 control as a character", "\xc2\x80", {0x80}},
      {"highest code point", "\xf4\x8f\xbf\xbf", {'?'}},
      // Malformed UTF-8: one '?' per malformed sequence, never Esc or 0.
      {"overlong esc", "\xe0\x80\x9b", {'?'}},
      {"overlong nul keeps the next key", "\xe0\x80\x80x", {'?', 'x'}},
      {"overlong two-byte slash", "\xc0\xaf", {'?'}},
      {"overlong two-byte esc", "\xc1\x9b", {'?'}},
      {"overlong four-byte", "\xf0\x80\x80\x9b", {'?'}},
      {"surrogate", "\xed\xa0\x80", {'?'}},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", {'?'}},
      {"lead byte beyond U+10FFFF", "\xf5\x80\x80\x80", {'?'}},
      {"byte never in UTF-8", "\xffz", {'?', 'z'}},
      {"stray continuation byte", "\x80z", {'?', 'z'}},
      {"stray continuation bytes, one each", "\x9b\x9b", {'?', '?'}},
      {"cut character", "\xe2\x82z", {'?', 'z'}},
      {"character cut by esc", "\xe2\x1b[A", {'?', 0, 72}},
      {"character cut at the wait", "\xe2\x82", {'?'}},
      // Replies and control strings are no keys, whenever they come.
      {"device attributes reply", "\x1b[?64;1;2;4;6;9;15;18;21;22cx", {'x'}},
      {"secondary attributes reply", "\x1b[>41;354;0cx", {'x'}},
      {"cursor position report", "\x1b[12;40Rx", {'x'}},
      {"cell size report", "\x1b[6;20;10tx", {'x'}},
      {"kitty graphics answer", "\x1b_Gi=31;OK\x1b\\x", {'x'}},
      {"kitty graphics error", "\x1b_Gi=31;ENOTSUPPORTED:no\x1b\\x", {'x'}},
      {"dcs string", "\x1bP1$r0m\x1b\\x", {'x'}},
      {"osc string ended by bel", "\x1b]11;rgb:0000/0000/0000\ax", {'x'}},
      {"long string", "\x1b_" + std::string(500, 'A') + "\x1b\\x", {'x'}},
      {"string cut by a key", "\x1b_Gi=31\x1b[A", {0, 72}},
      {"string end late", "\x1b_Gi=31;OK\x1b", {}},
      {"alt+p", "\x1bP", {'P'}},
      {"alt+underscore", "\x1b_", {'_'}},
      {"alt+]", "\x1b]", {']'}},
      {"keys in a row", "a\x1b[Ab\x1b", {'a', 0, 72, 'b', 27}},
  };
  return table;
}

// Feeds the bytes in pieces cut at `cuts`, then waits out a pending sequence.
std::vector<int> decode(const std::string& bytes, const std::vector<size_t>& cuts) {
  // A decoder of its own for each call, so that a sequence left open by one case cannot change the
  // next.
  KeyDecoder decoder;
  std::vector<int> codes;
  size_t start = 0;
  // Takes the keys out in order after each piece. next_key() is called only while has_key() holds.
  auto drain = [&] {
    while (decoder.has_key()) codes.push_back(decoder.next_key());
  };
  // The cuts must ascend and stay within the bytes, because end - start is unsigned and would wrap
  // round. Up, "\x1b[A", with cuts {1, 2} is fed as three pieces of one byte.
  for (size_t end : cuts) {
    decoder.feed(reinterpret_cast<const uint8_t*>(bytes.data()) + start, end - start);
    drain();
    start = end;
  }
  // What is left after the last cut, or the whole input where there are no cuts.
  decoder.feed(reinterpret_cast<const uint8_t*>(bytes.data()) + start, bytes.size() - start);
  drain();
  // No time passes here: the call itself stands for the wait. It turns a lone Esc into 27 and
  // drops "\x1b[1;5" without a key. The keys that were ready have been drained before it, so the
  // codes stay in order.
  if (decoder.pending()) decoder.timeout();
  drain();
  // One timeout must settle whatever was open. A decoder still pending here would leave its caller
  // waiting again for bytes that may not come.
  EXPECT_FALSE(decoder.pending());
  return codes;
}

TEST(KeyDecoder, DecodesEachCaseInOneRead) {
  for (const Case& c : cases()) EXPECT_EQ(decode(c.bytes, {}), c.codes) << c.name;
}

// A read may end anywhere inside a sequence; the keys must not change.
TEST(KeyDecoder, SequenceSplitAcrossReadsDecodesTheSame) {
  for (const Case& c : cases()) {
    // Starts at 1 and stops before the size, so neither piece is empty. A one-byte case has no
    // such cut and skips the loop; the 505 bytes of the long string are decoded 504 times.
    for (size_t cut = 1; cut < c.bytes.size(); ++cut)
      EXPECT_EQ(decode(c.bytes, {cut}), c.codes) << c.name << " cut at " << cut;
    // Each byte in a read of its own, which stops the decoder in every state the sequence passes
    // through within one run. For a one-byte case the list is empty and this repeats the single
    // read.
    std::vector<size_t> every_byte;
    for (size_t i = 1; i < c.bytes.size(); ++i) every_byte.push_back(i);
    EXPECT_EQ(decode(c.bytes, every_byte), c.codes) << c.name << " byte by byte";
  }
}

// Replies to the queries sent at open tell what the terminal shows; only
// the kitty answer to our own query counts, and the sixel attribute only
// after the device class.
TEST(KeyDecoder, NotesTheTerminalsReplies) {
  const struct {
    const char* name;
    std::string bytes;
    bool attributes, sixel, kitty;
    // Rows that leave these out expect 0 by 0, so they also check that no cell size was noted. The
    // reply gives the height first: "\x1b[6;20;10t" is a cell 10 wide and 20 high, listed here as
    // 10, 20.
    int cell_width = 0, cell_height = 0;
  } cases[] = {
      {"nothing", "abc", false, false, false},
      {"xterm with sixel", "\x1b[?64;1;2;4;6;9;15;18;21;22c", true, true, false},
      {"vt220 without", "\x1b[?62;1;2;6;7;8;9c", true, false, false},
      {"4 as the class is no sixel", "\x1b[?4;6c", true, false, false},
      {"44 is no 4", "\x1b[?62;44c", true, false, false},
      {"secondary attributes are not primary", "\x1b[>4;1c", false, false, false},
      {"kitty answer", "\x1b_Gi=31;OK\x1b\\\x1b[?62;c", true, false, true},
      {"kitty answer with more keys", "\x1b_Gi=31,p=1;OK\x1b\\", false, false, true},
      {"kitty error", "\x1b_Gi=31;EINVAL:bad\x1b\\", false, false, false},
      {"another id", "\x1b_Gi=3;OK\x1b\\", false, false, false},
      {"id as a prefix", "\x1b_Gi=310;OK\x1b\\", false, false, false},
      {"not graphics", "\x1b_Xi=31;OK\x1b\\", false, false, false},
      {"cell size", "\x1b[6;20;10t", false, false, false, 10, 20},
      {"window size is no cell size", "\x1b[4;600;800t", false, false, false},
  };
  for (const auto& c : cases) {
    KeyDecoder decoder;
    // One feed with no timeout and no key taken out: a reply must be noted as soon as its last
    // byte is in, whatever keys are waiting.
    decoder.feed(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size());
    EXPECT_EQ(decoder.replies().device_attributes, c.attributes) << c.name;
    EXPECT_EQ(decoder.replies().sixel, c.sixel) << c.name;
    EXPECT_EQ(decoder.replies().kitty_graphics, c.kitty) << c.name;
    EXPECT_EQ(decoder.replies().cell_width, c.cell_width) << c.name;
    EXPECT_EQ(decoder.replies().cell_height, c.cell_height) << c.name;
  }
}

TEST(KeyDecoder, LoneEscWaitsForTheTimeout) {
  KeyDecoder decoder;
  decoder.feed(0x1B);
  EXPECT_FALSE(decoder.has_key());  // could still be the start of a sequence
  EXPECT_TRUE(decoder.pending());
  decoder.timeout();
  // Asserted rather than expected, so that next_key() is not called on a decoder without a key.
  ASSERT_TRUE(decoder.has_key());
  EXPECT_EQ(decoder.next_key(), 27);
  EXPECT_FALSE(decoder.has_key());
  // After the wait the next bytes are keys of their own, not a sequence.
  decoder.feed(reinterpret_cast<const uint8_t*>("[A"), 2);
  // A decoder that still remembered the Esc would read these two bytes as the end of up, and give
  // 0 and 72 instead of '[' and 'A'.
  ASSERT_TRUE(decoder.has_key());
  EXPECT_EQ(decoder.next_key(), '[');
  EXPECT_EQ(decoder.next_key(), 'A');
}

TEST(KeyDecoder, CompleteKeysAreNotHeldBack) {
  // A plain byte, a sequence ended by a letter, one ended by a tilde and a two-byte character. The
  // length is counted up to the first NUL, so a case containing one does not fit in this list.
  for (const char* bytes : {"a", "\x1b[A", "\x1b[24~", "\xc3\xa9"}) {
    KeyDecoder decoder;
    decoder.feed(reinterpret_cast<const uint8_t*>(bytes), std::string(bytes).size());
    // Checked without a timeout. A key held back here would reach the program only after the
    // sequence wait, or with the next key.
    EXPECT_TRUE(decoder.has_key()) << bytes;
    EXPECT_FALSE(decoder.pending()) << bytes;
  }
}

}  // namespace
