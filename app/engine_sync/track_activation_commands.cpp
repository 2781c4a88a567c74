// Making the selected track the one whose instrument live MIDI input plays.

#include "app/mix/note_events.h"
#include "app/shell/daw_app.h"

namespace velmora {

void DawApp::activate_selected_track(bool force) {
    if (!selected_track) return;
    const std::size_t track_index = *selected_track;
    if (active_track != track_index) reset_selected_track_input();
    if (!force && active_track == track_index) return;
    refresh_track(track_index);
    active_track = track_index;
}

void DawApp::reset_selected_track_input() {
    engine->test_tone_on.store(false, std::memory_order_relaxed);
    if (!selected_track) return;
    const std::size_t track_index = *selected_track;
    if (track_index < track_runtimes.size()) {
        // Keys still held from before must not hang on the newly played track.
        auto queue = track_runtimes[track_index].state->live_midi.lock();
        queue->clear();
        append_note_offs_for_every_key(*queue);
    }
    sync_track_notes(track_index);
}

}  // namespace velmora
