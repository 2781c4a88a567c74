#pragma once
// X errors never end the program: Xlib's default handler exits on the first
// one, and a plug-in editor on its own connection can raise BadDrawable or
// BadWindow at any time (a window destroyed under it, a late redraw). The
// handler is process-wide, so it covers every connection in the process.

#include <X11/Xlib.h>

namespace velmora {

// Installs the handler that logs an X error and carries on. Call it at
// start-up, before any thread exists.
void install_x11_error_handler();

// While a trap lives, errors of its display raised on the trapping thread are
// recorded here instead of logged: for calls whose failure is an answer
// ("does this window still exist?"). The trap puts the handler in place for
// its lifetime and then restores whichever was there before.
class X11ErrorTrap {
public:
    explicit X11ErrorTrap(Display* display);
    ~X11ErrorTrap();
    X11ErrorTrap(const X11ErrorTrap&) = delete;
    X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;

    // XSyncs the display so every error of the requests so far has arrived,
    // then tells whether one did.
    bool caught_error();

private:
    Display* display_;
    X11ErrorTrap* outer_;
    XErrorHandler previous_handler_ = nullptr;
    int error_code_ = 0;
    friend int handle_x11_error(Display*, XErrorEvent*);
};

}  // namespace velmora
