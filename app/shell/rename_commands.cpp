// The Rename Track and Rename Clip dialogs' Apply. Neither records an undo
// step; both mark the project changed so the new name is saved.

#include "app/core/text.h"
#include "app/shell/daw_app.h"
#include "app/shell/dialog_commands.h"
#include "app/shell/edit_project.h"
#include "app/shell/track_key_commands.h"
#include "app/project_commands/project_rename_commands.h"

namespace velmora {

void apply_track_rename(DawApp& app) {
    if (!app.selected_track || *app.selected_track >= app.project.tracks.size()) return;
    const std::string_view name = trim_white(app.rename.rename_track_text);
    if (name.empty()) return;
    const std::size_t track = *app.selected_track;
    edit_project(app, EngineChange::none(), [&](ProjectState& edited) {
        edited.tracks[track].name = std::string(name);
        return true;
    });
    app.status_text = "Track renamed";
}

void apply_clip_rename(DawApp& app) {
    if (!app.rename.rename_clip_target) return;
    const std::string_view name = trim_white(app.rename.rename_clip_text);
    if (name.empty()) return;
    const std::uint64_t clip_id = app.rename.rename_clip_target->clip_id;
    // Both looked up now: the track and the clip may have moved or gone since
    // the dialog opened.
    const std::optional<std::size_t> track = track_with_key(app, app.rename.rename_clip_target->track_key);
    if (!track) return;
    const bool renamed = edit_project(app, EngineChange::none(), [&](ProjectState& edited) {
        for (Clip& clip : edited.tracks[*track].clips) {
            if (clip.id != clip_id) continue;
            clip.name = std::string(name);
            return true;
        }
        return false;
    });
    if (renamed) app.status_text = "Clip renamed";
}

void carry_out_rename_applies(DawApp& app, std::span<const RenameApply> applies) {
    for (const RenameApply apply : applies) {
        switch (apply) {
            case RenameApply::Track: apply_track_rename(app); break;
            case RenameApply::Clip: apply_clip_rename(app); break;
            case RenameApply::Project: apply_project_rename(app); break;
        }
    }
}

}  // namespace velmora
