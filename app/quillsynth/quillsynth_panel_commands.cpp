/*
 * Applies what the sampler's panel edited in one frame. A copy of the edited state first goes
 * through the filed folder request, which may pick, import, scan and preload, and only the
 * finished state is written to the track through edit_project. The panel's flags in
 * app.quillsynth_panel link this to the drawing, which must have ended for the frame, since it
 * sets control_held last.
 */
#include "app/quillsynth/quillsynth_panel_commands.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/media/quillsynth_preload.h"
#include "app/model/path_texts.h"
#include "app/quillsynth/sample_folders.h"
#include "app/shell/edit_project.h"

namespace velmora {

namespace {

// Gives the status of a scan limit reached, if any.
std::optional<std::string> rescan_folder(DawApp& app, QuillSynthState& state) {
    // The folder must be set: both callers make sure of it.
    SampleScan scan = scan_quillsynth_samples(*state.folder);
    // The list is replaced whole, so root notes, gains and pans set per sample return to the
    // scan's defaults.
    state.samples = std::move(scan.samples);
    preload_quillsynth_samples(state.samples, app.engine->audio_cache);
    return std::move(scan.status);
}

void report(DawApp& app, const std::vector<std::string>& notes) {
    // With nothing to say, the status text already shown stays.
    if (notes.empty()) return;
    std::string text = notes.front();
    for (std::size_t i = 1; i < notes.size(); ++i) text += "; " + notes[i];
    app.status_text = std::move(text);
}

// A chosen folder is copied into the project when there is one; when it
// cannot be (too large, say), the samples play from where they are and the
// status says the project does not hold them.
void choose_folder(DawApp& app, const QuillSynthFolderRequest& request, QuillSynthState& state) {
    const std::optional<std::string> picked = app.file_picker->pick_folder();
    // A cancelled dialog leaves the state as edited, and the caller still applies it.
    if (!picked) return;
    const std::string chosen = strip_verbatim_prefix(*picked);
    std::string folder = chosen;
    std::vector<std::string> notes;
    if (request.project_folder) {
        Result<std::filesystem::path> imported = import_quillsynth_source_folder(chosen, *request.project_folder);
        if (imported) {
            folder = imported->string();
        } else {
            notes.push_back("Sample folder not copied into the project: " + imported.error());
        }
    }
    // Set before the rescan, which reads the folder from the state.
    state.folder = std::move(folder);
    if (std::optional<std::string> limit = rescan_folder(app, state)) notes.push_back(std::move(*limit));
    report(app, notes);
}

void carry_out(DawApp& app, const QuillSynthFolderRequest& request, QuillSynthState& state) {
    switch (request.action) {
    case QuillSynthFolderAction::Choose:
        choose_folder(app, request, state);
        return;
    case QuillSynthFolderAction::Reload:
        if (!state.folder) return;
        if (std::optional<std::string> limit = rescan_folder(app, state)) report(app, {std::move(*limit)});
        return;
    }
}

}  // namespace

void apply_quillsynth_panel_edit(DawApp& app, std::size_t track, const QuillSynthState& edited) {
    QuillSynthPanelState& panel = app.quillsynth_panel;
    QuillSynthState state = edited;
    // The request is taken out before it runs, so it cannot be carried out a second time.
    if (std::optional<QuillSynthFolderRequest> request = std::exchange(panel.folder_request, std::nullopt)) {
        carry_out(app, *request, state);
    }
    // Dragging a slider over ten changing frames takes a snapshot on the first and none on the
    // other nine.
    const UndoStep undo = panel.gesture_recorded ? UndoStep::NoSnapshot : UndoStep::Snapshot;
    const bool changed =
        edit_project(app, undo, EngineChange::track_sampler(track), [&](ProjectState& project) {
            if (track >= project.tracks.size() || project.tracks[track].quillsynth == state) return false;
            project.tracks[track].quillsynth = std::move(state);
            return true;
        });
    // Set only after a real change, so holding a control without moving it does not use up the
    // gesture's undo entry.
    if (changed && panel.control_held) panel.gesture_recorded = true;
}

}  // namespace velmora
