#pragma once
// The transport bar: the body of the top "toolbar" panel. Play or pause,
// stop, record, loop the song, the recording options, the tempo, the status
// line, the debug read-outs and the master meter.

#include "app/transport/transport_bar_requests.h"

namespace velmora {

struct DawApp;

// Draws the bar into the current window, every frame the panel is shown,
// and returns what the user asked of it; nothing is carried out while it
// draws (carry_out_transport_bar_requests does that afterwards).
TransportBarRequests draw_transport_bar(DawApp& app);

}  // namespace velmora
