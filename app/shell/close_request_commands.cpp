#include "app/shell/daw_app.h"

namespace velmora {

bool DawApp::handle_close_request() {
    // A running recording's material counts among the changes to keep.
    end_recording();
    if (!dirty) return true;
    // The Unsaved Changes prompt decides; its Save & Continue or Discard
    // confirm the exit.
    pending_exit = true;
    show_unsaved_dialog = true;
    return false;
}

}  // namespace velmora
