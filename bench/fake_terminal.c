/* A terminal that tells the program what no terminal is, for the memory
 * figures of terminal_bench.sh: a pseudo-terminal of COLS x ROWS cells and
 * XPIXEL x YPIXEL pixels runs PROGRAM, its cell size request answered with
 * REPLY ("" for none) and its device attributes request with a terminal
 * without images. Once its output has been quiet for half a second after
 * the first picture, Esc ends it. Prints the program's peak resident
 * memory in KB and how it ended.
 * Usage: fake_terminal COLS ROWS XPIXEL YPIXEL REPLY PROGRAM [ARGS...] */
#define _GNU_SOURCE
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static long now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000L + t.tv_nsec / 1000000L;
}

int main(int argc, char** argv) {
  if (argc < 7) {
    fprintf(stderr, "usage: %s COLS ROWS XPIXEL YPIXEL REPLY PROGRAM [ARGS...]\n", argv[0]);
    return 2;
  }
  const char* reply = argv[5];
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return 2;
  struct winsize ws = {0};
  ws.ws_col = (unsigned short)atoi(argv[1]), ws.ws_row = (unsigned short)atoi(argv[2]);
  ws.ws_xpixel = (unsigned short)atoi(argv[3]), ws.ws_ypixel = (unsigned short)atoi(argv[4]);
  ioctl(master, TIOCSWINSZ, &ws);
  const char* slave = ptsname(master);
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    int fd = open(slave, O_RDWR);
    ioctl(fd, TIOCSCTTY, 0);
    dup2(fd, 0), dup2(fd, 1), dup2(fd, 2);
    setenv("PERCEPT_VIDEO", "terminal", 1);
    execv(argv[6], argv + 6);
    _exit(127);
  }
  static char seen[1 << 16];
  size_t kept = 0;
  long total = 0, last = now_ms();
  int sent_esc = 0, status = 0;
  struct rusage usage;
  for (;;) {
    if (wait4(pid, &status, WNOHANG, &usage) == pid) break;
    struct pollfd fd = {master, POLLIN, 0};
    if (poll(&fd, 1, 50) > 0) {
      char buf[65536];
      ssize_t n = read(master, buf, sizeof buf);
      if (n > 0) {
        total += n, last = now_ms();
        /* The requests, looked for in what came lately. */
        if (kept + (size_t)n > sizeof seen) kept = 0;
        memcpy(seen + kept, buf, (size_t)n);
        kept += (size_t)n;
        if (memmem(seen, kept, "\033[16t", 5)) {
          (void)!write(master, reply, strlen(reply));
          memset(seen, 0, kept), kept = 0;
        }
        if (memmem(seen, kept, "\033[c", 3)) {
          (void)!write(master, "\033[?62;1;6c", 10);
          memset(seen, 0, kept), kept = 0;
        }
      }
    }
    if (!sent_esc && total > 0 && now_ms() - last > 500) {
      (void)!write(master, "\033", 1);
      sent_esc = 1;
    }
    if (now_ms() - last > 60000) kill(pid, SIGKILL);
  }
  printf("%ld KB peak, %ld bytes drawn, ", usage.ru_maxrss, total);
  if (WIFEXITED(status))
    printf("status %d\n", WEXITSTATUS(status));
  else
    printf("killed by signal %d\n", WTERMSIG(status));
  return 0;
}
