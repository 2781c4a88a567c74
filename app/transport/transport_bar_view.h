#pragma once
// The transport bar: the body of the top "toolbar" panel. Play or pause,
// stop, record, loop the song, the recording options, the tempo, the status
// line, the debug read-outs and the master meter.

namespace velmora {

struct DawApp;

// Draws the bar into the current window; every frame the panel is shown.
void draw_transport_bar(DawApp& app);

}  // namespace velmora
