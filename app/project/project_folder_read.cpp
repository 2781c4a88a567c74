/*
 * Builds a project from a folder in a fixed order and stops at the first step that fails. Links
 * are repaired first, then notes are loaded, and missing plug-ins are cleared last. Note loading
 * fills clips from the MIDI folder, moves leftover track notes into clips, and flattens again only
 * the tracks this second step changed.
 */
#include "app/project/project_folder_read.h"

#include <string>
#include <utility>

#include "app/core/text.h"
#include "app/model/clip_ids.h"
#include "app/model/note_flattening.h"
#include "app/model/plugin_path_kinds.h"
#include "app/model/path_texts.h"
#include "app/project/project_folder.h"
#include "app/project/project_midi_folder.h"

namespace velmora {

namespace fs = std::filesystem;

Result<void> load_project_notes(const fs::path& folder, std::vector<Track>& tracks) {
    if (auto loaded = load_project_midi_folder(folder, tracks, next_clip_id_of(tracks)); !loaded) return loaded;
    // Counted afresh because the folder load took its `next_id` by value: clips it created have
    // used ids that this function is not told about.
    std::uint64_t next_id = next_clip_id_of(tracks);
    const std::vector<std::size_t> changed = migrate_track_notes_to_clips(tracks, next_id);
    // Also where no `midi` folder was read: every later rebuild of the
    // tracks' lists then stays within the limits.
    if (auto fits = check_flattened_note_limits(tracks); !fits) return fits;
    for (const std::size_t index : changed) tracks[index].midi_notes = flatten_track_notes(tracks[index]);
    return {};
}

Result<LoadedProject> read_project_folder(const fs::path& folder) {
    auto project = read_project_file(folder);
    if (!project) return fail(project.error());
    repair_project_links(*project);

    const fs::path plain_folder(strip_verbatim_prefix(folder));
    for (Track& track : project->tracks) {
        if (!track.quillsynth) continue;
        // Done before clear_missing_plugins, which leaves this path alone but would clear a stale
        // one it cannot resolve.
        if (!track.instrument_path || !is_quillsynth_path(*track.instrument_path)) {
            track.instrument_path = std::string(kQuillSynthPath);
        }
        resolve_quillsynth_paths(*track.quillsynth, plain_folder);
    }
    if (auto loaded = load_project_notes(folder, project->tracks); !loaded) return fail(loaded.error());
    const ClearedPlugins cleared = clear_missing_plugins(project->tracks, project->node_routes);
    if (is_blank(project->name)) {
        if (auto name = folder_display_name(plain_folder)) project->name = *name;
    }
    return LoadedProject{std::move(*project), cleared};
}

}  // namespace velmora
