#pragma once

#include <chrono>
#include <functional>
#include <string>

#include <sigc++/connection.h>

class WebBrowser;

namespace brenvo_test {

// How long a test waits for a condition before it gives up. The suite runs many test programs
// side by side on one virtual display, often on a machine busy with other work (a load of 30 on
// eight cores); there a test program's first page, which has to start the engine's network
// process and a sandboxed web process, has taken more than 15 seconds. A wait ends as soon as
// its condition holds, so a generous deadline costs a passing test nothing.
inline constexpr std::chrono::milliseconds kWaitDeadline = std::chrono::seconds(60);

// Iterates the default main context until `done` returns true or the deadline passes, and
// returns the last answer of `done`. Tests wait with this, never with fixed sleeps.
[[nodiscard]] bool WaitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds deadline = kWaitDeadline);

// Lets the main context handle what is pending now, without waiting for more.
void DrainEvents();

// Runs the main loop until it has done everything due at the toolkit's idle priority or above
// (the toolkit's own idle calls included), as it has between two moves of a user. False when
// the loop stayed busy until the deadline.
[[nodiscard]] bool WaitForIdle(std::chrono::milliseconds deadline = kWaitDeadline);

// Opens a popup (a menu, a drop-down list) with `open` until `shown` returns true or the
// deadline passes, and returns the last answer of `shown`. The toolkit refuses to show a popup
// while another client of the display holds the pointer grab, and the tests share one display,
// so a popup that has not shown a moment after it was opened is opened again, as its user would.
[[nodiscard]] bool OpenUntilShown(const std::function<void()>& open, const std::function<bool()>& shown,
                    std::chrono::milliseconds deadline = kWaitDeadline);

// Runs the main loop until a timer of `period`, started now, has fired `ticks` times, and
// returns whether it did before the deadline. A timer of the same or a shorter period that was
// running before this call would have fired by then too, so a test checks with this that a
// timer it stopped stays quiet, instead of sleeping for a while.
[[nodiscard]] bool WaitForTimerTicks(std::chrono::milliseconds period, int ticks);

// Calls `act` from the main loop, nested loops such as a modal dialog's included, at the first
// check at which `ready` returns true; checks run about every 10 ms, after anything the toolkit
// has to draw. When `ready` is still false at the deadline, the current test fails with `what`,
// `act` never runs and `give_up` runs instead (a test cancels the dialog it was driving there,
// so that it fails instead of hanging). Tests drive dialogs with this, since a dialog's run()
// keeps the test's own code from running until the dialog closes. `ready` may do a step of the
// work each time and answer true once the last step is done. Disconnecting the returned
// connection ends the checks quietly: a test does so before it leaves the scope that `ready`
// and `act` refer to.
sigc::connection CallWhenReady(std::function<bool()> ready, std::function<void()> act,
                               std::string what, std::chrono::milliseconds deadline = kWaitDeadline,
                               std::function<void()> give_up = {});

// Waits until the page in `browser` has rendered a frame since this call (a hidden page does
// not render, and is taken as done at once), so that a picture of the window shows what the
// page has loaded. Returns false when the page did not answer before the deadline.
[[nodiscard]] bool WaitForPageFrame(WebBrowser& browser);

// Runs `script` in the page of `browser` and returns its result as text: "" when it failed, and
// "" with a failure of the current test when the page did not answer before the deadline (an
// answer that comes later is dropped).
std::string EvaluateScript(WebBrowser& browser, const std::string& script);

}  // namespace brenvo_test
