/*
 * Turns the frame's pointer input into calls on the transport and the audition: a ruler click
 * becomes a seek, and the key under the pointer becomes note-on and note-off events. The frame is
 * only read; the sounding key lives in the app state between frames.
 */
#include "app/piano_roll/piano_roll_commands.h"

#include "app/arranger/arranger_frame.h"
#include "app/piano_roll/note_audition_commands.h"
#include "app/piano_roll/piano_keys.h"
#include "app/transport/transport_commands.h"

namespace velmora {

void apply_ruler_seek(DawApp& app, const PianoRollFrame& frame) {
    const RegionInput& ruler = frame.input.ruler;
    if (!ruler.clicked_primary || !ruler.interaction) return;
    const PianoGrid& grid = frame.grid;
    seek_to_beat(app, grid.clip_start + pixel_to_beat(ruler.interaction->x, grid.grid.x0 + grid.scroll_x, grid.ppb));
}

void apply_key_audition(DawApp& app, const PianoRollFrame& frame) {
    const KeyAuditionStep step = plan_key_audition(app.piano_roll.key_audition_note, frame.key, frame.input);
    // Stored whether or not there are events, so the next frame plans from this result.
    app.piano_roll.key_audition_note = step.sounding;
    for (const AuditionEvent& event : step.events) {
        if (event.note_on) {
            audition_note_on(app, event.note, event.velocity);
        } else {
            audition_note_off(app, event.note);
        }
    }
}

}  // namespace velmora
