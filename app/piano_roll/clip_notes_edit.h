#pragma once
// One edit of a MIDI clip's notes through the edit path, keeping the rules
// every note edit shares: linked copies of the clip follow within the same
// edit (so within the same undo entry), and an edit that would make a track
// play more notes than a saved project may hold (the loader refuses such a
// project) is put back and refused in the status line.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/model/clip_location.h"
#include "app/piano_roll/linked_clips.h"
#include "app/shell/daw_app.h"
#include "app/shell/edit_project.h"

namespace velmora {

// How far an edit of a clip's notes reaches at once.
enum class NotesReach {
    // A drag in progress: the clip's notes alone; its end writes the rest.
    Clip,
    // The engine learns the track's notes.
    Track,
    // ...and the clip's linked copies take its notes.
    TrackAndCopies,
};

// The selected clip when it exists and is a MIDI clip.
std::optional<ClipLocation> selected_midi_clip(const DawApp& app);

// After an edit of track `track` whose clips were `before`: none when the
// project's notes fit the loader's limits, or when they did not fit before
// either (this edit did not put them over). Otherwise the track's clips are
// put back and the text of the refusal is given.
std::optional<std::string> undo_if_over_note_limit(std::vector<Track>& tracks, std::size_t track,
                                                   std::vector<Clip>& before);

// `edit` takes the clip's notes and returns whether it changed them. Returns
// whether the project changed; nothing happens for a missing clip or one
// that is not a MIDI clip.
template <class Edit>
bool edit_clip_notes(DawApp& app, UndoStep undo, NotesReach reach, std::uint64_t clip_id, Edit&& edit) {
    const std::optional<ClipLocation> at = find_clip_location(app.project.tracks, clip_id);
    if (!at || !app.project.tracks[at->track].clips[at->clip].is_midi) return false;
    const EngineChange engine =
        reach == NotesReach::Clip ? EngineChange::none() : EngineChange::track_notes(at->track);
    std::optional<std::string> refused;
    const bool changed = edit_project(app, undo, engine, [&](ProjectState& project) {
        std::vector<Clip> before = project.tracks[at->track].clips;
        bool edited = edit(project.tracks[at->track].clips[at->clip].midi_notes);
        if (reach == NotesReach::TrackAndCopies) edited = crop_clip_notes(project.tracks, at->track, clip_id) || edited;
        if (!edited) return false;
        refused = undo_if_over_note_limit(project.tracks, at->track, before);
        return !refused;
    });
    if (refused) app.status_text = *refused;
    return changed;
}

}  // namespace velmora
