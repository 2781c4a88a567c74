/*
 * Sends a key press or release to two places: the engine's test tone, and the live MIDI input of
 * the selected track when it has one.
 */
#include "app/piano_roll/note_audition_commands.h"

#include "app/mix/live_key_input.h"

namespace velmora {

namespace {

// The selected track's engine state; null without a selection or handles.
TrackEngineState* selected_track_input(DawApp& app) {
    // The index is checked against the runtimes, the list it is about to index, and not against
    // the project's tracks.
    if (!app.selected_track || *app.selected_track >= app.track_runtimes.size()) return nullptr;
    return app.track_runtimes[*app.selected_track].state.get();
}

}  // namespace

// Velocity reaches the instrument only; the test tone is given the note alone.
void audition_note_on(DawApp& app, std::uint8_t note, std::uint8_t velocity) {
    sound_test_tone(*app.engine, note);
    if (TrackEngineState* input = selected_track_input(app)) {
        queue_live_midi_event(*input, midi_note_on(0, note, velocity));
    }
}

void audition_note_off(DawApp& app, std::uint8_t note) {
    silence_test_tone(*app.engine);
    if (TrackEngineState* input = selected_track_input(app)) {
        queue_live_midi_event(*input, midi_note_off(0, note, 0));
    }
}

}  // namespace velmora
