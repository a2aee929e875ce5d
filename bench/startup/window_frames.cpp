// Watches one program's window from outside, as a person in front of the
// screen would: every time the X server reports that something on the screen
// changed, it reads the window's client area back from the screen and says
// what it looked like. The start-up benchmark reads its lines to tell when
// the page's pixels reached the screen and how many light frames came first.
//
// Usage: startup_window_frames PID RRGGBB
//   PID     the program whose window (_NET_WM_PID on the window manager's
//           client list) is watched; its first client window is taken.
//   RRGGBB  a colour of the page being loaded; each frame says how much of
//           the client area has it.
// Prints, one line each, with wall-clock times in ms since the epoch:
//   mapped T                 the window is first on screen (viewable)
//   frame T LUMA SHARE       a frame read back at T: the mean luma (0-255,
//                            Rec. 601) of the client area and the share
//                            (0-1) of its pixels within 3 of RRGGBB per channel
// Runs until standard input closes or the window goes away.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

double now_ms() {
  timespec t{};
  clock_gettime(CLOCK_REALTIME, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

std::vector<Window> client_list(Display* display) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::vector<Window> windows;
  if (XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, "_NET_CLIENT_LIST", False), 0,
                         4096, False, XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
      data) {
    auto* list = reinterpret_cast<Window*>(data);
    windows.assign(list, list + count);
  }
  if (data) XFree(data);
  return windows;
}

long window_pid(Display* display, Window window) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  long pid = -1;
  if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL,
                         &type, &format, &count, &after, &data) == Success &&
      data && count == 1)
    pid = *reinterpret_cast<long*>(data);
  if (data) XFree(data);
  return pid;
}

int ignore_errors(Display*, XErrorEvent*) { return 0; }  // the window may go at any time

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s PID RRGGBB\n", argv[0]);
    return 2;
  }
  const long pid = std::strtol(argv[1], nullptr, 10);
  const unsigned long colour = std::strtoul(argv[2], nullptr, 16);
  const int want[3] = {int(colour >> 16 & 0xff), int(colour >> 8 & 0xff), int(colour & 0xff)};

  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "startup_window_frames: cannot open the display\n");
    return 2;
  }
  XSetErrorHandler(ignore_errors);
  int damage_event, damage_error;
  if (!XDamageQueryExtension(display, &damage_event, &damage_error)) {
    std::fprintf(stderr, "startup_window_frames: the X server has no DAMAGE extension\n");
    return 2;
  }
  const Window root = DefaultRootWindow(display);
  // Everything drawn on screen damages the root window: no compositor runs,
  // so the screen is the root's own pixels.
  Damage damage = XDamageCreate(display, root, XDamageReportNonEmpty);
  XSelectInput(display, root, PropertyChangeMask);
  setvbuf(stdout, nullptr, _IOLBF, 0);

  Window window = 0;
  bool mapped = false;
  bool dirty = true;
  pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
  for (;;) {
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == damage_event + XDamageNotify) dirty = true;
    }
    if (!window) {
      for (Window candidate : client_list(display))
        if (window_pid(display, candidate) == pid) window = candidate;
    }
    if (window && dirty) {
      XDamageSubtract(display, damage, None, None);
      XWindowAttributes attributes;
      if (!XGetWindowAttributes(display, window, &attributes)) break;  // the window is gone
      // Until it is on screen the window is looked at every 5 ms: mapping
      // alone need not damage anything.
      dirty = attributes.map_state != IsViewable;
      if (attributes.map_state == IsViewable) {
        const double at = now_ms();
        if (!mapped) {
          mapped = true;
          std::printf("mapped %.1f\n", at);
        }
        int x = 0, y = 0;
        Window child;
        XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child);
        XImage* image = XGetImage(display, root, x, y, attributes.width, attributes.height, AllPlanes, ZPixmap);
        if (image) {
          double luma = 0;
          long matching = 0, pixels = 0;
          // Every second pixel of every second row: plenty for a share and a mean.
          for (int row = 0; row < image->height; row += 2) {
            for (int column = 0; column < image->width; column += 2) {
              const unsigned long p = XGetPixel(image, column, row);
              const int rgb[3] = {int(p >> 16 & 0xff), int(p >> 8 & 0xff), int(p & 0xff)};
              luma += 0.299 * rgb[0] + 0.587 * rgb[1] + 0.114 * rgb[2];
              if (std::abs(rgb[0] - want[0]) <= 3 && std::abs(rgb[1] - want[1]) <= 3 && std::abs(rgb[2] - want[2]) <= 3)
                ++matching;
              ++pixels;
            }
          }
          XDestroyImage(image);
          if (pixels) std::printf("frame %.1f %.1f %.4f\n", at, luma / pixels, double(matching) / pixels);
        }
      }
    }
    // Damage or a new client list wakes the loop; until the window is on
    // screen it also looks every 5 ms. Events read during the last round
    // trips are handled first.
    if (XEventsQueued(display, QueuedAfterReading) > 0) continue;
    if (poll(fds, 2, window && !dirty ? 1000 : 5) > 0 && (fds[1].revents & (POLLIN | POLLHUP))) {
      char buffer[64];
      if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0) break;
    }
  }
  XCloseDisplay(display);
  return 0;
}
