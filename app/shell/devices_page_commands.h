#pragma once
// The Devices page's "Reconnect MIDI Now".

#include "app/shell/daw_app.h"

namespace velmora {

// The Devices page's "Reconnect MIDI Now": the outcome becomes the status.
void reconnect_midi_now(DawApp& app);

}  // namespace velmora
