/* Starts a command and reports, in milliseconds, how long it takes until its
   first top-level window shows a non-black pixel on the given row.
   Usage: first_picture ROW COMMAND [ARG...]  (DISPLAY names the X server) */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static int ignore_errors(Display* d, XErrorEvent* e) {
  (void)d;
  (void)e;
  return 0;
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: %s ROW COMMAND [ARG...]\n", argv[0]);
    return 2;
  }
  const int row = atoi(argv[1]);
  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "cannot open display\n");
    return 2;
  }
  XSetErrorHandler(ignore_errors);
  Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, False);

  const double start = now_ms();
  pid_t child = fork();
  if (child == 0) {
    execvp(argv[2], argv + 2);
    _exit(127);
  }

  int status = 1;
  Window window = 0;
  while (now_ms() - start < 30000) {
    if (waitpid(child, NULL, WNOHANG) == child) {
      fprintf(stderr, "%s ended before showing a picture\n", argv[2]);
      return 1;
    }
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      /* Toolkits may map and drop a probe window first: follow the latest. */
      if (event.type == MapNotify) window = event.xmap.window;
      if (event.type == UnmapNotify && event.xunmap.window == window) window = 0;
      if (event.type == DestroyNotify && event.xdestroywindow.window == window) window = 0;
    }
    if (window) {
      XWindowAttributes a;
      if (XGetWindowAttributes(display, window, &a) && a.map_state == IsViewable &&
          row < a.height) {
        XImage* image = XGetImage(display, window, 0, row, a.width, 1, AllPlanes, ZPixmap);
        int lit = 0;
        for (int x = 0; image && x < a.width && !lit; x++) lit = XGetPixel(image, x, 0) != 0;
        if (image) XDestroyImage(image);
        if (lit) {
          printf("%.1f\n", now_ms() - start);
          status = 0;
          break;
        }
      }
    }
    usleep(500);
  }
  if (status) fprintf(stderr, "no picture within 30 s\n");
  kill(child, SIGTERM);
  waitpid(child, NULL, 0);
  return status;
}
