#pragma once
// The boundary of every command started in the window (a menu item, a
// shortcut, a button, a drop): an exception that escapes one, memory running
// out included, becomes a status text and a log line instead of ending the
// window and the unsaved work with it. The project keeps what the command
// did before it failed; an edit cut short is still one undo step.

#include <string_view>

#include "app/core/command_guard.h"

namespace velmora {

struct DawApp;

// Shows "<what> failed: <reason>" in the status line and logs it.
void report_window_command_failure(DawApp& app, std::string_view what, std::string_view reason);

// Runs `command` (which returns nothing); true when it ran to its end.
template <class Command>
bool run_window_command(DawApp& app, std::string_view what, Command&& command) {
    const Result<void> done = guard_command([&]() -> Result<void> {
        command();
        return {};
    });
    if (!done) report_window_command_failure(app, what, done.error());
    return done.ok();
}

}  // namespace velmora
