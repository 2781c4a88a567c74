// Opening a project folder: read, repair, and only then replace the open
// project, so a load that fails leaves the open project as it was.

#include <cmath>
#include <string>

#include "app/model/clip_ids.h"
#include "app/model/note_flattening.h"
#include "app/core/text.h"
#include "app/project/path_texts.h"
#include "app/project/project_folder.h"
#include "app/project/project_midi_folder.h"
#include "app/project/project_repairs.h"
#include "app/model/plugin_path_kinds.h"
#include "app/shell/daw_app.h"

namespace velmora {

namespace fs = std::filesystem;

// Replaces the open project's data with `project`, which is taken by value so that its texts and
// lists can be moved out. Nothing in here reports a failure, so the caller must have finished
// every step that can fail. The selection and the focused clip are cleared because they refer to
// the tracks that were just replaced.
void DawApp::install_project(ProjectState project) {
    project_name = std::move(project.name);
    project_artist = std::move(project.artist);
    project_title = std::move(project.title);
    project_album = std::move(project.album);
    project_genre = std::move(project.genre);
    project_year = std::move(project.year);
    project_comment = std::move(project.comment);
    project_key = project.project_key;
    project_key_minor = project.project_key_minor;
    tempo_bpm = project.tempo_bpm;
    tracks = std::move(project.tracks);
    node_routes = std::move(project.node_routes);
    performance_clip_settings = std::move(project.performance_clip_settings);
    launch_quantize_beats = project.performance_launch_quantize_beats;
    performance_focus_clip.reset();
    engine->master_settings.set(project.master_settings);
    // This value does not come from the project: each install starts it at 1 again, so nothing
    // carries over from the project before.
    engine->master_comp_state.set(1.0f);
    clear_project_selection();
    // Undo would otherwise bring the replaced project's tracks back.
    clear_undo_history();
}

Result<void> DawApp::load_project_folder(std::string_view folder_text) {
    const fs::path folder(folder_text);
    auto project = read_project_file(folder);
    if (!project) return fail(project.error());
    // Every repair below works on the local `project`, so returning early leaves the open one
    // untouched.
    repair_project_links(*project);

    const fs::path plain_folder(strip_verbatim_prefix(folder));
    for (Track& track : project->tracks) {
        if (!track.quillsynth) continue;
        // The synth settings decide over the stored path: a track that has them but no path, or
        // another plug-in's path, is pointed at the built-in one.
        if (!track.instrument_path || !is_quillsynth_path(*track.instrument_path)) {
            track.instrument_path = std::string(kQuillSynthPath);
        }
        resolve_quillsynth_paths(*track.quillsynth, plain_folder);
    }
    if (auto loaded = load_project_midi_folder(folder, project->tracks, next_clip_id_of(project->tracks)); !loaded) {
        return loaded;
    }
    // The id is worked out again because loading the MIDI folder may have changed the clips since
    // the call above; an id from before could collide with one of theirs.
    std::uint64_t next_id = next_clip_id_of(project->tracks);
    for (const std::size_t changed : migrate_track_notes_to_clips(project->tracks, next_id)) {
        // Only the tracks whose notes were moved into clips need their flat note list rebuilt from
        // those clips.
        project->tracks[changed].midi_notes = flatten_track_notes(project->tracks[changed]);
    }
    // The counts are kept for the end of the load, where they choose between the two status texts.
    const ClearedPlugins cleared = clear_missing_plugins(project->tracks, project->node_routes);

    // Only now is the replacement certain: until here a failure keeps the open
    // project playable with its engine handles.
    reset_project_runtime();
    // `project` is moved from here on; the code below must use the members instead.
    install_project(std::move(*project));
    project_path = std::string(folder_text);
    sync_tracks_to_engine();
    debug_log_all_track_params("after_load");
    // An empty project selects nothing, since index 0 would point past the end of the list.
    selected_track = tracks.empty() ? std::nullopt : std::optional<std::size_t>(0);
    if (is_blank(project_name)) {
        if (auto name = project_name_from_folder()) project_name = *name;
    }
    add_recent_project(folder_text);
    if (cleared.instruments != 0 || cleared.effects != 0) {
        // Cleared plug-ins make the project in memory differ from its file, so it counts as
        // unsaved even though it was only just opened.
        mark_dirty();
        status_text = "Loaded " + project_path + " | cleared " + std::to_string(cleared.instruments) +
                      " missing instrument(s), " + std::to_string(cleared.effects) + " missing effect(s)";
    } else {
        mark_clean();
        status_text = "Loaded " + project_path;
    }
    return {};
}

}  // namespace velmora
