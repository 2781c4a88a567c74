// Starting a new project from a template folder.

#include <filesystem>
#include <system_error>

#include "app/model/clip_ids.h"
#include "app/model/note_flattening.h"
#include "app/core/text.h"
#include "app/project/path_texts.h"
#include "app/project/project_folder.h"
#include "app/project/project_midi_folder.h"
#include "app/project/project_repairs.h"
#include "app/shell/daw_app.h"

namespace velmora {

namespace fs = std::filesystem;

// Reads, repairs and migrates into a local project first, so each early return comes before the
// open project is reset or replaced.
Result<void> DawApp::load_template(std::string_view template_path) {
    std::error_code error;
    fs::path folder(template_path);
    if (!fs::is_directory(folder, error)) {
        // A path to something inside the folder also works: demo/project.json stands for demo. A
        // bare name that is no directory has no parent to try and fails.
        if (!folder.has_parent_path()) return fail("Template folder unavailable");
        folder = folder.parent_path();
    }
    if (!fs::exists(folder / kProjectFileName, error)) return fail("Template project.json missing");

    auto project = read_project_file(folder);
    if (!project) return fail(project.error());
    repair_project_links(*project);

    if (auto loaded = load_project_midi_folder(folder, project->tracks, next_clip_id_of(project->tracks)); !loaded) {
        return loaded;
    }
    // Worked out again, since loading the MIDI folder takes new clip ids of its own and the
    // migration must start past them.
    std::uint64_t next_id = next_clip_id_of(project->tracks);
    for (const std::size_t changed : migrate_track_notes_to_clips(project->tracks, next_id)) {
        // Only the tracks the migration reports get their note list rebuilt from their clips.
        project->tracks[changed].midi_notes = flatten_track_notes(project->tracks[changed]);
    }

    // A template that fails to read leaves the open project playable.
    reset_project_runtime();
    install_project(std::move(*project));
    // Cleared after the install, so the new project does not point at the template folder.
    project_path.clear();
    sync_tracks_to_engine();
    selected_track = tracks.empty() ? std::nullopt : std::optional<std::size_t>(0);
    if (is_blank(project_name)) {
        if (auto name = folder_display_name(folder)) project_name = *name;
    }
    mark_clean();
    status_text = "Template loaded";
    return {};
}

}  // namespace velmora
