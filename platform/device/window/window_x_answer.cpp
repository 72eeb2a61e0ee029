// Whether the X display answers at all. A server that is stopped or hung
// still has its connections taken in by the kernel, and then Xlib (inside
// SDL's start) waits for its greeting for ever. So the greeting is awaited
// here first, for a limited time: a connection of our own, made as xcb
// makes it (the same socket, the same entry of the authority file), sends
// the opening request and polls for the first byte of the reply, whatever
// it says. No thread for this: a process that has ever had a second one
// goes through SDL's start some 4 ms slower (of 20). The connection is
// kept until SDL has its own, as an X server left without clients starts
// over and refuses connections meanwhile.
#include <X11/X.h>
#include <X11/Xauth.h>
#include <dlfcn.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "system/clock.h"
#include "window_x.h"

namespace platform {
namespace {

// The connection that greeted us, held until SDL's video has started
// (x_drop_greeting), which it does once for the process; a plain int, as
// SDL starts under a jump point that skips destructors.
int g_kept = -1;

// Waits for events on fd until the deadline; false when it passed.
bool wait_for(int fd, short events, long deadline) {
  for (;;) {
    const long left = deadline - monotonic_ms();
    if (left <= 0) return false;
    pollfd p = {fd, events, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left));
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return true;  // let the next call say what is wrong
  }
}

// Connects the non-blocking socket fd to address; -1 when refused or
// unreachable, 0 when connected, 1 when the deadline passed.
int connect_by(int fd, const sockaddr* address, socklen_t length, long deadline) {
  for (;;) {
    if (::connect(fd, address, length) == 0) return 0;
    if (errno == EINTR) continue;
    // A local listener whose queue is full is not taking connections yet.
    if (errno == EAGAIN) {
      if (monotonic_ms() >= deadline) return 1;
      ::poll(nullptr, 0, 10);
      continue;
    }
    if (errno != EINPROGRESS) return -1;
    if (!wait_for(fd, POLLOUT, deadline)) return 1;
    int error = 0;
    socklen_t size = sizeof error;
    return getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0 ? 0 : -1;
  }
}

int new_socket(int domain) {
  return ::socket(domain, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
}

// The display's local socket: the abstract name first, then the file, as
// xcb tries them. Sets *fd; as connect_by.
int connect_local(int number, long deadline, int* fd) {
  char path[64];
  std::snprintf(path, sizeof path, "/tmp/.X11-unix/X%d", number);
  for (const bool abstract : {true, false}) {
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + (abstract ? 1 : 0), path, std::strlen(path));
    const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) +
                                                    std::strlen(path) + (abstract ? 1 : 0));
    *fd = new_socket(AF_UNIX);
    if (*fd < 0) return -1;
    const int result = connect_by(*fd, reinterpret_cast<sockaddr*>(&address), length, deadline);
    if (result >= 0) return result;
    ::close(*fd);
  }
  *fd = -1;
  return -1;
}

// The display's TCP port on host (the name resolver has its own time limits).
int connect_tcp(const char* host, int number, long deadline, int* fd) {
  addrinfo hints = {};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_ADDRCONFIG;
  addrinfo* found = nullptr;
  const std::string port = std::to_string(6000 + number);
  if (getaddrinfo(host, port.c_str(), &hints, &found) != 0) return -1;
  int result = -1;
  for (addrinfo* a = found; a && result < 0; a = a->ai_next) {
    *fd = new_socket(a->ai_family);
    if (*fd < 0) continue;
    result = connect_by(*fd, a->ai_addr, a->ai_addrlen, deadline);
    if (result < 0) ::close(*fd);
  }
  freeaddrinfo(found);
  if (result < 0) *fd = -1;
  return result;
}

// The cookie the authority file holds for the display as xcb picks it:
// by the host's own name for a local or loopback peer, else by its address.
// Null when there is none (the request then goes without).
Xauth* find_cookie(int fd, int number) {
  using Best = Xauth* (*)(unsigned short, unsigned short, const char*, unsigned short, const char*,
                          int, char**, const int*);
  static void* xau = dlopen("libXau.so.6", RTLD_LAZY);  // loaded once for the process
  const auto best = reinterpret_cast<Best>(xau ? dlsym(xau, "XauGetBestAuthByAddr") : nullptr);
  sockaddr_storage peer = {};
  socklen_t size = sizeof peer;
  if (!best || getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0) return nullptr;

  unsigned short family = FamilyLocal;
  char address[256] = "";
  size_t length = 0;
  if (peer.ss_family == AF_INET || peer.ss_family == AF_INET6) {
    in6_addr in6 = {};
    in_addr in = {};
    bool v4 = peer.ss_family == AF_INET;
    if (v4) {
      std::memcpy(&in, &reinterpret_cast<sockaddr_in*>(&peer)->sin_addr, sizeof in);
    } else {
      std::memcpy(&in6, &reinterpret_cast<sockaddr_in6*>(&peer)->sin6_addr, sizeof in6);
      v4 = IN6_IS_ADDR_V4MAPPED(&in6);
      if (v4) std::memcpy(&in, in6.s6_addr + 12, sizeof in);
    }
    if (v4 && in.s_addr != htonl(INADDR_LOOPBACK)) {
      family = FamilyInternet;
      length = sizeof in;
      std::memcpy(address, &in, length);
    } else if (!v4 && !IN6_IS_ADDR_LOOPBACK(&in6)) {
      family = FamilyInternet6;
      length = sizeof in6;
      std::memcpy(address, &in6, length);
    }
  }
  if (family == FamilyLocal) {
    if (gethostname(address, sizeof address - 1) != 0) return nullptr;
    length = std::strlen(address);
  }
  const std::string display = std::to_string(number);
  char name[] = "MIT-MAGIC-COOKIE-1";
  char* names[] = {name};
  const int lengths[] = {static_cast<int>(sizeof name - 1)};
  return best(family, static_cast<unsigned short>(length), address,
              static_cast<unsigned short>(display.size()), display.c_str(), 1, names, lengths);
}

// The opening request: protocol 11.0 in this machine's byte order, with the
// cookie if there is one.
std::string opening_request(int fd, int number) {
  using Dispose = void (*)(Xauth*);
  static void* xau = dlopen("libXau.so.6", RTLD_LAZY);  // loaded once for the process
  const auto dispose = reinterpret_cast<Dispose>(xau ? dlsym(xau, "XauDisposeAuth") : nullptr);
  Xauth* auth = dispose ? find_cookie(fd, number) : nullptr;

  const uint16_t one = 1;
  const bool little = *reinterpret_cast<const uint8_t*>(&one) == 1;
  const uint16_t header[] = {11, 0, static_cast<uint16_t>(auth ? auth->name_length : 0),
                             static_cast<uint16_t>(auth ? auth->data_length : 0), 0};
  std::string request(1, little ? 'l' : 'B');
  request += '\0';
  request.append(reinterpret_cast<const char*>(header), sizeof header);
  const auto padded = [&](const char* bytes, size_t n) {
    request.append(bytes, n);
    request.append((4 - n % 4) % 4, '\0');
  };
  if (auth) {
    padded(auth->name, auth->name_length);
    padded(auth->data, auth->data_length);
    dispose(auth);
  }
  return request;
}

}  // namespace

bool x_display_answers(int limit_ms) {
  x_drop_greeting();
  using Parse = int (*)(const char*, char**, int*, int*);
  static void* xcb = dlopen("libxcb.so.1", RTLD_LAZY);  // loaded once for the process
  const auto parse = reinterpret_cast<Parse>(xcb ? dlsym(xcb, "xcb_parse_display") : nullptr);
  char* host = nullptr;
  int number = 0, screen = 0;
  // What can't be asked is left to SDL, which will say what is wrong.
  if (!parse || !parse(nullptr, &host, &number, &screen)) return true;
  const long deadline = monotonic_ms() + limit_ms;
  int fd = -1;
  const bool local = !*host || std::strcmp(host, "unix") == 0;
  const int connected =
      local ? connect_local(number, deadline, &fd) : connect_tcp(host, number, deadline, &fd);
  std::free(host);
  if (connected < 0) return true;
  if (connected > 0) {
    ::close(fd);
    return false;
  }
  const std::string request = opening_request(fd, number);
  bool answered = false;
  if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
      static_cast<ssize_t>(request.size())) {
    answered = wait_for(fd, POLLIN, deadline);
  } else {
    answered = true;  // a refusal, found out early
  }
  if (!answered) {
    ::close(fd);
    return false;
  }
  g_kept = fd;
  return true;
}

void x_drop_greeting() {
  if (g_kept >= 0) ::close(g_kept);
  g_kept = -1;
}

}  // namespace platform
