#pragma once
// The transport bar's commands and arithmetic.

#include "app/shell/daw_app.h"
#include "app/transport/transport_bar_requests.h"

namespace velmora {

// The transport bar's buttons; Stop is also the Transport menu's.
void transport_play_or_pause(DawApp& app);

void transport_stop(DawApp& app);

void toggle_song_loop(DawApp& app);

// The tempo field's new value: one that is not finite is dropped (the
// last finite tempo stays); a change marks the project changed.
void set_tempo_from_field(DawApp& app, float bpm);

// Carries out the bar's requests of one frame in the order they were made.
void carry_out_transport_bar_requests(DawApp& app, const TransportBarRequests& requests);

// Takes the last output block's peak into master_meter_level.
void update_master_meter(DawApp& app);

}  // namespace velmora
