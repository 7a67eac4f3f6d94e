#pragma once

// What the program takes from the desktop session it was started in.

#include <functional>
#include <string>

// The environment as the session check reads it: a variable's value, or null when it is not set.
using EnvironmentLookup = std::function<const char*(const char*)>;

// Whether the desktop's session bus can be reached: its address is given, the session's runtime
// folder holds its socket, or, on X11, the bus can be started for the display through
// "dbus-launch". Nothing is connected to; the answer comes from the environment and the files
// it names.
bool SessionBusReachable(const EnvironmentLookup& lookup);

// A desktop session has a session bus, through which the toolkit keeps its own settings (the
// file chooser's, for one) and the program and its web processes reach the accessibility bus.
// Without one (a bare X server, a virtual display, a remote shell) neither can work, and the
// toolkit and every web process would warn about it at every turn. Then the toolkit's settings
// are kept in memory for the run and no accessibility bus is looked for, in the web processes
// too. A value the user set already is kept. Called first thing in main, before any thread or
// the toolkit starts, since it changes the process's environment. Returns true when it changed
// anything.
bool QuietWithoutSessionBus();
