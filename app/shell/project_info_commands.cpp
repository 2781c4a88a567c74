// Edits made in the Project Info and Metadata windows and the info panel.
// Key and metadata are saved with the project, so each change marks it
// changed: closing the program must not drop them unasked.

#include <utility>

#include "app/shell/daw_app.h"
#include "app/shell/dialog_commands.h"
#include "app/engine_sync/track_activation_commands.h"
#include "app/shell/edit_project.h"
#include "app/engine_sync/clip_schedule_commands.h"

namespace velmora {

void set_project_key(DawApp& app, std::optional<std::uint8_t> key, bool minor) {
    // Clips that follow the project key play at their new pitch at once.
    edit_project(app, EngineChange::clips(), [&](ProjectState& edited) {
        if (edited.project_key == key && edited.project_key_minor == minor) return false;
        edited.project_key = key;
        edited.project_key_minor = minor;
        return true;
    });
}

void set_project_metadata(DawApp& app, std::string ProjectState::*field, std::string text) {
    edit_project(app, EngineChange::none(), [&](ProjectState& edited) {
        if (edited.*field == text) return false;
        edited.*field = std::move(text);
        return true;
    });
}

void carry_out_metadata_edits(DawApp& app, std::span<const MetadataEdit> edits) {
    for (const MetadataEdit& edit : edits) set_project_metadata(app, edit.field, edit.text);
}

void select_track_from_info_panel(DawApp& app, std::size_t track) {
    if (track >= app.project.tracks.size()) return;
    app.selected_track = track;
    activate_selected_track(app, true);
}

}  // namespace velmora
