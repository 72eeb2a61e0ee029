// How the program ends when the graphics layer ends it: the graphics
// failure's line, and standard output and error kept from ending it by
// SIGPIPE first.
#pragma once

#include <signal.h>

#include <functional>
#include <string>

#include "api/exit_status.h"

namespace platform {

// " Graphics System Error: <reason>" and a line feed: what a graphics
// failure prints on standard output.
std::string graphics_error_line(const std::string& reason);

// Prints that line and ends the program with kExitEnded.
[[noreturn]] void exit_with_graphics_error(const std::string& reason);

// What gives the console back and removes the run's unfinished files,
// graphics left open, for every way out that cannot close the run: the
// ending signals, a fault in the arithmetic, a display lost at once. Handed
// over by whoever opens the run; async-signal-safe itself.
void hand_exit_release(void (*release)());

// The program's end on a fault in the learning arithmetic: the release run,
// "Floating point error: <what>." and "Abnormal program termination" on
// standard error, status kExitFpFault. Async-signal-safe.
[[noreturn]] void exit_with_fp_fault(const char* what);

// Standard output is where an output of the run goes (the GIF or the log,
// as a stream, which holds a descriptor of its own): whatever else would be
// written there, a failure's line above all, goes to standard error
// instead, for the rest of the process.
void say_failures_on_standard_error();

// Writes text on standard output at once; false, errno saying why and
// nothing of it left to write, when it could not.
bool put_out(const std::string& text);

// The end from where nothing more of the run may be called (a display
// connection broken outside any call that can return from it): the release
// run, `line` on standard output, status kExitEnded. Async-signal-safe.
[[noreturn]] void exit_at_once(const char* line);

// Standard output and error may be pipes whose reader has gone: a message
// written there must fail quietly, not end the program by SIGPIPE before its
// status is set. Keeps the action found the first time.
void ignore_broken_pipes();

// While graphics is open: each catchable signal that would end the program
// first gives the console back and removes the run's unfinished files
// (the release handed over), then ends it as it would have; a handler
// found there is passed the signal on to. A device that puts its own
// handler over these passes the signal on to them. Installed before the
// device opens, put back after it closes.
void install_ending_handlers();
void put_back_ending_handlers();

// The one rule for putting in a handler of the program's own for sig: an
// ending signal found ignored stays ignored (nohup, a job in the
// background); any other action found is kept in *before, to pass the
// signal on to and to put back. True when put in.
bool install_handler(int sig, const struct sigaction& handler, struct sigaction* before);
// Puts before back, unless someone has put in their own over handler since.
void put_back_handler(int sig, const struct sigaction& handler, const struct sigaction& before);

// Each catchable signal whose default action ends the process, the
// real-time ones included.
void for_each_ending_signal(void (*f)(int sig));

// The end of a handler for such a signal: the action before it put back,
// and the program ended by the signal as it would have been (a fault from
// the hardware happens again as the handler returns; anything sent is
// raised again). Async-signal-safe.
void pass_signal_on(int sig, const siginfo_t* info, const struct sigaction& before);

// Runs `open` with SIGPIPE's action as found: what shows the screen may
// put in a handler of its own for it (to give the console back), which
// stays then; otherwise it is ignored again.
void with_found_pipe_action(const std::function<void()>& open);

}  // namespace platform
