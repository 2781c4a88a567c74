#include "app/shell/daw_app.h"
#include "app/shell/close_request_commands.h"
#include "app/transport/recording_commands.h"

namespace velmora {

bool handle_close_request(DawApp& app) {
    // A running recording's material counts among the changes to keep.
    end_recording(app);
    if (!app.dirty) return true;
    // The Unsaved Changes prompt decides; its Save & Continue or Discard
    // confirm the exit.
    app.unsaved_prompt.pending_exit = true;
    app.unsaved_prompt.show_unsaved_dialog = true;
    return false;
}

}  // namespace velmora
