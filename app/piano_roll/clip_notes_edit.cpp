/*
 * Finds the selected MIDI clip, and checks edited notes against the limits, swapping the track's
 * earlier clips back in when needed.
 */
#include "app/piano_roll/clip_notes_edit.h"

#include <utility>

#include "app/model/note_flattening.h"

namespace velmora {

std::optional<ClipLocation> selected_midi_clip(const DawApp& app) {
    if (!app.selected_clip) return std::nullopt;
    return shown_midi_clip(app.project.tracks, find_clip_location(app.project.tracks, *app.selected_clip));
}

std::optional<std::string> undo_if_over_note_limit(std::vector<Track>& tracks, std::size_t track,
                                                   std::vector<Clip>& before) {
    const Result<void> after = check_flattened_note_limits(tracks);
    if (after.ok()) return std::nullopt;
    std::swap(tracks[track].clips, before);
    // The earlier clips are in place for this test; if they break the limits too, the second swap
    // brings the edit back and it stands.
    if (!check_flattened_note_limits(tracks).ok()) {
        std::swap(tracks[track].clips, before);
        return std::nullopt;
    }
    return "Edit refused: " + after.error();
}

}  // namespace velmora
