// Making the selected track the one whose instrument live MIDI input plays.

#include "app/mix/note_events.h"
#include "app/shell/daw_app.h"
#include "app/engine_sync/track_activation_commands.h"
#include "app/engine_sync/track_notes_commands.h"
#include "app/live_plugins/refresh_track_commands.h"

namespace velmora {

void activate_selected_track(DawApp& app, bool force) {
    if (!app.selected_track) return;
    const std::size_t track_index = *app.selected_track;
    if (app.active_track != track_index) reset_selected_track_input(app);
    if (!force && app.active_track == track_index) return;
    refresh_track(app, track_index);
    app.active_track = track_index;
}

void reset_selected_track_input(DawApp& app) {
    app.engine->test_tone_on.store(false, std::memory_order_relaxed);
    if (!app.selected_track) return;
    const std::size_t track_index = *app.selected_track;
    if (track_index < app.track_runtimes.size()) {
        // Keys still held from before must not hang on the newly played track.
        TrackEngineState& state = *app.track_runtimes[track_index].state;
        auto queue = state.live_midi.lock();
        queue->clear();
        append_note_offs_for_every_key(*queue);
        state.held_live_keys.release_all();
    }
    sync_track_notes(app, track_index);
}

}  // namespace velmora
