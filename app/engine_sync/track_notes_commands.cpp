// Each track's flat note list, kept in step with its MIDI clips and handed to
// the track's engine handle; clip ids; silencing a track's instrument.

#include <cmath>
#include <limits>

#include "app/model/clip_ids.h"
#include "app/model/clip_location.h"
#include "app/model/note_flattening.h"
#include "app/mix/note_events.h"
#include "app/shell/daw_app.h"
#include "app/engine_sync/track_notes_commands.h"
#include "app/shell/edit_project.h"

namespace velmora {

std::uint64_t next_clip_id(const DawApp& app) { return next_clip_id_of(app.project.tracks); }

void rebuild_track_notes(DawApp& app, std::size_t track_index) {
    if (track_index >= app.project.tracks.size()) return;
    app.project.tracks[track_index].midi_notes = flatten_track_notes(app.project.tracks[track_index]);
}

void rebuild_all_track_notes(DawApp& app) {
    for (std::size_t i = 0; i < app.project.tracks.size(); ++i) rebuild_track_notes(app, i);
}

void sync_track_notes(DawApp& app, std::size_t track_index) {
    rebuild_track_notes(app, track_index);
    if (track_index < app.project.tracks.size() && track_index < app.track_runtimes.size()) {
        set_runtime_notes(app.track_runtimes[track_index], app.project.tracks[track_index]);
    }
}

void shift_clip_notes(DawApp& app, std::uint64_t clip_id, float delta) {
    // A drag that moved by less than float precision moved nothing; a delta
    // that is not a finite number would push every note to beat 0.
    if (!std::isfinite(delta) || std::fabs(delta) <= std::numeric_limits<float>::epsilon()) return;
    const std::optional<ClipLocation> location = velmora::find_clip_location(app.project.tracks, clip_id);
    if (!location) return;
    edit_project(app, EngineChange::track_notes(location->track), [&](ProjectState& edited) {
        for (PianoRollNote& note : edited.tracks[location->track].clips[location->clip].midi_notes) {
            note.start_beats = std::fmax(note.start_beats + delta, 0.0f);
        }
        return true;
    });
}

void silence_track_notes(DawApp& app, std::size_t track_index) {
    if (track_index >= app.track_runtimes.size()) return;
    // The instrument receives the queue with the next block.
    TrackEngineState& state = *app.track_runtimes[track_index].state;
    auto queue = state.live_midi.lock();
    queue_note_offs_for_every_key(*queue);
    state.held_live_keys.release_all();
}

}  // namespace velmora
