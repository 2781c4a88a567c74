#include "app/piano_roll/linked_clip_commands.h"

#include <optional>
#include <utility>
#include <vector>

#include "app/model/clip_location.h"
#include "app/model/note_flattening.h"
#include "app/piano_roll/linked_clips.h"
#include "app/shell/edit_project.h"

namespace velmora {

void update_linked_clips(DawApp& app, std::size_t track) {
    if (!app.selected_clip) return;
    const std::uint64_t clip_id = *app.selected_clip;
    const std::optional<ClipLocation> location = find_clip_location(app.project.tracks, clip_id);
    if (!location || location->track != track) return;
    edit_project(app, EngineChange::track_notes(track), [&](ProjectState& edited) {
        std::vector<Clip> before = edited.tracks[track].clips;
        if (!crop_clip_notes(edited.tracks, track, clip_id)) return false;
        // Copies that loop can multiply the notes past what a saved project
        // may hold; such a project would not load again.
        if (Result<void> fits = check_flattened_note_limits(edited.tracks); !fits) {
            edited.tracks[track].clips = std::move(before);
            app.status_text = "Linked clips not updated: " + fits.error();
            return false;
        }
        return true;
    });
}

}  // namespace velmora
