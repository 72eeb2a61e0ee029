// The terminal as this process holds it: its modes (raw while the picture
// is up, as found otherwise), the signals that must give it back, job
// control, and the self-pipe that wakes the key wait.
//
// A process has one controlling terminal and one set of signal handlers, so
// this is one state for the whole process, kept in one structure that the
// handlers reach. Only one terminal device can be open at a time.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// The terminal's size in cells, and in pixels when it tells.
struct TermSize {
  int cols = 80, rows = 24;
  int cell_width = 0, cell_height = 0;  // pixels; 0 when the terminal doesn't tell
};

// The size a window size report (TIOCGWINSZ) says: its cells, and the
// pixels of one when it tells them; 0 cells is the usual 80 x 24.
TermSize size_from_window(unsigned cols, unsigned rows, unsigned xpixel, unsigned ypixel);

namespace tty {

// Takes standard input and output, which must be a terminal: saves its modes
// and installs the handlers. Nothing on the terminal changes yet.
bool open(std::string* error);
// Gives the terminal back, puts the handlers back as they were.
void close();

// Raw modes and the picture's screen (alternate screen, cursor hidden, no
// autowrap); only in the foreground. Checks the modes all took.
bool make_raw(std::string* error);
// The modes as found and the main screen. Async-signal-safe.
void give_back();
// The same from the background, where changing the modes would stop us.
void give_back_from_background();
bool is_raw();

enum class Owner { kForeground, kBackground, kLost };
// Whose the terminal is now: our process group's, another's, or nobody's
// (hung up).
Owner owner();

int input();
// Readable after a resize or a continue; drain_wakes() says which.
int wake_fd();
struct Wakes {
  bool resized = false, continued = false;
};
Wakes drain_wakes();
// Readable while a stop (Ctrl+Z) waits, -1 when stops are not ours to
// handle. stop() gives the terminal back and lets the stop happen; it
// returns once the process is continued, or at once when a continue came
// first and cancelled the stop.
int stop_fd();
void stop();

// All of it to the terminal, waiting as long as it takes; false when cut
// short: the terminal is gone, or a stop is waiting.
bool write_all(const std::string& data);
TermSize size();

}  // namespace tty
}  // namespace platform
