#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace brenvo_test {

// The desktop a test program runs on. The test main makes one for the process, before anything
// reads the desktop's folders; a test's part run in a process of its own (own_process.h) keeps
// its parent's.
//
// Its only programs are stand-ins: the system's data folders are seen without their desktop
// entries (every other thing in them, icons, content types and the toolkit's data, stays), so no
// test can start a program of the machine's desktop, whatever handles folders, files or addresses
// there. In their place one stand-in program handles folders ("inode/directory"), PDF files and
// "mailto:" addresses (it is the mail program) and writes down what it was asked, for the current
// test to take (TakeDesktopLaunches). The variables that name a desktop, a browser or a mail
// program for the desktop's tools are cleared, so that those tools, too, go by the desktop
// entries alone. Tests that give the desktop other programs (the browser as default) put their
// entries in the test's profile, which outranks the stand-in.
class TestDesktop {
 public:
  TestDesktop();
  ~TestDesktop();
  TestDesktop(const TestDesktop&) = delete;
  TestDesktop& operator=(const TestDesktop&) = delete;

 private:
  std::string root_;
};

// The desktop id of the stand-in program.
inline constexpr const char* kStandInProgramId = "brenvo-test-stand-in.desktop";

// While it lives, the processes that start (a test's part in a process of its own, the program)
// see the test desktop without its stand-in program: nothing there opens a folder, a PDF file or
// a "mailto:" address.
// The current process's launcher keeps what it read when it first looked.
class DesktopWithoutStandIn {
 public:
  DesktopWithoutStandIn();
  ~DesktopWithoutStandIn();
  DesktopWithoutStandIn(const DesktopWithoutStandIn&) = delete;
  DesktopWithoutStandIn& operator=(const DesktopWithoutStandIn&) = delete;

 private:
  std::string data_dirs_;
};

// Where the stand-in writes what it is asked while the current test runs: a folder of the test's
// profile (`profile_root`), named in the environment that every program started during the test
// inherits. The test main calls it as each test starts.
void RecordDesktopLaunchesIn(const std::string& profile_root);

// One start of the stand-in program: its arguments, and what its standard output and error were
// (the targets of its descriptors 1 and 2, as /proc names them).
struct DesktopLaunch {
  std::vector<std::string> args;
  std::string output;
  std::string errors;
};

// The local file or folder an argument of a program of the desktop names: the desktop's launcher
// names one by its path or by its file: address. Empty for anything else.
std::string LocalPathOfArgument(const std::string& argument);

// `text` as the value of a field of a "mailto:" address, for a text made of unreserved characters
// (letters, digits, '-', '.', '_', '~'), slashes and colons, such as a test's folder or a
// loopback address: each slash and colon is percent-encoded. A test fails on any other
// character.
std::string MailFieldOfPlainText(const std::string& text);

// The value of the field `name` of a "mailto:" address, its percent escapes decoded; empty when
// the address has no such field.
std::string MailField(const std::string& address, const std::string& name);

// Every start of the stand-in program during the current test that it has recorded and that no
// earlier call took, in the order they were recorded; each is forgotten once taken. The program
// is started without waiting for it: a test waits until its start is there. A test that starts
// the stand-in and does not take what it was asked fails as it ends.
std::vector<DesktopLaunch> TakeDesktopLaunches();

// Takes the starts of the stand-in program as they are recorded, until there are `count` of
// them or the wait's deadline passes, and returns those it took (fewer than `count` when the
// deadline passed). Starts recorded beyond `count` are taken too.
std::vector<DesktopLaunch> WaitForDesktopLaunches(std::size_t count);

}  // namespace brenvo_test
