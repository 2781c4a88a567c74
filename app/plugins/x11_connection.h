#pragma once
// The plug-in editors' own Xlib connection, used on the user-interface thread
// only. It is not the main window's: the toolkit there reads every event of
// its connection and would swallow the editors' client messages.

#include <X11/Xlib.h>

#include <memory>

#include "app/core/result.h"

namespace velmora {

struct X11DisplayCloser {
    void operator()(Display* display) const;
};

struct X11Connection {
    std::unique_ptr<Display, X11DisplayCloser> display;
    Atom wm_protocols = None;
    Atom wm_delete_window = None;
    Atom net_active_window = None;
};

// Opens the display named by DISPLAY and looks up the atoms the editor
// windows use. Fails with a text when no X server answers.
Result<X11Connection> open_x11_connection();

}  // namespace velmora
