// Closes the program the way its user does once a page has come up: waits until a main window's
// title names the page, then opens the Library menu from the keyboard (Alt+L) and chooses Exit
// (X), with key presses made by the display itself (XTest). CI uses it to run the program from
// its start to its end under the leak checker.
//
//   brenvo-exit-after-page TITLE [SECONDS]
//
// TITLE is a part of the window title to wait for (the page's own title); SECONDS bounds each
// wait (300 by default: a start under the sanitizers on a busy machine is slow). Exits with 0
// once Exit was chosen, 1 when the window or the menu did not come up in time, 2 on a usage
// error or without a display.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The top-level windows of the screen that are shown: without a window manager, the program's
// windows are the root window's own children.
std::vector<Window> ShownTopLevels(Display* display) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  std::vector<Window> shown;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
    return shown;
  }
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, children[i], &attributes) &&
        attributes.map_state == IsViewable) {
      shown.push_back(children[i]);
    }
  }
  if (children) XFree(children);
  return shown;
}

std::string Title(Display* display, Window window) {
  const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, left = 0;
  unsigned char* data = nullptr;
  std::string title;
  if (XGetWindowProperty(display, window, name, 0, 4096, False, utf8, &type, &format, &items,
                         &left, &data) == Success &&
      data) {
    title.assign(reinterpret_cast<const char*>(data), items);
    XFree(data);
  }
  return title;
}

bool OverrideRedirect(Display* display, Window window) {
  XWindowAttributes attributes;
  return XGetWindowAttributes(display, window, &attributes) && attributes.override_redirect;
}

// Waits until `found` gives a window, polling the display; 0 at the deadline.
template <typename Find>
Window WaitForWindow(Display* display, Clock::time_point deadline, Find found) {
  while (Clock::now() < deadline) {
    for (Window window : ShownTopLevels(display)) {
      if (found(window)) return window;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return 0;
}

void PressKey(Display* display, KeySym key, KeySym modifier = NoSymbol) {
  const KeyCode code = XKeysymToKeycode(display, key);
  const KeyCode held = modifier == NoSymbol ? 0 : XKeysymToKeycode(display, modifier);
  if (held) XTestFakeKeyEvent(display, held, True, CurrentTime);
  XTestFakeKeyEvent(display, code, True, CurrentTime);
  XTestFakeKeyEvent(display, code, False, CurrentTime);
  if (held) XTestFakeKeyEvent(display, held, False, CurrentTime);
  XSync(display, False);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s TITLE [SECONDS]\n", argv[0]);
    return 2;
  }
  const std::string wanted = argv[1];
  const long seconds = argc == 3 ? std::strtol(argv[2], nullptr, 10) : 300;
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "no display\n");
    return 2;
  }
  const Window main_window =
      WaitForWindow(display, Clock::now() + std::chrono::seconds(seconds), [&](Window window) {
        return Title(display, window).find(wanted) != std::string::npos;
      });
  if (!main_window) {
    std::fprintf(stderr, "no window titled \"%s\" came up\n", wanted.c_str());
    XCloseDisplay(display);
    return 1;
  }
  std::printf("window: %s\n", Title(display, main_window).c_str());

  // The pointer goes into the window, which then has the keyboard on a display without a
  // window manager; the popups shown before the menu opens are told apart from the menu.
  XWindowAttributes attributes;
  XGetWindowAttributes(display, main_window, &attributes);
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(display, main_window, DefaultRootWindow(display), attributes.width / 2,
                        attributes.height / 2, &x, &y, &child);
  XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
  XSync(display, False);
  std::set<Window> popups;
  for (Window window : ShownTopLevels(display)) {
    if (OverrideRedirect(display, window)) popups.insert(window);
  }

  PressKey(display, XK_l, XK_Alt_L);
  const Window menu =
      WaitForWindow(display, Clock::now() + std::chrono::seconds(seconds), [&](Window window) {
        return OverrideRedirect(display, window) && !popups.count(window);
      });
  if (!menu) {
    std::fprintf(stderr, "the Library menu did not open\n");
    XCloseDisplay(display);
    return 1;
  }
  PressKey(display, XK_x);
  std::printf("chose Library > Exit\n");
  XCloseDisplay(display);
  return 0;
}
