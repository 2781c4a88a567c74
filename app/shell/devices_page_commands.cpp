// The Devices page's "Reconnect MIDI Now".

#include "app/shell/daw_app.h"

namespace velmora {

void DawApp::reconnect_midi_now() {
    // The connect may leave its own status (the ports it skipped); one left
    // from an earlier attempt must not outlive this one's success.
    status_text.clear();
    if (auto connected = connect_midi_inputs(); !connected) {
        status_text = "MIDI reconnect failed: " + connected.error();
    } else if (status_text.empty()) {
        status_text = "MIDI inputs reconnected";
    }
}

}  // namespace velmora
