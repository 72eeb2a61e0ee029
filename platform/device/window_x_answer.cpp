// Whether the X display answers at all. A server that is stopped or hung
// still has its connections taken in by the kernel, and then Xlib (inside
// SDL's start) waits for its greeting for ever. So the greeting is awaited
// here first, for a limited time, on a connection of its own made by xcb
// (which reads DISPLAY and the authority file as Xlib does), on a thread
// that is left behind if it never ends. The connection is kept until SDL
// has its own: an X server left without clients starts over, and refuses
// connections while it does.
#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "window_x.h"

namespace platform {
namespace {

struct Greeting {
  std::mutex mutex;
  std::condition_variable came;
  bool done = false;
  bool given_up = false;
  void* connection = nullptr;
};

using Connect = void* (*)(const char*, int*);
using Disconnect = void (*)(void*);

Disconnect g_disconnect = nullptr;
void* g_kept = nullptr;

}  // namespace

bool x_display_answers(int limit_ms) {
  static void* xcb = dlopen("libxcb.so.1", RTLD_LAZY);
  const auto connect = reinterpret_cast<Connect>(xcb ? dlsym(xcb, "xcb_connect") : nullptr);
  g_disconnect = reinterpret_cast<Disconnect>(xcb ? dlsym(xcb, "xcb_disconnect") : nullptr);
  // Nothing to ask with: SDL will find out.
  if (!connect || !g_disconnect) return true;

  auto greeting = std::make_shared<Greeting>();
  // Signals stay with the main thread (the terminal reads them from a
  // signalfd, with them blocked there): the thread starts with all blocked.
  sigset_t all, found;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &found);
  try {
    std::thread([greeting, connect, disconnect = g_disconnect] {
      // A refusal is an answer too: SDL then says why.
      void* connection = connect(nullptr, nullptr);
      std::unique_lock<std::mutex> lock(greeting->mutex);
      if (greeting->given_up) {
        lock.unlock();
        disconnect(connection);
        return;
      }
      greeting->connection = connection;
      greeting->done = true;
      greeting->came.notify_one();
    }).detach();
  } catch (const std::system_error&) {
    pthread_sigmask(SIG_SETMASK, &found, nullptr);
    return true;
  }
  pthread_sigmask(SIG_SETMASK, &found, nullptr);

  std::unique_lock<std::mutex> lock(greeting->mutex);
  if (!greeting->came.wait_for(lock, std::chrono::milliseconds(limit_ms),
                               [&] { return greeting->done; })) {
    greeting->given_up = true;
    return false;
  }
  x_drop_greeting();
  g_kept = greeting->connection;
  return true;
}

void x_drop_greeting() {
  if (g_kept) g_disconnect(g_kept);
  g_kept = nullptr;
}

}  // namespace platform
