/*
 * Opens an Xlib connection and gathers the atoms for its window messages; without a display it
 * fails before asking for one.
 */
#include "app/plugins/x11_connection.h"

namespace velmora {

void X11DisplayCloser::operator()(Display* display) const {
    if (display != nullptr) XCloseDisplay(display);
}

Result<X11Connection> open_x11_connection() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return fail("Cannot open the X display for plug-in editors");
    X11Connection connection;
    connection.display.reset(display);
    // False has the server create an unknown atom instead of answering None.
    connection.wm_protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    connection.wm_delete_window = XInternAtom(display, "WM_DELETE_WINDOW", False);
    connection.net_active_window = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    return connection;
}

}  // namespace velmora
