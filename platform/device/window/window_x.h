// What the window needs from X itself, past SDL: its own handling of X's
// errors, and a look at the display SDL cannot give.
#pragma once

#include <SDL.h>

#include <string>
#include <type_traits>

namespace platform {

// Loads Xlib before SDL does (SDL then shares it) and puts this program's
// error handlers in place of Xlib's, which end the process. Returns the
// reason a lost display gives, or empty when SDL will not use X.
std::string catch_x_errors();

// The window SDL shows the screen in, when on X: once another client has
// destroyed it, errors about it are expected, not fatal. Null for none.
void x_watch_window(SDL_Window* window);
// Looks for the watched window's destruction in one of SDL's events.
void x_see_event(const SDL_Event& event);
// Whether the watched window has been destroyed by another client.
bool x_window_gone();

// Whether the window's display has a window manager (always, off X).
bool x_window_manager_here(SDL_Window* window);

// Whether the X display DISPLAY names greets a new connection within
// limit_ms. A refusal counts as an answer, and so does a display that can't
// be asked: SDL will say what is wrong with them. The connection is kept
// until x_drop_greeting, to be called once SDL has started.
bool x_display_answers(int limit_ms);
void x_drop_greeting();

// Runs fn(context), which holds nothing with a destructor, under a jump
// point that a broken X connection jumps back to; false, and *lost set, when
// the connection broke in it or had before. A call inside another runs under
// the outer one's jump point.
bool x_call(bool* lost, void (*fn)(void*), void* context);

template <typename Call>
bool x_call(bool* lost, Call&& call) {
  using Fn = std::remove_reference_t<Call>;
  return x_call(
      lost, [](void* c) { (*static_cast<Fn*>(c))(); }, &call);
}

}  // namespace platform
