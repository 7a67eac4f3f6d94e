// The program started by hand, as the README allows, on a display without a desktop session:
// the executable of the build in a process of its own, driven through the display as its user
// would drive it.
#include <gio/gio.h>
#include <glib.h>
#include <gtest/gtest.h>

#include <string>

#include "support/library_writer.h"
#include "support/test_profile.h"
#include "support/tool_run.h"
#include "support/wait.h"

// The display server's headers come last: their macros (None, Status, ...) would break the
// headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

namespace {

using brenvo_test::ReadWholeFile;
using brenvo_test::WaitUntil;

// The top-level windows of another process on the test display, seen through the display
// server. Windows can go at any moment, so every request runs under an error trap.
class ForeignWindows {
 public:
  explicit ForeignWindows(GPid pid)
      : display_(GDK_DISPLAY_XDISPLAY(gdk_display_get_default())),
        gdk_display_(gdk_display_get_default()),
        pid_(static_cast<unsigned long>(pid)) {}

  // The shown top-level window of the process whose title holds `text`, or 0.
  Window Find(const std::string& text) const {
    Window found = 0;
    gdk_x11_display_error_trap_push(gdk_display_);
    Window root_return = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display_, DefaultRootWindow(display_), &root_return, &parent, &children,
                   &count)) {
      for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display_, children[i], &attributes) ||
            attributes.map_state != IsViewable) {
          continue;
        }
        if (PidOf(children[i]) != pid_) continue;
        if (TitleOf(children[i]).find(text) != std::string::npos) found = children[i];
      }
      if (children) XFree(children);
    }
    gdk_x11_display_error_trap_pop_ignored(gdk_display_);
    return found;
  }

  // A key press and release with `state` as the display would send them to `window`.
  void SendKey(Window window, KeySym key, unsigned state) const {
    gdk_x11_display_error_trap_push(gdk_display_);
    for (int type : {KeyPress, KeyRelease}) {
      XEvent event{};
      XKeyEvent& k = event.xkey;
      k.type = type;
      k.display = display_;
      k.window = window;
      k.root = DefaultRootWindow(display_);
      k.subwindow = 0;
      k.time = CurrentTime;
      k.x = k.y = k.x_root = k.y_root = 1;
      k.state = state;
      k.keycode = XKeysymToKeycode(display_, key);
      k.same_screen = True;
      XSendEvent(display_, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
    }
    XSync(display_, False);
    gdk_x11_display_error_trap_pop_ignored(gdk_display_);
  }

  // Asks `window` to close, as a window manager's close button does.
  void Close(Window window) const {
    gdk_x11_display_error_trap_push(gdk_display_);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, window, False, NoEventMask, &event);
    XSync(display_, False);
    gdk_x11_display_error_trap_pop_ignored(gdk_display_);
  }

 private:
  unsigned long PidOf(Window window) const {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    unsigned long pid = 0;
    if (XGetWindowProperty(display_, window, XInternAtom(display_, "_NET_WM_PID", False), 0, 1,
                           False, XA_CARDINAL, &type, &format, &items, &after, &data) == Success &&
        data && format == 32 && items == 1) {
      pid = *reinterpret_cast<unsigned long*>(data);
    }
    if (data) XFree(data);
    return pid;
  }

  std::string TitleOf(Window window) const {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(display_, window, XInternAtom(display_, "_NET_WM_NAME", False), 0, 1024,
                           False, XInternAtom(display_, "UTF8_STRING", False), &type, &format,
                           &items, &after, &data) == Success &&
        data && format == 8) {
      title.assign(reinterpret_cast<const char*>(data), items);
    }
    if (data) XFree(data);
    return title;
  }

  Display* display_;
  GdkDisplay* gdk_display_;
  unsigned long pid_;
};

// Started by hand on a bare X server (no session bus: no address, no bus in the runtime folder,
// nothing to start one with), the program would have the toolkit warn at every use of the file
// chooser that it cannot keep its settings, and every web process warn that it finds no
// accessibility bus. It makes that choice for itself: its messages stay free of both while it
// shows a page, opens the Save dialog and has it cancelled.
TEST(QuietStart, WithoutASessionBusTheProgramAndItsWebProcessesDoNotWarn) {
  BRENVO_REQUIRE_DISPLAY();
  const std::string program = brenvo_test::ProgramPath();
  ASSERT_TRUE(g_file_test(program.c_str(), G_FILE_TEST_IS_EXECUTABLE)) << program;

  const std::string home = g_getenv("HOME");
  const std::string page = home + "/quiet.html";
  ASSERT_TRUE(g_file_set_contents(
      page.c_str(), "<html><head><title>Quiet page</title></head><body>Quiet</body></html>", -1,
      nullptr));
  const std::string library = home + "/Quiet.bvl";
  ASSERT_TRUE(brenvo_test::WriteBytesToFile(
      library,
      brenvo_test::WriteLibraryBytes(
          "<LIBRARY><BOOK name=\"C\"><CHAPTER name=\"D\"><PAGE name=\"S\"><LINK><PAGEURL>" + page +
          "</PAGEURL></LINK></PAGE></CHAPTER></BOOK></LIBRARY>")));
  // A runtime folder of the session's without its bus, and a search path without a program
  // that would start one.
  const std::string runtime = home + "/runtime";
  const std::string bin = home + "/bin";
  ASSERT_EQ(g_mkdir_with_parents(runtime.c_str(), 0700), 0);
  ASSERT_EQ(g_mkdir_with_parents(bin.c_str(), 0700), 0);

  const std::string log = home + "/quiet-start.log";
  GSubprocessLauncher* launcher = brenvo_test::NewProgramLauncher(log);
  for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "NO_AT_BRIDGE", "WEBKIT_A11Y_BUS_ADDRESS",
                           "GSETTINGS_BACKEND"}) {
    g_subprocess_launcher_unsetenv(launcher, name);
  }
  g_subprocess_launcher_setenv(launcher, "XDG_RUNTIME_DIR", runtime.c_str(), TRUE);
  g_subprocess_launcher_setenv(launcher, "PATH", bin.c_str(), TRUE);
  // The keys reach the program as events sent to its window, which the toolkit reads only from
  // the display's core protocol: sent that way, they take no other window's keyboard focus on
  // the display that every test shares.
  g_subprocess_launcher_setenv(launcher, "GDK_CORE_DEVICE_EVENTS", "1", TRUE);
  brenvo_test::ProgramProcess process(launcher, {library});
  g_object_unref(launcher);
  ASSERT_TRUE(process.started()) << process.error();
  ForeignWindows windows(process.pid());
  auto stop = [&] { EXPECT_TRUE(process.Stop()) << "the program did not end"; };

  // The main window shows the page once its web process has loaded it.
  Window main_window = 0;
  if (!WaitUntil([&] { return (main_window = windows.Find("Quiet page")) != 0; },
                 std::chrono::minutes(4))) {
    stop();
    FAIL() << "the page never showed; the program's messages:\n" << ReadWholeFile(log);
  }
  // Ctrl+S opens the Save dialog once the page has finished loading (the title comes first), so
  // the keys go again every second until it shows; keys that arrive while it runs go to the
  // dialog, which has no use for them. Closing the dialog cancels it.
  Window dialog = 0;
  gint64 sent_at = 0;
  const bool opened = WaitUntil([&] {
    if ((dialog = windows.Find("Save Web Page")) != 0) return true;
    if (g_get_monotonic_time() - sent_at > G_USEC_PER_SEC) {
      windows.SendKey(main_window, XK_s, ControlMask);
      sent_at = g_get_monotonic_time();
    }
    return false;
  });
  EXPECT_TRUE(opened) << "the Save dialog never opened";
  if (opened) {
    windows.Close(dialog);
    EXPECT_TRUE(WaitUntil([&] { return windows.Find("Save Web Page") == 0; }))
        << "the Save dialog did not close";
  }
  windows.Close(main_window);
  const bool closed = process.WaitForEnd(std::chrono::minutes(2));
  EXPECT_TRUE(closed) << "the program did not close";
  const bool exited_well = closed && process.ExitStatus() == 0;
  stop();

  const std::string messages = ReadWholeFile(log);
  EXPECT_TRUE(exited_well) << messages;
  EXPECT_EQ(messages.find("dconf"), std::string::npos) << messages;
  EXPECT_EQ(messages.find("a11y bus"), std::string::npos) << messages;
  EXPECT_EQ(messages.find("D-Bus"), std::string::npos) << messages;
}

}  // namespace
