#pragma once
// The application object's steps defined beside this header.

#include "app/shell/daw_app.h"

namespace velmora {

// The main window's close button: true when the window may close now.
bool handle_close_request(DawApp& app);

}  // namespace velmora
