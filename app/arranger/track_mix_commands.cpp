// The track header's Solo and Mute. Both are saved with the project, so they
// mark it changed (autosave and the unsaved-changes prompt see them), and the
// engine hears them at once.

#include "app/shell/daw_app.h"
#include "app/arranger/track_mix_commands.h"
#include "app/engine_sync/engine_sync_commands.h"
#include "app/shell/edit_project.h"

namespace velmora {

void toggle_track_solo(DawApp& app, std::size_t track_index) {
    edit_project(app, EngineChange::mix(), [&](ProjectState& edited) {
        if (track_index >= edited.tracks.size()) return false;
        // Exclusive: soloing one track unsolos every other.
        const bool solo = !edited.tracks[track_index].solo;
        for (std::size_t i = 0; i < edited.tracks.size(); ++i) edited.tracks[i].solo = solo && i == track_index;
        return true;
    });
}

void toggle_track_mute(DawApp& app, std::size_t track_index) {
    edit_project(app, EngineChange::mix(), [&](ProjectState& edited) {
        if (track_index >= edited.tracks.size()) return false;
        edited.tracks[track_index].muted = !edited.tracks[track_index].muted;
        return true;
    });
}

}  // namespace velmora
