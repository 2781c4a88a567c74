// The Devices page's "Reconnect MIDI Now".

#include "app/shell/daw_app.h"
#include "app/shell/devices_page_commands.h"
#include "app/transport/midi_input_commands.h"

namespace velmora {

void reconnect_midi_now(DawApp& app) {
    // The connect may leave its own status (the ports it skipped); one left
    // from an earlier attempt must not outlive this one's success.
    app.status_text.clear();
    if (auto connected = connect_midi_inputs(app); !connected) {
        app.status_text = "MIDI reconnect failed: " + connected.error();
    } else if (app.status_text.empty()) {
        app.status_text = "MIDI inputs reconnected";
    }
}

}  // namespace velmora
