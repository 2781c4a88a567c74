#include "app/quillsynth/quillsynth_panel_commands.h"

#include <optional>
#include <string>
#include <utility>

#include "app/media/quillsynth_preload.h"
#include "app/model/path_texts.h"
#include "app/quillsynth/sample_folders.h"
#include "app/shell/edit_project.h"

namespace velmora {

namespace {

void rescan_folder(DawApp& app, QuillSynthState& state) {
    SampleScan scan = scan_quillsynth_samples(*state.folder);
    state.samples = std::move(scan.samples);
    preload_quillsynth_samples(state.samples, app.engine->audio_cache);
    if (scan.status) app.status_text = std::move(*scan.status);
}

// A chosen folder is copied into the project when there is one; when it
// cannot be (too large, say), the samples play from where they are and the
// status says the project does not hold them.
void choose_folder(DawApp& app, const QuillSynthFolderRequest& request, QuillSynthState& state) {
    const std::optional<std::string> picked = app.file_picker->pick_folder();
    if (!picked) return;
    const std::string chosen = strip_verbatim_prefix(*picked);
    std::string folder = chosen;
    if (request.project_folder) {
        Result<std::filesystem::path> imported = import_quillsynth_source_folder(chosen, *request.project_folder);
        if (imported) {
            folder = imported->string();
        } else {
            app.status_text = "Sample folder not copied into the project: " + imported.error();
        }
    }
    state.folder = std::move(folder);
    rescan_folder(app, state);
}

void carry_out(DawApp& app, const QuillSynthFolderRequest& request, QuillSynthState& state) {
    switch (request.action) {
    case QuillSynthFolderAction::Choose:
        choose_folder(app, request, state);
        return;
    case QuillSynthFolderAction::Reload:
        if (state.folder) rescan_folder(app, state);
        return;
    }
}

}  // namespace

void apply_quillsynth_panel_edit(DawApp& app, std::size_t track, const QuillSynthState& edited) {
    QuillSynthPanelState& panel = app.quillsynth_panel;
    QuillSynthState state = edited;
    if (std::optional<QuillSynthFolderRequest> request = std::exchange(panel.folder_request, std::nullopt)) {
        carry_out(app, *request, state);
    }
    const UndoStep undo = panel.gesture_recorded ? UndoStep::NoSnapshot : UndoStep::Snapshot;
    const bool changed =
        edit_project(app, undo, EngineChange::track_sampler(track), [&](ProjectState& project) {
            if (track >= project.tracks.size() || project.tracks[track].quillsynth == state) return false;
            project.tracks[track].quillsynth = std::move(state);
            return true;
        });
    if (changed && panel.control_held) panel.gesture_recorded = true;
}

}  // namespace velmora
